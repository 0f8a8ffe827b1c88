#include "settings.h"

#include "codepage.h"
#include "log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// The ten key bytes of the older PWD form come from the build setting
// ORVANDEL_SCRAMBLE_KEY (app/CMakeLists.txt), the one place they are kept.
constexpr int kScrambleKey[] = {ORVANDEL_SCRAMBLE_KEY};
static_assert(sizeof kScrambleKey / sizeof kScrambleKey[0] == 10, "ORVANDEL_SCRAMBLE_KEY needs ten bytes");

QString SettingsPath(const QString &directory)
{
    QString dir = QDir::fromNativeSeparators(directory);
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("config.txt");
}

// A byte-order mark picks UTF-8 or UTF-16; anything else is the 8-bit code
// page. Broken sequences (an odd UTF-16 tail included) decode to U+FFFD.
QString DecodeSettings(const QByteArray &bytes)
{
    auto decode = [&](QStringConverter::Encoding encoding, qsizetype bomSize) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return QString(decoder(QByteArrayView(bytes).sliced(bomSize)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decode(QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decode(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return decode(QStringConverter::Utf16BE, 2);
    return FromAnsi(bytes);
}

// Lines end with CR LF, a lone LF or a lone CR; a last line end adds no
// empty line.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
            continue;
        lines.append(text.sliced(start, i - start));
        if (ch == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.sliced(start));
    return lines;
}

// Blanks and control characters (codes up to 32) off both ends.
QString TrimLine(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && line.at(end - 1).unicode() <= 32)
        --end;
    return line.sliced(begin, end - begin);
}

int HexValue(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

quint16 RotateRight16(quint16 x)
{
    return quint16((x >> 1) | (x << 15));
}

quint16 RotateLeft16(quint16 x)
{
    return quint16((x << 1) | (x >> 15));
}

void ApplyLine(TConfigFile &settings, const QString &rawLine)
{
    const QString line = TrimLine(rawLine);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return;
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString key = blank < 0 ? line : line.left(blank);
    const QString value = blank < 0 ? QString() : line.mid(blank + 1);
    auto is = [&key](const char *name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };

    if (is("langue")) {
        settings.Language = value;
    } else if (is("skin")) {
        settings.Skin = value;
    } else if (is("log")) {
        settings.WebLogin = value;
    } else if (is("pwd")) {
        if (value.size() < 8)
            return;
        const QString scrambled = value.left(value.size() - 8);
        if (value.right(8) != CheckValue(scrambled))
            return;
        QString password;
        if (UnscramblePassword(scrambled, password))
            settings.WebPassword = password;
    } else if (is("keep")) {
        settings.KeepPassword = value == QLatin1String("1");
    } else if (is("defaultcom")) {
        settings.DefaultCom = value;
    } else if (is("auto")) {
        settings.AutoPort = value == QLatin1String("1");
    }
}

// Reads at most kMaxSettingsFileSize bytes of a regular file; false for
// anything else (missing, a folder, a pipe that could block, too large).
bool ReadBounded(const QString &path, QByteArray &bytes)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() > kMaxSettingsFileSize)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The size may have changed since it was asked: read one byte more than
    // allowed to notice it.
    bytes = file.read(kMaxSettingsFileSize + 1);
    return bytes.size() <= kMaxSettingsFileSize;
}

} // namespace

QString CheckValue(const QString &text)
{
    quint16 a = 0;
    quint16 b = 0;
    for (QChar ch : text) {
        a = RotateRight16(a) ^ ch.unicode();
        b = RotateLeft16(b) ^ ch.unicode();
    }
    return QStringLiteral("%1%2")
        .arg(a, 4, 16, QLatin1Char('0'))
        .arg(b, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString ScramblePassword(const QString &password)
{
    QString hex;
    for (qsizetype i = 0; i < password.size(); ++i) {
        const int byte = password.at(i).unicode() & 0xFF;
        const int value = (byte + kScrambleKey[i % 10]) % 255;
        hex += QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    }
    QString even;
    QString odd;
    for (qsizetype i = 0; i < hex.size(); ++i)
        (i % 2 == 1 ? even : odd) += hex.at(i);
    return even + odd;
}

bool UnscramblePassword(const QString &scrambled, QString &password)
{
    password.clear();
    const qsizetype n = scrambled.size() / 2;
    QString result;
    for (qsizetype i = 0; i < n; ++i) {
        // The pair is (position n + i, position i) of the scrambled text.
        const int high = HexValue(scrambled.at(n + i));
        const int low = HexValue(scrambled.at(i));
        if (high < 0 || low < 0)
            return false;
        int code = high * 16 + low - kScrambleKey[i % 10];
        if (code <= 0)
            code += 255;
        result += QChar(char16_t(code));
    }
    password = result;
    return true;
}

void ReadSettings(TConfigFile &settings, const QString &directory, TCredentialStore &store)
{
    settings = TConfigFile();

    QByteArray bytes;
    if (!ReadBounded(SettingsPath(directory), bytes))
        return;
    const QStringList lines = SplitLines(DecodeSettings(bytes));
    if (lines.size() < 2 || lines.at(0) != QLatin1String("ORVANDEL") || lines.at(1) != QLatin1String("VERSION 1"))
        return;
    for (qsizetype i = 2; i < lines.size(); ++i)
        ApplyLine(settings, lines.at(i));

    if (settings.WebPassword.isEmpty() && !settings.WebLogin.isEmpty()) {
        QString password;
        if (store.ReadPassword(settings.WebLogin, password) == TStoreResult::Ok)
            settings.WebPassword = password;
    }
}

bool WriteSettings(const TConfigFile &settings, const QString &directory, TCredentialStore &store)
{
    const QString path = SettingsPath(directory);
    const QString empty;
    const QStringList lines = {
        QStringLiteral("ORVANDEL"),
        QStringLiteral("VERSION 1"),
        empty,
        QStringLiteral("# Fichier de langue"),
        QStringLiteral("LANGUE ") + settings.Language,
        empty,
        QStringLiteral("# Kit Graphique"),
        QStringLiteral("SKIN ") + settings.Skin,
        empty,
        QStringLiteral("# Login"),
        QStringLiteral("LOG ") + settings.WebLogin,
        empty,
        QStringLiteral("# Password"),
        QStringLiteral("PWD ") + CheckValue(QString()),
        empty,
        QStringLiteral("# Conserver le mot de passe"),
        settings.KeepPassword ? QStringLiteral("KEEP 1") : QStringLiteral("KEEP 0"),
        empty,
        QStringLiteral("# Com par defaut"),
        QStringLiteral("DEFAULTCOM ") + settings.DefaultCom,
        empty,
        QStringLiteral("# Selection auto du port Com"),
        settings.AutoPort ? QStringLiteral("AUTO 1") : QStringLiteral("AUTO 0"),
    };
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");

    // The 8-bit code page when it holds every character; otherwise UTF-8
    // with its byte-order mark (which the reader recognises), so a login
    // such as "Łukasz" is not turned into "?ukasz" and cut off from its
    // stored password.
    QByteArray bytes = ToAnsi(text);
    if (FromAnsi(bytes) != text)
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();

    // A read-only config.txt is a refusal to be rewritten, as it is for the
    // Windows file API; the rename below would otherwise ignore it.
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;

    if (settings.WebLogin.isEmpty())
        return true; // no account to file a password under
    const TStoreResult result = settings.WebPassword.isEmpty()
                                    ? store.DeletePassword(settings.WebLogin)
                                    : store.WritePassword(settings.WebLogin, settings.WebPassword);
    if (result != TStoreResult::Ok && result != TStoreResult::NotFound)
        WriteLog(QStringLiteral("Mot de passe non conservé : ") + StoreResultText(result));
    return true;
}

#include "settings.h"

#include "codepage.h"
#include "file_access.h"
#include "log.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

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

// Qt's UTF-16 decoder passes a surrogate without its partner through as it
// is. No encoder can write such a text back: a login holding one would come
// back changed from the file we write, cut off from its stored password.
QString WithoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// A byte-order mark picks UTF-8 or UTF-16; anything else is the 8-bit code
// page. Broken sequences (an odd UTF-16 tail or a lone surrogate included)
// decode to U+FFFD.
QString DecodeSettings(const QByteArray &bytes)
{
    auto decode = [&](QStringConverter::Encoding encoding, qsizetype bomSize) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return WithoutLoneSurrogates(decoder(QByteArrayView(bytes).sliced(bomSize)));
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
// empty line. The lines are views into the text, and each line end is
// found with a search rather than by comparing every character.
QList<QStringView> SplitLines(QStringView text)
{
    QList<QStringView> lines;
    const qsizetype size = text.size();
    auto next = [text, size](char16_t c, qsizetype from) {
        const qsizetype at = text.indexOf(QChar(c), from);
        return at < 0 ? size : at;
    };
    qsizetype start = 0;
    qsizetype cr = -1; // the next CR and LF from start, searched again once passed
    qsizetype lf = -1;
    while (start < size) {
        if (cr < start)
            cr = next(u'\r', start);
        if (lf < start)
            lf = next(u'\n', start);
        const qsizetype end = std::min(cr, lf);
        if (end == size)
            break;
        lines.append(text.sliced(start, end - start));
        start = end + 1;
        if (end == cr && start < size && text[start] == u'\n')
            ++start;
    }
    if (start < size)
        lines.append(text.sliced(start));
    return lines;
}

// Blanks and control characters (codes up to 32) off both ends.
QStringView TrimLine(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin].unicode() <= 32)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 32)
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

// A line is looked at where it stands in the text; only the values kept
// are copied out of it.
void ApplyLine(TConfigFile &settings, QStringView rawLine)
{
    const QStringView line = TrimLine(rawLine);
    if (line.isEmpty() || line.startsWith(u'#'))
        return;
    const qsizetype blank = line.indexOf(u' ');
    const QStringView key = blank < 0 ? line : line.first(blank);
    const QStringView value = blank < 0 ? QStringView() : line.sliced(blank + 1);
    auto is = [&key](const char *name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };

    if (is("langue")) {
        settings.Language = value.toString();
    } else if (is("skin")) {
        settings.Skin = value.toString();
    } else if (is("log")) {
        settings.WebLogin = value.toString();
    } else if (is("pwd")) {
        if (value.size() < 8)
            return;
        const QString scrambled = value.first(value.size() - 8).toString();
        if (value.last(8) != CheckValue(scrambled))
            return;
        QString password;
        if (UnscramblePassword(scrambled, password))
            settings.WebPassword = password;
    } else if (is("keep")) {
        settings.KeepPassword = value == QLatin1String("1");
    } else if (is("defaultcom")) {
        settings.DefaultCom = value.toString();
    } else if (is("auto")) {
        settings.AutoPort = value == QLatin1String("1");
    }
}

// Fills `settings` from the text of a settings file; false, and the record
// untouched, when the text is not one.
bool ParseSettings(const QByteArray &bytes, TConfigFile &settings)
{
    const QString text = DecodeSettings(bytes);
    const QList<QStringView> lines = SplitLines(text);
    if (lines.size() < 2 || lines.at(0) != QLatin1String("ORVANDEL") || lines.at(1) != QLatin1String("VERSION 1"))
        return false;
    TConfigFile parsed;
    for (qsizetype i = 2; i < lines.size(); ++i)
        ApplyLine(parsed, lines.at(i));
    settings = parsed;
    return true;
}

// The login the settings file at `path` names, empty when there is none or
// the file is not a settings file.
QString FileLogin(const QString &path)
{
    QByteArray bytes;
    QString reason;
    TConfigFile settings;
    if (!ReadWholeFile(path, kMaxSettingsFileSize, bytes, reason) || !ParseSettings(bytes, settings))
        return {};
    return settings.WebLogin;
}

// The whole file, line 14 carrying `passwordValue`.
QByteArray SettingsBytes(const TConfigFile &settings, const QString &passwordValue)
{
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
        QStringLiteral("PWD ") + passwordValue,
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
    return bytes;
}

// The older PWD value of a password, empty when that form cannot give it
// back: it keeps the low 8 bits of each character, and NUL comes back as
// U+00FF.
QString OlderPasswordValue(const QString &password)
{
    const QString scrambled = ScramblePassword(password);
    QString back;
    if (!UnscramblePassword(scrambled, back) || back != password)
        return {};
    return scrambled + CheckValue(scrambled);
}

// Which value would break a line of the file apart, if any.
QString ValueWithLineBreak(const TConfigFile &settings)
{
    const std::pair<const QString *, const char *> values[] = {{&settings.Language, "la langue"},
                                                               {&settings.Skin, "le kit graphique"},
                                                               {&settings.WebLogin, "l'identifiant"},
                                                               {&settings.DefaultCom, "le port par défaut"}};
    for (const auto &[value, name] : values) {
        if (value->contains(QLatin1Char('\r')) || value->contains(QLatin1Char('\n')))
            return QString::fromUtf8(name);
    }
    return {};
}

bool IsKept(TStoreResult result)
{
    return result == TStoreResult::Ok || result == TStoreResult::NotFound;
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
    // Both sums in upper-case hexadecimal, four digits each, written in
    // place (every PWD line read and every file written asks for one).
    QString value(8, Qt::Uninitialized);
    const quint32 both = quint32(a) << 16 | b;
    for (int i = 0; i < 8; ++i)
        value[i] = QLatin1Char("0123456789ABCDEF"[(both >> (28 - 4 * i)) & 0xF]);
    return value;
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
    QString reason;
    if (!ReadWholeFile(SettingsPath(directory), kMaxSettingsFileSize, bytes, reason) || !ParseSettings(bytes, settings))
        return;

    if (settings.WebPassword.isEmpty() && !settings.WebLogin.isEmpty()) {
        QString password;
        const TStoreResult result = store.ReadPassword(settings.WebLogin, password);
        if (result == TStoreResult::Ok)
            settings.WebPassword = password;
        else if (result != TStoreResult::NotFound)
            settings.PasswordUnread = true;
    }
}

bool WriteSettings(const TConfigFile &settings, const QString &directory, TCredentialStore &store, QString *reason)
{
    auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };

    // A line break inside a value would add lines the reader takes for keys.
    if (const QString name = ValueWithLineBreak(settings); !name.isEmpty())
        return fail(name + QStringLiteral(" contient un saut de ligne"));

    const QString path = SettingsPath(directory);
    const QByteArray bytes = SettingsBytes(settings, CheckValue(QString()));
    // The account is the login as the reader will find it in the file
    // (trailing blanks dropped), so the password is found at the next start.
    TConfigFile seen;
    ParseSettings(bytes, seen);
    const QString account = seen.WebLogin;
    const QString &password = settings.WebPassword;
    // The login of the file about to be replaced: its entry goes once the
    // new password is filed.
    const QString previous = FileLogin(path);

    // The older form keeps the password whenever the store cannot: at once
    // when there is no login to file it under, otherwise once the store has
    // failed to take it.
    const QString olderValue = password.isEmpty() ? QString() : OlderPasswordValue(password);
    const bool noAccount = account.isEmpty() && !password.isEmpty();
    QString why;
    if (!ReplaceFile(path, noAccount && !olderValue.isEmpty() ? SettingsBytes(settings, olderValue) : bytes, why))
        return fail(why);

    const QString unfit = QStringLiteral(", et config.txt ne peut pas garder ses caractères");
    bool filed = true; // kept in the store or the file, with a store that answered
    if (noAccount) {
        if (olderValue.isEmpty()) {
            WriteLog(QStringLiteral("Mot de passe non conservé : aucun identifiant") + unfit);
            filed = false;
        }
    } else if (account.isEmpty()) {
        // Neither login nor password: nothing to file.
    } else if (password.isEmpty()) {
        // A password the store did not give at the start is unknown, not
        // empty: its entry stays.
        if (settings.PasswordUnread) {
            filed = false;
        } else if (const TStoreResult result = store.DeletePassword(account); !IsKept(result)) {
            WriteLog(QStringLiteral("Mot de passe non effacé du coffre : ") + StoreResultText(result));
            filed = false;
        }
    } else if (const TStoreResult result = store.WritePassword(account, password); result != TStoreResult::Ok) {
        const QString cause = StoreResultText(result);
        filed = false; // a store that just failed is not asked to delete as well
        if (olderValue.isEmpty()) {
            WriteLog(QStringLiteral("Mot de passe non conservé : ") + cause + unfit);
        } else if (!ReplaceFile(path, SettingsBytes(settings, olderValue), why)) {
            return fail(QStringLiteral("le mot de passe n'a été gardé ni dans le coffre (") + cause
                        + QStringLiteral(") ni dans le fichier (") + why + QLatin1Char(')'));
        } else {
            WriteLog(QStringLiteral("Mot de passe gardé dans config.txt : ") + cause);
        }
    }

    if (filed && !previous.isEmpty() && previous != account) {
        const TStoreResult result = store.DeletePassword(previous);
        if (!IsKept(result))
            WriteLog(QStringLiteral("Mot de passe de l'identifiant précédent non effacé du coffre : ")
                     + StoreResultText(result));
    }
    return true;
}

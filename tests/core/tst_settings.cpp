#include "settings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In-memory store; can be told to fail or to time out like a hung service.
class TFakeStore final : public TCredentialStore
{
public:
    TStoreResult ReadPassword(const QString &account, QString &password) override
    {
        Calls << QStringLiteral("read ") + account;
        password.clear();
        if (Broken != TStoreResult::Ok)
            return Broken;
        if (!Entries.contains(account))
            return TStoreResult::NotFound;
        password = Entries.value(account);
        return TStoreResult::Ok;
    }
    TStoreResult WritePassword(const QString &account, const QString &password) override
    {
        Calls << QStringLiteral("write ") + account;
        if (Broken != TStoreResult::Ok)
            return Broken;
        Entries.insert(account, password);
        return TStoreResult::Ok;
    }
    TStoreResult DeletePassword(const QString &account) override
    {
        Calls << QStringLiteral("delete ") + account;
        if (Broken != TStoreResult::Ok)
            return Broken;
        return Entries.remove(account) ? TStoreResult::Ok : TStoreResult::NotFound;
    }

    QHash<QString, QString> Entries;
    QStringList Calls;
    TStoreResult Broken = TStoreResult::Ok;
};

const QByteArray kHeader = "ORVANDEL\r\nVERSION 1\r\n";

// The 23 lines of an empty record, spelled out.
const QByteArray kEmptyRecordFile = "ORVANDEL\r\n"
                                    "VERSION 1\r\n"
                                    "\r\n"
                                    "# Fichier de langue\r\n"
                                    "LANGUE \r\n"
                                    "\r\n"
                                    "# Kit Graphique\r\n"
                                    "SKIN \r\n"
                                    "\r\n"
                                    "# Login\r\n"
                                    "LOG \r\n"
                                    "\r\n"
                                    "# Password\r\n"
                                    "PWD 00000000\r\n"
                                    "\r\n"
                                    "# Conserver le mot de passe\r\n"
                                    "KEEP 0\r\n"
                                    "\r\n"
                                    "# Com par defaut\r\n"
                                    "DEFAULTCOM \r\n"
                                    "\r\n"
                                    "# Selection auto du port Com\r\n"
                                    "AUTO 0\r\n";

// Scrambled with the default key bytes (79,114,118,97,110,100,101,108,49,55),
// check value appended; worked out by hand from the older form's rules.
const QByteArray kLegacySecret = "279338CDDDDD7A79155D";                      // "secret"
const QByteArray kLegacyAccents = "C1A3E58F6496029EE9BCDD963E68D8638C0B"; // "Mot2Passe-été!"
const bool kDefaultKeyBuilt = QByteArray(ORVANDEL_TEST_SCRAMBLE_KEY) == "79,114,118,97,110,100,101,108,49,55";

QByteArray Utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes;
    for (QChar ch : text) {
        const char high = char(ch.unicode() >> 8);
        const char low = char(ch.unicode() & 0xFF);
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1} : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

QStringList Fields(const TConfigFile &s)
{
    return {s.Language, s.Skin, s.WebLogin, s.WebPassword, s.KeepPassword ? "1" : "0", s.DefaultCom, s.AutoPort ? "1" : "0"};
}

} // namespace

Q_DECLARE_METATYPE(TStoreResult)

class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_dir; // one fresh folder per test
    int m_count = 0;

    void WriteRaw(const QByteArray &bytes)
    {
        QFile file(m_dir + QStringLiteral("/config.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray ReadRaw() const
    {
        QFile file(m_dir + QStringLiteral("/config.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private slots:
    void initTestCase() { QVERIFY(m_root.isValid()); }
    void init()
    {
        m_dir = m_root.filePath(QString::number(++m_count));
        QVERIFY(QDir().mkpath(m_dir));
    }

    // Fields: language, skin, login, password, keep, com, auto.
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("fields");
        const QStringList empty = Fields(TConfigFile());
        auto with = [](int index, const QString &value) {
            QStringList f = Fields(TConfigFile());
            f[index] = value;
            return f;
        };

        QTest::newRow("full") << kHeader + "LANGUE fr\r\nSKIN bleu\r\nLOG jean\r\nKEEP 1\r\nDEFAULTCOM COM3\r\nAUTO 1\r\n"
                              << QStringList{"fr", "bleu", "jean", "", "1", "COM3", "1"};
        QTest::newRow("magic in small letters") << QByteArray("orvandel\r\nVERSION 1\r\nLOG jean\r\n") << empty;
        QTest::newRow("magic with a blank") << QByteArray("ORVANDEL \r\nVERSION 1\r\nLOG jean\r\n") << empty;
        QTest::newRow("wrong version") << QByteArray("ORVANDEL\r\nVERSION 2\r\nLOG jean\r\n") << empty;
        QTest::newRow("one line") << QByteArray("ORVANDEL\r\n") << empty;
        QTest::newRow("empty file") << QByteArray() << empty;
        QTest::newRow("header only, no last line end") << QByteArray("ORVANDEL\r\nVERSION 1") << empty;
        QTest::newRow("LF line ends") << QByteArray("ORVANDEL\nVERSION 1\nLOG jean\n") << with(2, "jean");
        QTest::newRow("CR line ends") << QByteArray("ORVANDEL\rVERSION 1\rLOG jean\r") << with(2, "jean");
        QTest::newRow("KEEP with blanks") << kHeader + "  \tKEEP 1  \r\n" << with(4, "1");
        QTest::newRow("KEEP yes") << kHeader + "KEEP yes\r\n" << empty;
        QTest::newRow("KEEP alone") << kHeader + "KEEP\r\n" << empty;
        QTest::newRow("value after first blank") << kHeader + "Log   jean\r\n" << with(2, "  jean");
        QTest::newRow("inner blanks kept") << kHeader + "DEFAULTCOM COM 4 x\r\n" << with(5, "COM 4 x");
        QTest::newRow("comments") << kHeader + "#LOG a\r\n   # LOG b\r\n" << empty;
        QTest::newRow("second LOG wins") << kHeader + "LOG a\r\nLOG b\r\n" << with(2, "b");
        QTest::newRow("keys ignore case, others ignored") << kHeader + "langue fr\r\nCOLOR red\r\nlogin x\r\n"
                                                          << with(0, "fr");
        QTest::newRow("8-bit code page") << kHeader + "LOG jos\xE9 \x80\r\n" << with(2, "josé €");
        QTest::newRow("NUL bytes trimmed") << kHeader + QByteArray("LOG jean\0\0\r\n", 12) << with(2, "jean");

        // Older scrambled passwords.
        QTest::newRow("PWD secret") << kHeader + "PWD " + kLegacySecret + "\r\n" << with(3, "secret");
        QTest::newRow("PWD accents") << kHeader + "PWD " + kLegacyAccents + "\r\n" << with(3, "Mot2Passe-été!");
        QTest::newRow("PWD empty value") << kHeader + "PWD 00000000\r\n" << empty;
        QTest::newRow("PWD check fails") << kHeader + "PWD 279338CDDDDD7A79155E\r\n" << empty;
        QTest::newRow("PWD check in small letters") << kHeader + "PWD 279338CDDDDD7a79155d\r\n" << empty;
        QTest::newRow("PWD too short") << kHeader + "PWD 0000000\r\n" << empty;
        QTest::newRow("PWD bad one ignored") << kHeader + "PWD " + kLegacySecret + "\r\nPWD 1234ABCD\r\n"
                                             << with(3, "secret");
        // "ZZ" passes its check value but is no hexadecimal pair.
        QTest::newRow("PWD not hexadecimal") << kHeader + "PWD ZZ007700EE\r\n" << empty;

        // Byte-order marks.
        const QString text = QStringLiteral("ORVANDEL\r\nVERSION 1\r\nLOG josé Ł\r\n");
        QTest::newRow("UTF-8 BOM") << "\xEF\xBB\xBF" + text.toUtf8() << with(2, "josé Ł");
        QTest::newRow("UTF-16 LE BOM") << "\xFF\xFE" + Utf16(text, true) << with(2, "josé Ł");
        QTest::newRow("UTF-16 BE BOM") << "\xFE\xFF" + Utf16(text, false) << with(2, "josé Ł");
        QTest::newRow("UTF-16 odd length") << "\xFF\xFE" + Utf16(text, true) + "L" << with(2, "josé Ł");
        QTest::newRow("UTF-16 BOM alone, odd") << QByteArray("\xFF\xFE\x41") << empty;
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, fields);
        if (QByteArray(QTest::currentDataTag()).startsWith("PWD") && !kDefaultKeyBuilt)
            QSKIP("the fixed scrambled values are for the default key bytes");
        WriteRaw(file);
        TFakeStore store;
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("old"); // must be emptied first
        ReadSettings(settings, m_dir, store);
        QCOMPARE(Fields(settings), fields);
    }

    // Nothing usable, and nothing that may hang or eat memory: the record
    // stays empty and the store is not asked.
    void readRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("binary") << QStringLiteral("binary");
        QTest::newRow("huge") << QStringLiteral("huge");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("pipe") << QStringLiteral("pipe");
    }
    void readRefused()
    {
        QFETCH(QString, kind);
        const QString path = m_dir + QStringLiteral("/config.txt");
        if (kind == QLatin1String("binary")) {
            QRandomGenerator random(7);
            QByteArray bytes(4096, Qt::Uninitialized);
            for (char &b : bytes)
                b = char(random.bounded(256));
            WriteRaw(bytes);
        } else if (kind == QLatin1String("huge")) {
            // A valid start, then more than any settings file holds.
            WriteRaw(kHeader + "LOG jean\r\n" + QByteArray(kMaxSettingsFileSize, '#'));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("pipe")) {
            // Opening a pipe for reading would wait for a writer forever.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        TFakeStore store;
        store.Entries.insert(QStringLiteral("jean"), QStringLiteral("pw"));
        TConfigFile settings;
        ReadSettings(settings, m_dir, store);
        QCOMPARE(Fields(settings), Fields(TConfigFile()));
        QVERIFY(store.Calls.isEmpty());
    }

    // The store supplies the password only when the file gives a login and
    // no password; a failing or silent store costs the password alone.
    void readFromStore_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TStoreResult>("broken");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("from store") << kHeader + "LOG jean\r\nPWD 00000000\r\n" << TStoreResult::Ok
                                    << QStringLiteral("magasin") << QStringList{"read jean"};
        QTest::newRow("file wins") << kHeader + "LOG jean\r\nPWD " + kLegacySecret + "\r\n" << TStoreResult::Ok
                                   << QStringLiteral("secret") << QStringList();
        QTest::newRow("no login") << kHeader + "PWD 00000000\r\n" << TStoreResult::Ok << QString() << QStringList();
        QTest::newRow("store fails") << kHeader + "LOG jean\r\n" << TStoreResult::Failed << QString()
                                     << QStringList{"read jean"};
        QTest::newRow("store silent") << kHeader + "LOG jean\r\n" << TStoreResult::TimedOut << QString()
                                      << QStringList{"read jean"};
    }
    void readFromStore()
    {
        QFETCH(QByteArray, file);
        QFETCH(TStoreResult, broken);
        QFETCH(QString, password);
        QFETCH(QStringList, calls);
        if (file.contains(kLegacySecret) && !kDefaultKeyBuilt)
            QSKIP("the fixed scrambled values are for the default key bytes");
        WriteRaw(file);
        TFakeStore store;
        store.Entries.insert(QStringLiteral("jean"), QStringLiteral("magasin"));
        store.Broken = broken;
        TConfigFile settings;
        ReadSettings(settings, m_dir, store);
        QCOMPARE(settings.WebPassword, password);
        QCOMPARE(store.Calls, calls);
        if (file.contains("LOG"))
            QCOMPARE(settings.WebLogin, QStringLiteral("jean"));
    }

    void writeEmptyRecord()
    {
        TFakeStore store;
        QVERIFY(WriteSettings(TConfigFile(), m_dir, store));
        QCOMPARE(ReadRaw(), kEmptyRecordFile);
        QVERIFY(store.Calls.isEmpty()); // no login, no account to file under
    }

    // Write then read gives the record back; the password goes to the store
    // only, and line 14 keeps the empty password's value.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("plain") << QStringLiteral("jean") << QStringLiteral("s3cret") << false;
        QTest::newRow("accents") << QStringLiteral("josé") << QStringLiteral("été €") << false;
        // A login the code page cannot hold is kept whole through UTF-8.
        QTest::newRow("beyond the code page") << QStringLiteral("Łukasz") << QStringLiteral("x") << true;
    }
    void roundTrip()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, utf8);
        TConfigFile written;
        written.Language = QStringLiteral("fr");
        written.Skin = QStringLiteral("bleu ciel");
        written.WebLogin = login;
        written.WebPassword = password;
        written.KeepPassword = true;
        written.DefaultCom = QStringLiteral("/dev/ttyUSB0");
        written.AutoPort = true;
        TFakeStore store;
        QVERIFY(WriteSettings(written, m_dir, store));
        const QByteArray bytes = ReadRaw();
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), utf8);
        QVERIFY(bytes.contains("\r\nPWD 00000000\r\n"));
        QVERIFY(!bytes.contains(password.toUtf8()));
        QCOMPARE(bytes.count("\r\n"), 23);
        QCOMPARE(store.Entries.value(login), password);

        TConfigFile read;
        ReadSettings(read, m_dir, store);
        QCOMPARE(Fields(read), Fields(written));
    }

    // Unknown keys and foreign comments are dropped; LANGUE and SKIN survive.
    void rewriteKeepsOnlyKnownKeys()
    {
        WriteRaw(kHeader + "# mon commentaire\r\nLANGUE en\r\nSKIN noir\r\nCOLOR red\r\n");
        TFakeStore store;
        TConfigFile settings;
        ReadSettings(settings, m_dir, store);
        QVERIFY(WriteSettings(settings, m_dir, store));
        const QByteArray bytes = ReadRaw();
        QVERIFY(bytes.contains("\r\nLANGUE en\r\n"));
        QVERIFY(bytes.contains("\r\nSKIN noir\r\n"));
        QVERIFY(!bytes.contains("COLOR"));
        QVERIFY(!bytes.contains("mon commentaire"));
    }

    // An older file's password moves to the store at the next write.
    void legacyPasswordMoves()
    {
        if (!kDefaultKeyBuilt)
            QSKIP("the fixed scrambled values are for the default key bytes");
        WriteRaw(kHeader + "LOG jean\r\nPWD " + kLegacySecret + "\r\n");
        TFakeStore store;
        TConfigFile settings;
        ReadSettings(settings, m_dir, store);
        QVERIFY(WriteSettings(settings, m_dir, store));
        QCOMPARE(store.Entries.value(QStringLiteral("jean")), QStringLiteral("secret"));
        QVERIFY(!ReadRaw().contains(kLegacySecret));
    }

    void emptyPasswordRemovesEntry()
    {
        TFakeStore store;
        store.Entries.insert(QStringLiteral("jean"), QStringLiteral("ancien"));
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("jean");
        QVERIFY(WriteSettings(settings, m_dir, store));
        QVERIFY(!store.Entries.contains(QStringLiteral("jean")));
        QCOMPARE(store.Calls, QStringList{"delete jean"});
    }

    // A store that fails or hangs does not stop the file from being written.
    void writeWithBrokenStore_data()
    {
        QTest::addColumn<TStoreResult>("broken");
        QTest::newRow("fails") << TStoreResult::Failed;
        QTest::newRow("silent") << TStoreResult::TimedOut;
    }
    void writeWithBrokenStore()
    {
        QFETCH(TStoreResult, broken);
        TFakeStore store;
        store.Broken = broken;
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("jean");
        settings.WebPassword = QStringLiteral("pw");
        QVERIFY(WriteSettings(settings, m_dir, store));
        QVERIFY(ReadRaw().contains("\r\nLOG jean\r\n"));
    }

    // A file that cannot be written: failure, the old file (if any) whole,
    // and the store untouched.
    void writeFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no such folder") << QStringLiteral("missing");
        QTest::newRow("config.txt is a folder") << QStringLiteral("folder");
        QTest::newRow("read-only config.txt") << QStringLiteral("read-only");
        QTest::newRow("read-only folder") << QStringLiteral("read-only folder");
    }
    void writeFails()
    {
        QFETCH(QString, kind);
        QString dir = m_dir;
        const QByteArray old = kHeader + "LOG ancien\r\n";
        if (kind == QLatin1String("missing")) {
            dir += QStringLiteral("/absent");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(m_dir + QStringLiteral("/config.txt")));
        } else {
            if (::geteuid() == 0)
                QSKIP("root writes through file permissions");
            WriteRaw(old);
            const QString target = kind == QLatin1String("read-only") ? m_dir + QStringLiteral("/config.txt") : m_dir;
            QVERIFY(QFile::setPermissions(target, kind == QLatin1String("read-only")
                                                      ? QFileDevice::ReadOwner
                                                      : QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        TFakeStore store;
        store.Entries.insert(QStringLiteral("jean"), QStringLiteral("ancien"));
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("jean");
        settings.WebPassword = QStringLiteral("nouveau");
        const bool written = WriteSettings(settings, dir, store);
        QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!written);
        QVERIFY(store.Calls.isEmpty());
        QCOMPARE(store.Entries.value(QStringLiteral("jean")), QStringLiteral("ancien"));
        if (kind.startsWith(QLatin1String("read-only")))
            QCOMPARE(ReadRaw(), old);
        // No temporary file is left behind.
        QCOMPARE(QDir(m_dir).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 kind.startsWith(QLatin1String("read-only")) ? 1 : 0);
    }

    void checkValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("check");
        QTest::newRow("empty") << QString() << QStringLiteral("00000000");
        QTest::newRow("one") << QStringLiteral("0B") << QStringLiteral("005A0022");
        QTest::newRow("magic") << QStringLiteral("ORVANDEL") << QStringLiteral("36713E76");
        QTest::newRow("beyond 8 bits") << QStringLiteral("é€") << QStringLiteral("A0D8217E");
    }
    void checkValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, check);
        QCOMPARE(CheckValue(text), check);
    }

    // Any 8-bit password survives scramble and unscramble (the old form
    // holds the low 8 bits of each character; NUL is not a password byte).
    void scrambleRoundTrip()
    {
        QString all;
        for (int code = 1; code < 256; ++code)
            all += QChar(code);
        QString back;
        QVERIFY(UnscramblePassword(ScramblePassword(all), back));
        QCOMPARE(back, all);
        if (kDefaultKeyBuilt)
            QCOMPARE(ScramblePassword(QStringLiteral("secret")) + CheckValue(ScramblePassword(QStringLiteral("secret"))),
                     QString::fromLatin1(kLegacySecret));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"

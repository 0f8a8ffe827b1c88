/*
 * Drives ReadSettings and WriteSettings against real config.txt files, using a fresh folder per
 * test and TFakeStore, an in-memory TCredentialStore that records each call and can be set to fail
 * or time out. Read tests write raw bytes and compare the seven fields from Fields. Write tests
 * inspect the file's bytes, the store's calls and entries, the log, and the French reason
 * WriteSettings reports. init must run before each slot because it makes the folder and points
 * SetAppDir at it, and cleanup turns LogMode back off. Rows that use the fixed scrambled passwords
 * skip unless the build uses the default key bytes.
 */
#include "appinfo.h"
#include "codepage.h"
#include "log.h"
#include "settings.h"
#include "test_registry.h"
#include "unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>

namespace tst_settings {
namespace {

namespace {

// In-memory store; can be told to fail or to time out like a hung service.
class TFakeStore final : public TCredentialStore
{
public:
    // The call is recorded before anything else, so Calls lists failing calls too. password is
    // cleared first, so a failed or missing read never leaves an earlier value behind.
    TStoreResult ReadPassword(const QString &account, QString &password) override
    {
        Calls << QStringLiteral("read ") + account;
        password.clear();
        // Broken is checked before Entries, so a broken store reports its result even for accounts
        // it holds.
        if (Broken != TStoreResult::Ok)
            return Broken;
        if (!Entries.contains(account))
            return TStoreResult::NotFound;
        password = Entries.value(account);
        return TStoreResult::Ok;
    }
    // OnWrite runs before the Broken check, so a test can change the file system while
    // WriteSettings is waiting on the store, as passwordKeptNowhere does.
    TStoreResult WritePassword(const QString &account, const QString &password) override
    {
        Calls << QStringLiteral("write ") + account;
        if (OnWrite)
            OnWrite();
        if (Broken != TStoreResult::Ok)
            return Broken;
        Entries.insert(account, password);
        return TStoreResult::Ok;
    }
    // Deleting an account with no entry gives NotFound, so deleting the same account twice gives
    // Ok and then NotFound.
    TStoreResult DeletePassword(const QString &account) override
    {
        Calls << QStringLiteral("delete ") + account;
        if (Broken != TStoreResult::Ok)
            return Broken;
        return Entries.remove(account) ? TStoreResult::Ok : TStoreResult::NotFound;
    }

    // Account name to password.
    QHash<QString, QString> Entries;
    // One "verb account" string per call, in call order, e.g. "write jean". Tests compare the
    // whole list, so both order and count matter.
    QStringList Calls;
    // Any value but Ok makes all three methods return it without touching Entries.
    TStoreResult Broken = TStoreResult::Ok;
    std::function<void()> OnWrite; // runs inside WritePassword, before it answers
};

// The two lines an accepted file must start with; the read rows show that case, trailing blanks
// and a blank line between them all cause refusal.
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
const QByteArray kLegacySecret = "274E3D20C8609091D6FA";                  // "secret"
// Expected to unscramble to the text in its comment; its accented letters cover characters above
// 127.
const QByteArray kLegacyAccents = "C1A3E58F6496029EE9BCDD963E68D8638C0B"; // "Mot2Passe-été!"
// True only when the build's ORVANDEL_TEST_SCRAMBLE_KEY is exactly the key text the fixed
// scrambled values were worked out for. Tests that use those values skip otherwise.
const bool kDefaultKeyBuilt = QByteArray(ORVANDEL_TEST_SCRAMBLE_KEY) == "79,114,118,97,110,100,101,108,49,55";

// Writes each UTF-16 code unit as two bytes in the chosen order, without a byte-order mark. For
// example, 'é' (0x00E9) becomes E9 00 little-endian and 00 E9 big-endian.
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

// Flattens a record into the seven compared strings, booleans as "1" or "0", so rows can be
// written as string lists. PasswordUnread is not among them.
QStringList Fields(const TConfigFile &s)
{
    return {s.Language,
            s.Skin,
            s.WebLogin,
            s.WebPassword,
            s.KeepPassword ? "1" : "0",
            s.DefaultCom,
            s.AutoPort ? "1" : "0"};
}

// The store's entries as "account=password" items, sorted.
QStringList EntryList(const QHash<QString, QString> &entries)
{
    QStringList items;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        items << it.key() + QLatin1Char('=') + it.value();
    // QHash iteration order is not fixed, so the items are sorted before comparing with a literal
    // list.
    items.sort();
    return items;
}

} // namespace

// Each slot works in its own numbered subfolder of m_root, so files and logs from one slot never
// reach the next.
class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // Set by init to m_root/<m_count>.
    QString m_dir; // one fresh folder per test
    int m_count = 0;

    // Replaces config.txt in the test folder. QVERIFY and QCOMPARE inside this void helper return
    // from the helper alone, so the caller carries on after a recorded failure.
    void WriteRaw(const QByteArray &bytes)
    {
        QFile file(m_dir + QStringLiteral("/config.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // An unopenable file gives the marker text "<unreadable>", so comparisons fail visibly instead
    // of matching empty content.
    QByteArray ReadRaw() const
    {
        QFile file(m_dir + QStringLiteral("/config.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Every log line written under this test's folder.
    QString LogText() const
    {
        QString text;
        // Walks the Log folder recursively and decodes each .log file with FromAnsi. Files are
        // joined in the order the iterator yields them.
        QDirIterator it(m_dir + QStringLiteral("/Log"), {QStringLiteral("*.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += FromAnsi(file.readAll());
        }
        return text;
    }

private slots:
    void initTestCase()
    {
        // The permissions set below give the owner full access and everyone else execute only, so
        // another user can reach known subfolders without listing the root.
        QVERIFY(m_root.isValid());
        // Lets "nobody" reach the folders made below when the tests run as root.
        QVERIFY(QFile::setPermissions(m_root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                         | QFileDevice::ExeOther));
    }
    void init()
    {
        // The pre-increment numbers folders 1, 2, 3 and so on. SetAppDir aims the program folder
        // here, which is where LogText looks for the log.
        m_dir = m_root.filePath(QString::number(++m_count));
        QVERIFY(QDir().mkpath(m_dir));
        SetAppDir(m_dir);
    }
    // LogMode is global, so logging turned on in one slot would otherwise carry into the next.
    void cleanup() { LogMode = false; }

    // Fields: language, skin, login, password, keep, com, auto.
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("fields");
        // The fields of a default record, expected whenever a file is refused.
        const QStringList empty = Fields(TConfigFile());
        // Builds default fields with one position replaced. Index 2 is the login, so with(2,
        // "jean") expects only a login.
        auto with = [](int index, const QString &value) {
            QStringList f = Fields(TConfigFile());
            f[index] = value;
            return f;
        };

        // There is no PWD line, and read's store is empty, so the password stays empty even though
        // a login is given.
        QTest::newRow("full") << kHeader
                                     + "LANGUE fr\r\nSKIN bleu\r\nLOG jean\r\nKEEP 1\r\nDEFAULTCOM COM3\r\nAUTO 1\r\n"
                              << QStringList{"fr", "bleu", "jean", "", "1", "COM3", "1"};
        // These rows still hold a LOG line, yet the expected fields stay default: any flaw in the
        // header discards the whole file.
        QTest::newRow("magic in small letters") << QByteArray("orvandel\r\nVERSION 1\r\nLOG jean\r\n") << empty;
        QTest::newRow("magic with a blank") << QByteArray("ORVANDEL \r\nVERSION 1\r\nLOG jean\r\n") << empty;
        QTest::newRow("wrong version") << QByteArray("ORVANDEL\r\nVERSION 2\r\nLOG jean\r\n") << empty;
        QTest::newRow("one line") << QByteArray("ORVANDEL\r\n") << empty;
        QTest::newRow("empty file") << QByteArray() << empty;
        QTest::newRow("header only, no last line end") << QByteArray("ORVANDEL\r\nVERSION 1") << empty;
        // A lone LF or a lone CR each ends a line.
        QTest::newRow("LF line ends") << QByteArray("ORVANDEL\nVERSION 1\nLOG jean\n") << with(2, "jean");
        QTest::newRow("CR line ends") << QByteArray("ORVANDEL\rVERSION 1\rLOG jean\r") << with(2, "jean");
        // The empty lines from the extra separators are skipped, and a last line without a line
        // end is still read. AUTO keeps its default of 0.
        QTest::newRow("mixed line ends, last one missing")
            << QByteArray("ORVANDEL\nVERSION 1\r\n\r\rLOG jean\n\rKEEP 1")
            << QStringList{"", "", "jean", "", "1", "", "0"};
        // LF followed by CR counts as two line ends. That puts an empty line between the header's
        // two lines, so the file is refused.
        QTest::newRow("LF then CR is two line ends") << QByteArray("ORVANDEL\n\rVERSION 1\nLOG jean\n") << empty;
        QTest::newRow("CR then CR LF is two line ends") << QByteArray("ORVANDEL\r\r\nVERSION 1\nLOG jean\n") << empty;
        // Blanks and tabs around a line are dropped. KEEP accepts only "1", so "yes" or a missing
        // value leaves it off.
        QTest::newRow("KEEP with blanks") << kHeader + "  \tKEEP 1  \r\n" << with(4, "1");
        QTest::newRow("KEEP yes") << kHeader + "KEEP yes\r\n" << empty;
        QTest::newRow("KEEP alone") << kHeader + "KEEP\r\n" << empty;
        // Keys match regardless of case. The value starts after the first blank, so any further
        // leading blanks stay part of it.
        QTest::newRow("value after first blank") << kHeader + "Log   jean\r\n" << with(2, "  jean");
        QTest::newRow("inner blanks kept") << kHeader + "DEFAULTCOM COM 4 x\r\n" << with(5, "COM 4 x");
        QTest::newRow("comments") << kHeader + "#LOG a\r\n   # LOG b\r\n" << empty;
        // For LOG, a later line replaces an earlier one.
        QTest::newRow("second LOG wins") << kHeader + "LOG a\r\nLOG b\r\n" << with(2, "b");
        // "login" is not a key (LOG is), so like COLOR it is skipped.
        QTest::newRow("keys ignore case, others ignored") << kHeader + "langue fr\r\nCOLOR red\r\nlogin x\r\n"
                                                          << with(0, "fr");
        // Bytes above 127 are decoded through the 8-bit code page, so E9 becomes é and 80 becomes
        // €.
        QTest::newRow("8-bit code page") << kHeader + "LOG jos\xE9 \x80\r\n" << with(2, "josé €");
        // The explicit length 12 keeps both NUL bytes in the array. The reader drops them from the
        // value's end.
        QTest::newRow("NUL bytes trimmed") << kHeader + QByteArray("LOG jean\0\0\r\n", 12) << with(2, "jean");

        // Older scrambled passwords.
        QTest::newRow("PWD secret") << kHeader + "PWD " + kLegacySecret + "\r\n" << with(3, "secret");
        QTest::newRow("PWD accents") << kHeader + "PWD " + kLegacyAccents + "\r\n" << with(3, "Mot2Passe-été!");
        // 00000000 is the empty-password form the writer puts out, so it yields no password.
        QTest::newRow("PWD empty value") << kHeader + "PWD 00000000\r\n" << empty;
        // Changing one check digit rejects the whole value.
        QTest::newRow("PWD check fails") << kHeader + "PWD 279338CDDDDD7A79155E\r\n" << empty;
        // The check value is compared exactly, so lowercase digits fail.
        QTest::newRow("PWD check in small letters") << kHeader + "PWD 279338CDDDDD7a79155d\r\n" << empty;
        // A value shorter than eight characters cannot hold a check value and is refused.
        QTest::newRow("PWD too short") << kHeader + "PWD 0000000\r\n" << empty;
        // Unlike LOG, a later PWD line that fails its check does not replace an earlier good one.
        QTest::newRow("PWD bad one ignored") << kHeader + "PWD " + kLegacySecret + "\r\nPWD 1234ABCD\r\n"
                                             << with(3, "secret");
        // "ZZ" passes its check value but is no hexadecimal pair.
        QTest::newRow("PWD not hexadecimal") << kHeader + "PWD ZZ007700EE\r\n" << empty;

        // Byte-order marks.
        const QString text = QStringLiteral("ORVANDEL\r\nVERSION 1\r\nLOG josé Ł\r\n");
        // Ł lies outside the 8-bit code page, so reading it back shows the byte-order mark chose
        // the decoding.
        QTest::newRow("UTF-8 BOM") << "\xEF\xBB\xBF" + text.toUtf8() << with(2, "josé Ł");
        QTest::newRow("UTF-16 LE BOM") << "\xFF\xFE" + Utf16(text, true) << with(2, "josé Ł");
        QTest::newRow("UTF-16 BE BOM") << "\xFE\xFF" + Utf16(text, false) << with(2, "josé Ł");
        // A stray byte after the last whole UTF-16 unit is ignored.
        QTest::newRow("UTF-16 odd length") << "\xFF\xFE" + Utf16(text, true) + "L" << with(2, "josé Ł");
        // A byte-order mark followed by a single byte is refused.
        QTest::newRow("UTF-16 BOM alone, odd") << QByteArray("\xFF\xFE\x41") << empty;
        // A text no encoder can write back as it stands.
        QTest::newRow("UTF-16 lone surrogates")
            << "\xFF\xFE" + Utf16(QStringLiteral("ORVANDEL\r\nVERSION 1\r\nLOG "), true)
                   + QByteArray("\x00\xD8x\x00\x00\xDC\r\x00", 8)
            << with(2, QStringLiteral("\uFFFDx\uFFFD"));
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, fields);
        // PWD rows hold fixed scrambled values, valid only for the default key bytes.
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
    // Each kind sets up config.txt before the read. The store holds jean's password, so a read
    // that got as far as the store would show up in Calls.
    void readRefused()
    {
        QFETCH(QString, kind);
        const QString path = m_dir + QStringLiteral("/config.txt");
        if (kind == QLatin1String("binary")) {
            // A fixed seed keeps the binary content the same on every run.
            QRandomGenerator random(7);
            QByteArray bytes(4096, Qt::Uninitialized);
            for (char &b : bytes)
                b = char(random.bounded(256));
            WriteRaw(bytes);
        } else if (kind == QLatin1String("huge")) {
            // A valid start, then more than any settings file holds.
            WriteRaw(kHeader + "LOG jean\r\n" + QByteArray(kMaxSettingsFileSize, '#'));
        } else if (kind == QLatin1String("folder")) {
            // Creates config.txt as a folder.
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("pipe")) {
            // Opening a pipe for reading would wait for a writer forever.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        // The huge file is larger than kMaxSettingsFileSize even without its header and LOG line,
        // so a size limit must refuse it even though its start is valid.
        TFakeStore store;
        store.Entries.insert(QStringLiteral("jean"), QStringLiteral("pw"));
        TConfigFile settings;
        ReadSettings(settings, m_dir, store);
        QCOMPARE(Fields(settings), Fields(TConfigFile()));
        QVERIFY(store.Calls.isEmpty());
    }

    // The store supplies the password only when the file gives a login and
    // no password; a failing or silent store costs the password alone, and
    // the record says it is unknown rather than empty.
    void readFromStore_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TStoreResult>("broken");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<QStringList>("calls");
        // PWD 00000000 counts as no password, so the store is asked for jean.
        QTest::newRow("from store") << kHeader + "LOG jean\r\nPWD 00000000\r\n"
                                    << TStoreResult::Ok << QStringLiteral("magasin") << false
                                    << QStringList{"read jean"};
        // NotFound leaves the password empty but known, so PasswordUnread stays false.
        QTest::newRow("not in store") << kHeader + "LOG paul\r\n"
                                      << TStoreResult::Ok << QString() << false << QStringList{"read paul"};
        // A password found in the file means the store is never asked.
        QTest::newRow("file wins") << kHeader + "LOG jean\r\nPWD " + kLegacySecret + "\r\n"
                                   << TStoreResult::Ok << QStringLiteral("secret") << false << QStringList();
        // Without a login there is no account to ask for.
        QTest::newRow("no login") << kHeader + "PWD 00000000\r\n"
                                  << TStoreResult::Ok << QString() << false << QStringList();
        // Failed and TimedOut both leave the password empty and set PasswordUnread, which
        // separates an unanswered store from one that lacked the entry.
        QTest::newRow("store fails") << kHeader + "LOG jean\r\n"
                                     << TStoreResult::Failed << QString() << true << QStringList{"read jean"};
        QTest::newRow("store silent") << kHeader + "LOG jean\r\n"
                                      << TStoreResult::TimedOut << QString() << true << QStringList{"read jean"};
    }
    void readFromStore()
    {
        QFETCH(QByteArray, file);
        QFETCH(TStoreResult, broken);
        QFETCH(QString, password);
        QFETCH(bool, unread);
        QFETCH(QStringList, calls);
        if (file.contains(kLegacySecret) && !kDefaultKeyBuilt)
            QSKIP("the fixed scrambled values are for the default key bytes");
        WriteRaw(file);
        TFakeStore store;
        // Every row runs with jean=magasin in the store. The login check at the end shows that a
        // failing store costs only the password.
        store.Entries.insert(QStringLiteral("jean"), QStringLiteral("magasin"));
        store.Broken = broken;
        TConfigFile settings;
        ReadSettings(settings, m_dir, store);
        QCOMPARE(settings.WebPassword, password);
        QCOMPARE(settings.PasswordUnread, unread);
        QCOMPARE(store.Calls, calls);
        if (file.contains("LOG jean"))
            QCOMPARE(settings.WebLogin, QStringLiteral("jean"));
    }

    void writeEmptyRecord()
    {
        TFakeStore store;
        QVERIFY(WriteSettings(TConfigFile(), m_dir, store));
        // Compared byte for byte, so any change to the writer's comment lines, key order or CR LF
        // line ends breaks this test.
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
        // Every field differs from its default, so the round trip cannot pass on defaults alone.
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
        // A UTF-8 byte-order mark appears only when a value is outside the code page.
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), utf8);
        // The PWD line always holds the empty form once the store has taken the password.
        QVERIFY(bytes.contains("\r\nPWD 00000000\r\n"));
        QVERIFY(!bytes.contains(password.toUtf8()));
        // 23 CR LF pairs mean every line, the last included, ends in CR LF.
        QCOMPARE(bytes.count("\r\n"), 23);
        // The store files the password under the login.
        QCOMPARE(store.Entries.value(login), password);

        TConfigFile read;
        // The read uses the same store, so the password comes back from it.
        ReadSettings(read, m_dir, store);
        QCOMPARE(Fields(read), Fields(written));
    }

    // A program whose folder cannot be written reads the config.txt beside
    // it, writes the user's changes to the per-user folder, and from then
    // on reads them back from there; the shipped file stays as it was.
    void unwritableProgramFolder()
    {
        ORVANDEL_NEEDS_SECOND_USER();
        const QString bin = m_dir + QStringLiteral("/bin");
        const QString user = m_dir + QStringLiteral("/user");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(user));
        GiveToUnprivileged(user);
        const QByteArray shipped = kHeader + "LANGUE en\r\nLOG jean\r\nDEFAULTCOM COM3\r\n";
        {
            QFile file(bin + QStringLiteral("/config.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(shipped), shipped.size());
        }
        // Removes all write access to bin while leaving read and execute, so the unprivileged run
        // can read the shipped file but not replace it.
        QVERIFY(QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                               | QFileDevice::ExeOther));
        // Each check inside returns false rather than asserting, so the result crosses back to
        // this user and reaches QVERIFY. The second read must find the new port, along with the
        // shipped LANGUE and LOG.
        QVERIFY(RunUnprivileged([&] {
            InitAppDir(bin, user);
            TFakeStore store;
            TConfigFile settings;
            ReadSettings(settings, SettingsReadDir(), store);
            if (settings.WebLogin != QLatin1String("jean") || settings.DefaultCom != QLatin1String("COM3"))
                return false;
            settings.DefaultCom = QStringLiteral("/dev/ttyUSB0");
            if (!WriteSettings(settings, AppDir(), store))
                return false;
            TConfigFile again;
            ReadSettings(again, SettingsReadDir(), store);
            return again.DefaultCom == QLatin1String("/dev/ttyUSB0") && again.WebLogin == QLatin1String("jean")
                   && again.Language == QLatin1String("en");
        }));
        // Gives the owner write access again so the folder can be inspected and later removed.
        QVERIFY(QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QFile file(bin + QStringLiteral("/config.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The shipped file must be unchanged byte for byte.
        QCOMPARE(file.readAll(), shipped);
        QVERIFY(QFileInfo::exists(user + QStringLiteral("/config.txt")));
    }

    // Unknown keys and foreign comments are dropped; LANGUE and SKIN survive.
    void rewriteKeepsOnlyKnownKeys()
    {
        WriteRaw(kHeader + "# mon commentaire\r\nLANGUE en\r\nSKIN noir\r\nCOLOR red\r\n");
        TFakeStore store;
        TConfigFile settings;
        ReadSettings(settings, m_dir, store);
        // Writes back exactly what was read, so anything missing from the new file was dropped by
        // the writer.
        QVERIFY(WriteSettings(settings, m_dir, store));
        const QByteArray bytes = ReadRaw();
        QVERIFY(bytes.contains("\r\nLANGUE en\r\n"));
        QVERIFY(bytes.contains("\r\nSKIN noir\r\n"));
        QVERIFY(!bytes.contains("COLOR"));
        QVERIFY(!bytes.contains("mon commentaire"));
    }

    // An older file's password moves to the store at the next write when
    // the store takes it; otherwise, or without a login to file it under, it
    // stays in the file in the same form.
    void legacyPassword_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<TStoreResult>("broken");
        QTest::addColumn<bool>("moves");
        QTest::newRow("store takes it") << QByteArray("jean") << TStoreResult::Ok << true;
        QTest::newRow("store fails") << QByteArray("jean") << TStoreResult::Failed << false;
        QTest::newRow("store silent") << QByteArray("jean") << TStoreResult::TimedOut << false;
        QTest::newRow("no login") << QByteArray() << TStoreResult::Ok << false;
    }
    void legacyPassword()
    {
        QFETCH(QByteArray, login);
        QFETCH(TStoreResult, broken);
        QFETCH(bool, moves);
        if (!kDefaultKeyBuilt)
            QSKIP("the fixed scrambled values are for the default key bytes");
        // An empty login still writes a "LOG " line with no value.
        WriteRaw(kHeader + "LOG " + login + "\r\nPWD " + kLegacySecret + "\r\n");
        TFakeStore store;
        store.Broken = broken;
        TConfigFile settings;
        ReadSettings(settings, m_dir, store);
        QVERIFY(WriteSettings(settings, m_dir, store));
        // value() gives an empty QString for a missing account, which is what the rows where the
        // password does not move expect.
        QCOMPARE(store.Entries.value(QString::fromLatin1(login)), moves ? QStringLiteral("secret") : QString());
        // When the password does not move, its PWD line must survive byte for byte.
        QCOMPARE(ReadRaw().contains(QByteArray("\r\nPWD " + kLegacySecret + "\r\n")), !moves);
        if (login.isEmpty())
            QVERIFY(store.Calls.isEmpty());

        // Read and rewritten again with the same store: still there.
        for (int round = 0; round < 2; ++round) {
            TConfigFile back;
            ReadSettings(back, m_dir, store);
            QCOMPARE(back.WebPassword, QStringLiteral("secret"));
            QVERIFY(WriteSettings(back, m_dir, store));
        }
    }

    // Where the password goes: the store's account is the login as the
    // reader finds it; a changed login's old entry goes once the new
    // password is filed; without a store that answers or without a login,
    // the password stays in the file. The store starts with jean=ancien.
    void writeFilesPassword_data()
    {
        QTest::addColumn<QByteArray>("oldFile"); // empty: none
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<TStoreResult>("broken");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("entries"); // afterwards
        QTest::addColumn<bool>("inFile");         // the PWD line holds it
        const QByteArray jeanFile = kHeader + "LOG jean\r\n";
        const QString neuf = QStringLiteral("neuf");
        const TStoreResult ok = TStoreResult::Ok;
        // Writing under the same account replaces jean=ancien.
        QTest::newRow("same login") << jeanFile << "jean" << neuf << false << ok << QStringList{"write jean"}
                                    << QStringList{"jean=neuf"} << false;
        QTest::newRow("first file") << QByteArray() << "paul" << neuf << false << ok << QStringList{"write paul"}
                                    << QStringList{"jean=ancien", "paul=neuf"} << false;
        // Trailing blanks and tabs are trimmed from the login before it becomes the account.
        QTest::newRow("trailing blanks") << jeanFile << "jean \t " << neuf << false << ok << QStringList{"write jean"}
                                         << QStringList{"jean=neuf"} << false;
        // A leading blank is kept, so " jean" is a new account (the call shows two blanks) and
        // jean's entry stays.
        QTest::newRow("leading blank kept")
            << QByteArray() << " jean" << neuf << false << ok << QStringList{"write  jean"}
            << QStringList{" jean=neuf", "jean=ancien"} << false;
        // The new entry is written before the old one is deleted, so a failed write never loses
        // the old entry.
        QTest::newRow("login changed") << jeanFile << "paul" << neuf << false << ok
                                       << QStringList{"write paul", "delete jean"} << QStringList{"paul=neuf"} << false;
        // With no password, both the new and the old account are deleted.
        QTest::newRow("login changed, no password")
            << jeanFile << "paul" << QString() << false << ok << QStringList{"delete paul", "delete jean"}
            << QStringList() << false;
        // The failed write stops the deletion of the old entry, and the password goes to the file.
        QTest::newRow("login changed, store fails") << jeanFile << "paul" << neuf << false << TStoreResult::Failed
                                                    << QStringList{"write paul"} << QStringList{"jean=ancien"} << true;
        // With no account left, jean's entry is deleted and the password falls back to the file.
        QTest::newRow("login removed") << jeanFile << "" << neuf << false << ok << QStringList{"delete jean"}
                                       << QStringList() << true;
        // A login of blanks only counts as no login, so the store is never called.
        QTest::newRow("blanks only") << QByteArray() << "   " << neuf << false << ok << QStringList()
                                     << QStringList{"jean=ancien"} << true;
        QTest::newRow("store silent") << jeanFile << "jean" << neuf << false << TStoreResult::TimedOut
                                      << QStringList{"write jean"} << QStringList{"jean=ancien"} << true;
        QTest::newRow("empty password removes entry")
            << jeanFile << "jean" << QString() << false << ok << QStringList{"delete jean"} << QStringList() << false;
        // The store did not answer at the start: the empty password is not
        // known, so the entry stays for the next start.
        QTest::newRow("password unread") << jeanFile << "jean" << QString() << true << ok << QStringList()
                                         << QStringList{"jean=ancien"} << false;
        QTest::newRow("login changed, password unread")
            << jeanFile << "paul" << QString() << true << ok << QStringList() << QStringList{"jean=ancien"} << false;
    }
    void writeFilesPassword()
    {
        QFETCH(QByteArray, oldFile);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, unread);
        QFETCH(TStoreResult, broken);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, entries);
        QFETCH(bool, inFile);
        // An empty oldFile means no config.txt exists. Otherwise its LOG line is the old login
        // that WriteSettings compares against.
        if (!oldFile.isEmpty())
            WriteRaw(oldFile);
        TFakeStore store;
        store.Entries.insert(QStringLiteral("jean"), QStringLiteral("ancien"));
        store.Broken = broken;
        TConfigFile settings;
        settings.WebLogin = login;
        settings.WebPassword = password;
        settings.PasswordUnread = unread;
        QVERIFY(WriteSettings(settings, m_dir, store));
        QCOMPARE(store.Calls, calls);
        QCOMPARE(EntryList(store.Entries), entries);
        // inFile is true when the PWD line holds anything other than the empty form.
        QCOMPARE(!ReadRaw().contains("\r\nPWD 00000000\r\n"), inFile);

        // The next start, with a store that answers, finds the password.
        if (unread)
            return;
        // Makes the store healthy again; the read then finds the password from the store or, where
        // it fell back, from the file.
        store.Broken = TStoreResult::Ok;
        TConfigFile back;
        ReadSettings(back, m_dir, store);
        QCOMPARE(back.WebPassword, password);
    }

    // A store that fails or hangs does not stop the file from being written;
    // the log says why the password stayed in the file, never the password.
    // A password the older form cannot hold is not kept, and not corrupted.
    void writeWithBrokenStore_data()
    {
        QTest::addColumn<TStoreResult>("broken");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("kept");
        QTest::newRow("fails") << TStoreResult::Failed << QStringLiteral("Zq9#é-secret")
                               << QStringLiteral("Mot de passe gardé dans config.txt : "
                                                 "coffre des mots de passe indisponible")
                               << true;
        QTest::newRow("silent") << TStoreResult::TimedOut << QStringLiteral("Zq9#é-secret")
                                << QStringLiteral("Mot de passe gardé dans config.txt : "
                                                  "coffre des mots de passe sans réponse")
                                << true;
        // Characters wider than 8 bits, or a NUL, cannot be held in the older form, so the
        // password is dropped instead of stored mangled.
        QTest::newRow("beyond 8 bits") << TStoreResult::Failed << QStringLiteral("Zq9#漢字")
                                       << QStringLiteral("Mot de passe non conservé : coffre des mots de passe "
                                                         "indisponible, et config.txt ne peut pas garder ses "
                                                         "caractères")
                                       << false;
        QTest::newRow("NUL") << TStoreResult::TimedOut << QString::fromUtf16(u"Zq9\0x", 5)
                             << QStringLiteral("Mot de passe non conservé : coffre des mots de passe sans "
                                               "réponse, et config.txt ne peut pas garder ses caractères")
                             << false;
    }
    void writeWithBrokenStore()
    {
        QFETCH(TStoreResult, broken);
        QFETCH(QString, password);
        QFETCH(QString, logged);
        QFETCH(bool, kept);
        // Turns on logging so the reason is written and LogText can read it; cleanup turns it off.
        LogMode = true;
        TFakeStore store;
        store.Broken = broken;
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("jean");
        settings.WebPassword = password;
        // The marker must survive, showing that a successful write leaves the reason untouched
        // even when the store failed.
        QString reason = QStringLiteral("untouched");
        QVERIFY(WriteSettings(settings, m_dir, store, &reason));
        QCOMPARE(reason, QStringLiteral("untouched"));
        QVERIFY(ReadRaw().contains("\r\nLOG jean\r\n"));
        const QString log = LogText();
        // A logged message must appear after " - " and end with CR LF. QVERIFY2 prints the whole
        // log on failure.
        QVERIFY2(log.contains(QStringLiteral(" - ") + logged + QStringLiteral("\r\n")), qPrintable(log));
        // No part of the password may reach the log.
        QVERIFY(!log.contains(QStringLiteral("Zq9")));

        // A healthy but empty store makes the read depend on the file alone.
        TFakeStore healthy;
        TConfigFile back;
        ReadSettings(back, m_dir, healthy);
        QCOMPARE(back.WebPassword, kept ? password : QString());
    }

    // A file that cannot be written, or a value that would break the file's
    // lines apart: failure with its French reason, the old file (if any)
    // whole, and the store untouched. A read-only config.txt is refused even
    // for root.
    void writeFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such folder") << QStringLiteral("missing")
                                        << QStringLiteral("Aucun fichier ou dossier de ce type");
        QTest::newRow("config.txt is a folder")
            << QStringLiteral("folder") << QStringLiteral("c'est un dossier, pas un fichier");
        QTest::newRow("read-only config.txt")
            << QStringLiteral("read-only") << QStringLiteral("le fichier est en lecture seule");
        QTest::newRow("line break in login")
            << QStringLiteral("login") << QStringLiteral("l'identifiant contient un saut de ligne");
        QTest::newRow("line break in port")
            << QStringLiteral("port") << QStringLiteral("le port par défaut contient un saut de ligne");
    }
    void writeFails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString dir = m_dir;
        const QByteArray old = kHeader + "LOG ancien\r\n";
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("jean");
        settings.WebPassword = QStringLiteral("nouveau");
        // The missing folder's reason is the system's own French error text.
        if (kind == QLatin1String("missing")) {
            dir += QStringLiteral("/absent");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(m_dir + QStringLiteral("/config.txt")));
        } else {
            WriteRaw(old);
            // Owner read only; the rows' comment says this refusal holds even for root.
            if (kind == QLatin1String("read-only"))
                QVERIFY(QFile::setPermissions(m_dir + QStringLiteral("/config.txt"), QFileDevice::ReadOwner));
            else if (kind == QLatin1String("login"))
                settings.WebLogin = QStringLiteral("jean\r\nKEEP 1");
            else
                settings.DefaultCom = QStringLiteral("COM1\nAUTO 1");
        }
        TFakeStore store;
        store.Entries.insert(QStringLiteral("jean"), QStringLiteral("ancien"));
        QString why;
        // The call returns false and fills why with the reason.
        QVERIFY(!WriteSettings(settings, dir, store, &why));
        QCOMPARE(why, reason);
        // Nothing reaches the store, so the checks happen before the store is called.
        QVERIFY(store.Calls.isEmpty());
        QCOMPARE(store.Entries.value(QStringLiteral("jean")), QStringLiteral("ancien"));
        const bool hadFile = kind != QLatin1String("missing") && kind != QLatin1String("folder");
        if (hadFile)
            QCOMPARE(ReadRaw(), old);
        // No temporary file is left behind.
        QCOMPARE(QDir(m_dir).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden).size(), hadFile ? 1 : 0);
    }

    // The store fails and config.txt has become read-only meanwhile: the
    // password is nowhere, and the caller is told so.
    void passwordKeptNowhere()
    {
        const QString path = m_dir + QStringLiteral("/config.txt");
        TFakeStore store;
        store.Broken = TStoreResult::Failed;
        // OnWrite fires while WriteSettings is waiting on the failing store, so config.txt turns
        // read-only after the store has already been asked. The reason must name both failures.
        store.OnWrite = [&] { QFile::setPermissions(path, QFileDevice::ReadOwner); };
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("jean");
        settings.WebPassword = QStringLiteral("neuf");
        QString why;
        QVERIFY(!WriteSettings(settings, m_dir, store, &why));
        QCOMPARE(why, QStringLiteral("le mot de passe n'a été gardé ni dans le coffre (coffre des mots de passe "
                                     "indisponible) ni dans le fichier (le fichier est en lecture seule)"));
    }

    // A writable config.txt in a folder where no temporary file can be made
    // (an installed program's folder) is written in place.
    void writableFileInReadOnlyFolder()
    {
        ORVANDEL_NEEDS_SECOND_USER();
        const QString path = m_dir + QStringLiteral("/config.txt");
        WriteRaw(kHeader + "LOG ancien\r\n");
        GiveToUnprivileged(path);
        GiveToUnprivileged(m_dir);
        // Nobody may create entries in the folder, but config.txt itself still belongs to the
        // unprivileged user and stays writable.
        const QFileDevice::Permissions readOnlyFolder =
            QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(m_dir, readOnlyFolder));
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("jean");
        settings.DefaultCom = QStringLiteral("COM4");
        const bool written = RunUnprivileged([&] {
            TFakeStore store;
            return WriteSettings(settings, m_dir, store);
        });
        // Write access is restored before the checks, so a failing QVERIFY does not leave the
        // folder locked.
        QFile::setPermissions(m_dir, readOnlyFolder | QFileDevice::WriteOwner);
        QVERIFY(written);
        QVERIFY(ReadRaw().contains("\r\nDEFAULTCOM COM4\r\n"));
        // Only config.txt may remain: no temporary file was made or left.
        QCOMPARE(QDir(m_dir).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"config.txt"});
    }

    void checkValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("check");
        // The check value is eight uppercase hexadecimal digits, and empty text gives all zeros.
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
        // Codes 1 to 255 cover every 8-bit character except NUL.
        for (int code = 1; code < 256; ++code)
            all += QChar(code);
        QString back;
        QVERIFY(UnscramblePassword(ScramblePassword(all), back));
        QCOMPARE(back, all);
        // The fixed legacy value is the scrambled text followed by its check value.
        if (kDefaultKeyBuilt)
            QCOMPARE(ScramblePassword(QStringLiteral("secret"))
                         + CheckValue(ScramblePassword(QStringLiteral("secret"))),
                     QString::fromLatin1(kLegacySecret));
    }
};

ORVANDEL_TEST_MAIN(TestSettings)

} // namespace
} // namespace tst_settings

#include "tst_settings.moc"

#include "settings.h"
#include "system_credential_store.h"
#include "test_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#endif

namespace tst_credential_store {
namespace {

// On Linux the cases run against the private keyring of
// scripts/with-keyring.sh, on Windows against the user's own Credential
// Manager (each case removes the entries it made).
namespace {

const char *Name(TStoreResult result)
{
    switch (result) {
    case TStoreResult::Ok: return "Ok";
    case TStoreResult::NotFound: return "NotFound";
    case TStoreResult::Failed: return "Failed";
    case TStoreResult::TimedOut: return "TimedOut";
    }
    return "?";
}

// What the store holds for `account`: "Ok:<password>", or the result's name.
QString Stored(TCredentialStore &store, const QString &account)
{
    QString password;
    const TStoreResult result = store.ReadPassword(account, password);
    return result == TStoreResult::Ok ? QStringLiteral("Ok:") + password : QString::fromLatin1(Name(result));
}

QString UniqueAccount()
{
    return QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Removes the accounts' entries when a case ends, failed or not, so none is
// left behind in a store that outlives the test.
class TEntriesRemoved
{
public:
    explicit TEntriesRemoved(QStringList accounts) : m_accounts(std::move(accounts)) {}
    ~TEntriesRemoved()
    {
        for (const QString &account : m_accounts)
            DefaultCredentialStore().DeletePassword(account);
    }
    TEntriesRemoved(const TEntriesRemoved &) = delete;
    TEntriesRemoved &operator=(const TEntriesRemoved &) = delete;

private:
    QStringList m_accounts;
};

#ifndef Q_OS_WIN
// The test program doubles as a probe: started with "--probe", it runs a
// few store calls against whatever D-Bus session its environment names and
// prints what they returned, so that a dead or hung Secret Service can be
// tried without disturbing the real one this process talks to.
int RunProbe(int argc, char *argv[])
{
    TSystemCredentialStore store(QStringLiteral("Orvandel"), 1000);
    QString password;
    // Before any QCoreApplication exists a call cannot run: it fails at once.
    const TStoreResult early = store.ReadPassword(QStringLiteral("probe"), password);
    QCoreApplication app(argc, argv);
    const QString dir = app.arguments().value(2);
    const TStoreResult write = store.WritePassword(QStringLiteral("probe"), QStringLiteral("pw"));
    const TStoreResult read = store.ReadPassword(QStringLiteral("probe"), password);
    // The settings still go through; the password stays in the file.
    TConfigFile settings;
    settings.WebLogin = QStringLiteral("probe");
    settings.WebPassword = QStringLiteral("pw");
    const bool written = WriteSettings(settings, dir, store);
    TConfigFile back;
    ReadSettings(back, dir, store);
    std::printf("early=%s write=%s read=%s settings=%d login=%s password=%s\n", Name(early), Name(write), Name(read),
                int(written), qPrintable(back.WebLogin), qPrintable(back.WebPassword));
    std::fflush(stdout);
    return 0;
}

// A Unix socket that listens but never accepts: a D-Bus peer connecting to
// it waits for the handshake forever.
class TSilentSocket
{
public:
    bool Listen(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        return ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(m_fd, 8) == 0;
    }
    ~TSilentSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
};
#endif

} // namespace

class TestCredentialStore : public QObject
{
    Q_OBJECT
private slots:
#ifndef Q_OS_WIN
    void initTestCase()
    {
        if (qEnvironmentVariable("ORVANDEL_IN_KEYRING") != QLatin1String("1"))
            QSKIP("needs the private keyring of scripts/with-keyring.sh");
    }
#endif

    void storeReadDelete()
    {
        TCredentialStore &store = DefaultCredentialStore();
        const QString account = UniqueAccount();
        const QString other = UniqueAccount();
        const QString password = QStringLiteral("Été € 漢字 \"'; 1");
        QString read;
        QCOMPARE(store.ReadPassword(account, read), TStoreResult::NotFound);
        QCOMPARE(store.WritePassword(account, password), TStoreResult::Ok);
        QCOMPARE(store.WritePassword(other, QStringLiteral("autre")), TStoreResult::Ok);
        QCOMPARE(store.ReadPassword(account, read), TStoreResult::Ok);
        QCOMPARE(read, password);
        QCOMPARE(store.WritePassword(account, QStringLiteral("second")), TStoreResult::Ok);
        QCOMPARE(store.ReadPassword(account, read), TStoreResult::Ok);
        QCOMPARE(read, QStringLiteral("second"));
        QCOMPARE(store.DeletePassword(account), TStoreResult::Ok);
        QCOMPARE(store.ReadPassword(account, read), TStoreResult::NotFound);
        QVERIFY(read.isEmpty());
        QCOMPARE(store.ReadPassword(other, read), TStoreResult::Ok);
        QCOMPARE(read, QStringLiteral("autre"));
        QCOMPARE(store.DeletePassword(other), TStoreResult::Ok);
    }

    // Logins and passwords come back exactly as written, whatever their
    // characters; an empty password is an entry of its own, not a missing one.
    void entryKeepsItsText_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("accented login") << QStringLiteral("Élodie-Brûlé-") << QStringLiteral("mot de passe");
        QTest::newRow("login beyond Latin-1") << QStringLiteral("Łukasz-漢字-😀-") << QStringLiteral("Été € 😀 漢字");
        QTest::newRow("empty password") << QStringLiteral("vide-") << QString();
    }
    void entryKeepsItsText()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        TCredentialStore &store = DefaultCredentialStore();
        const QString account = login + UniqueAccount();
        const TEntriesRemoved removed({account});
        QCOMPARE(store.WritePassword(account, password), TStoreResult::Ok);
        QCOMPARE(Stored(store, account), QStringLiteral("Ok:") + password);
        QCOMPARE(store.DeletePassword(account), TStoreResult::Ok);
        QCOMPARE(Stored(store, account), QStringLiteral("NotFound"));
    }

    // Windows files logins that differ only in case under one entry; the
    // Secret Service keeps them apart. Either way a login never gets the
    // other spelling's password, and never removes its entry.
    void loginsDifferingInCase()
    {
        TCredentialStore &store = DefaultCredentialStore();
        const QString lower = UniqueAccount();
        const QString upper = lower.toUpper();
        const TEntriesRemoved removed({lower, upper});
        QCOMPARE(store.WritePassword(upper, QStringLiteral("upper")), TStoreResult::Ok);
        QCOMPARE(store.WritePassword(lower, QStringLiteral("lower")), TStoreResult::Ok);
        QCOMPARE(Stored(store, lower), QStringLiteral("Ok:lower"));
#ifdef Q_OS_WIN
        QCOMPARE(Stored(store, upper), QStringLiteral("NotFound"));
        QCOMPARE(store.DeletePassword(upper), TStoreResult::NotFound);
#else
        QCOMPARE(Stored(store, upper), QStringLiteral("Ok:upper"));
        QCOMPARE(store.DeletePassword(upper), TStoreResult::Ok);
#endif
        QCOMPARE(Stored(store, lower), QStringLiteral("Ok:lower"));
    }

    // A call given up at its time limit still completes on its own, and a
    // late answer never lands in the caller's variable.
    void givenUpCallsFinishAlone()
    {
        TSystemCredentialStore impatient(QStringLiteral("Orvandel"), 0);
        TCredentialStore &store = DefaultCredentialStore();
        const QString account = UniqueAccount();
        const TEntriesRemoved removed({account});
        const QList<TStoreResult> answered{TStoreResult::Ok, TStoreResult::TimedOut};

        QVERIFY(answered.contains(impatient.WritePassword(account, QStringLiteral("tard"))));
        QTRY_COMPARE(Stored(store, account), QStringLiteral("Ok:tard"));

        QString late;
        const TStoreResult read = impatient.ReadPassword(account, late);
        QVERIFY(answered.contains(read));
        QTest::qWait(500);
        QCOMPARE(late, read == TStoreResult::Ok ? QStringLiteral("tard") : QString());

        QVERIFY(answered.contains(impatient.DeletePassword(account)));
        QTRY_COMPARE(Stored(store, account), QStringLiteral("NotFound"));
    }

    // The settings file keeps the login, the keyring the password; an empty
    // password removes the entry. A login with blanks after it is filed as
    // the file gives it back.
    void settingsThroughKeyring_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("plain") << QString();
        QTest::newRow("trailing blanks") << QStringLiteral("  ");
    }
    void settingsThroughKeyring()
    {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TConfigFile settings;
        settings.WebLogin = UniqueAccount() + suffix;
        settings.WebPassword = QStringLiteral("mot de passe");
        QVERIFY(WriteSettings(settings, dir.path(), DefaultCredentialStore()));
        TConfigFile back;
        ReadSettings(back, dir.path(), DefaultCredentialStore());
        QCOMPARE(back.WebPassword, settings.WebPassword);

        settings.WebPassword.clear();
        QVERIFY(WriteSettings(settings, dir.path(), DefaultCredentialStore()));
        QString read;
        QCOMPARE(DefaultCredentialStore().ReadPassword(back.WebLogin, read), TStoreResult::NotFound);
        ReadSettings(back, dir.path(), DefaultCredentialStore());
        QVERIFY(back.WebPassword.isEmpty());
        QCOMPARE(back.WebLogin + suffix, settings.WebLogin);
    }

    // A new login takes the password over and the old login's entry goes,
    // also when only the case changed, which Windows files under one entry.
    void settingsLoginChanged_data()
    {
        QTest::addColumn<bool>("caseOnly");
        QTest::newRow("other login") << false;
        QTest::newRow("case only") << true;
    }
    void settingsLoginChanged()
    {
        QFETCH(bool, caseOnly);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString first = UniqueAccount();
        const QString second = caseOnly ? first.toUpper() : UniqueAccount();
        const TEntriesRemoved removed({first, second});
        TConfigFile settings;
        settings.WebLogin = first;
        settings.WebPassword = QStringLiteral("mot de passe");
        QVERIFY(WriteSettings(settings, dir.path(), DefaultCredentialStore()));
        settings.WebLogin = second;
        QVERIFY(WriteSettings(settings, dir.path(), DefaultCredentialStore()));

        TConfigFile back;
        ReadSettings(back, dir.path(), DefaultCredentialStore());
        QCOMPARE(back.WebLogin, second);
        QCOMPARE(back.WebPassword, settings.WebPassword);
        QCOMPARE(Stored(DefaultCredentialStore(), first), QStringLiteral("NotFound"));
    }

#ifndef Q_OS_WIN
    // A session bus that is gone, one that accepts the connection and never
    // answers, or a keyring that is locked with no way to prompt: every call
    // returns (a hung one at its time-out), the settings are still written
    // and read, and the password is kept in the file instead.
    void unusableService_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QStringList>("writeResults"); // any of these
        QTest::addColumn<QStringList>("readResults");
        QTest::newRow("no bus") << QStringLiteral("none") << QStringList{"Failed"} << QStringList{"Failed"};
        QTest::newRow("hung bus") << QStringLiteral("hung") << QStringList{"TimedOut"} << QStringList{"TimedOut"};
        // Without a display the unlock prompt cannot open; with one it would
        // wait, and the call times out instead.
        QTest::newRow("locked keyring") << QStringLiteral("locked") << QStringList{"Failed", "TimedOut"}
                                        << QStringList{"NotFound", "Failed", "TimedOut"};
    }
    void unusableService()
    {
        QFETCH(QString, service);
        QFETCH(QStringList, writeResults);
        QFETCH(QStringList, readResults);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString socket = dir.filePath(QStringLiteral("bus"));
        TSilentSocket silent;
        if (service == QLatin1String("hung"))
            QVERIFY(silent.Listen(socket));

        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QString program = QCoreApplication::applicationFilePath();
        QStringList arguments{QStringLiteral("--probe"), dir.path()};
        if (service == QLatin1String("locked")) {
            // A fresh session whose keyring daemon was started, not unlocked.
            const QString home = dir.filePath(QStringLiteral("home"));
            QVERIFY(QDir().mkpath(home + QStringLiteral("/run")));
            QVERIFY(QFile::setPermissions(home + QStringLiteral("/run"),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            arguments = QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("gnome-keyring-daemon --start --components=secrets "
                                                   ">/dev/null 2>&1; exec \"$0\" \"$@\""),
                                    program}
                        + arguments;
            program = QStringLiteral("dbus-run-session");
        } else {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + socket);
        }
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(program, arguments);
        QVERIFY(probe.waitForStarted(60000));
        QVERIFY2(probe.waitForFinished(180000), "the store calls did not return");
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);

        QHash<QString, QString> result;
        const QString line = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        for (const QString &pair : line.split(QLatin1Char(' ')))
            result.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        QCOMPARE(result.value(QStringLiteral("early")), QStringLiteral("Failed"));
        QVERIFY2(writeResults.contains(result.value(QStringLiteral("write"))), qPrintable(line));
        QVERIFY2(readResults.contains(result.value(QStringLiteral("read"))), qPrintable(line));
        QCOMPARE(result.value(QStringLiteral("settings")), QStringLiteral("1"));
        QCOMPARE(result.value(QStringLiteral("login")), QStringLiteral("probe"));
        QCOMPARE(result.value(QStringLiteral("password")), QStringLiteral("pw"));
    }
#endif
};

ORVANDEL_TEST_MAIN(TestCredentialStore)
#ifndef Q_OS_WIN
[[maybe_unused]] static const bool ProbeRegistered = RegisterTestCommand("--probe", RunProbe);
#endif

} // namespace
} // namespace tst_credential_store

#include "tst_credential_store.moc"

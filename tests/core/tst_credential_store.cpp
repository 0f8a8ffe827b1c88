#include "credential_store.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// The test program doubles as a probe: started with "--probe", it runs a
// few store calls against whatever D-Bus session its environment names and
// prints what they returned, so that a dead or hung Secret Service can be
// tried without disturbing the real one this process talks to.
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

int RunProbe(int argc, char *argv[])
{
    TKeychainStore store(QStringLiteral("Orvandel"), 1000);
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

QString UniqueAccount()
{
    return QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

Q_DECLARE_METATYPE(TStoreResult)

class TestCredentialStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("ORVANDEL_IN_KEYRING") != QLatin1String("1"))
            QSKIP("needs the private keyring of scripts/with-keyring.sh");
    }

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
        QVERIFY(WriteSettings(settings, dir.path()));
        TConfigFile back;
        ReadSettings(back, dir.path());
        QCOMPARE(back.WebPassword, settings.WebPassword);

        settings.WebPassword.clear();
        QVERIFY(WriteSettings(settings, dir.path()));
        QString read;
        QCOMPARE(DefaultCredentialStore().ReadPassword(back.WebLogin, read), TStoreResult::NotFound);
        ReadSettings(back, dir.path());
        QVERIFY(back.WebPassword.isEmpty());
        QCOMPARE(back.WebLogin + suffix, settings.WebLogin);
    }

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
};

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], "--probe") == 0)
        return RunProbe(argc, argv);
    QCoreApplication app(argc, argv);
    TestCredentialStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_credential_store.moc"

#include "credential_store.h"
#include "settings.h"

#include <QCoreApplication>
#include <QFile>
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
    case TStoreResult::Ok:
        return "Ok";
    case TStoreResult::NotFound:
        return "NotFound";
    case TStoreResult::Failed:
        return "Failed";
    case TStoreResult::TimedOut:
        return "TimedOut";
    }
    return "?";
}

int RunProbe(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = app.arguments().value(2);
    TKeychainStore store(QStringLiteral("Orvandel"), 1000);
    QString password;
    const TStoreResult write = store.WritePassword(QStringLiteral("probe"), QStringLiteral("pw"));
    const TStoreResult read = store.ReadPassword(QStringLiteral("probe"), password);
    // The settings still go through, without the password.
    TConfigFile settings;
    settings.WebLogin = QStringLiteral("probe");
    settings.WebPassword = QStringLiteral("pw");
    const bool written = WriteSettings(settings, dir, store);
    TConfigFile back;
    ReadSettings(back, dir, store);
    std::printf("write=%s read=%s settings=%d login=%s password=%s\n", Name(write), Name(read), int(written),
                qPrintable(back.WebLogin), qPrintable(back.WebPassword));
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
    // password removes the entry.
    void settingsThroughKeyring()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TConfigFile settings;
        settings.WebLogin = UniqueAccount();
        settings.WebPassword = QStringLiteral("mot de passe");
        QVERIFY(WriteSettings(settings, dir.path()));
        TConfigFile back;
        ReadSettings(back, dir.path());
        QCOMPARE(back.WebPassword, settings.WebPassword);

        settings.WebPassword.clear();
        QVERIFY(WriteSettings(settings, dir.path()));
        QString read;
        QCOMPARE(DefaultCredentialStore().ReadPassword(settings.WebLogin, read), TStoreResult::NotFound);
        ReadSettings(back, dir.path());
        QVERIFY(back.WebPassword.isEmpty());
        QCOMPARE(back.WebLogin, settings.WebLogin);
    }

    // A session bus that is gone, or one that accepts the connection and
    // never answers: every call returns (the latter at its time-out), the
    // settings are still written and read, and the password is not kept.
    void deadOrHungService_data()
    {
        QTest::addColumn<bool>("hung");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no bus") << false
                                << QStringLiteral("write=Failed read=Failed settings=1 login=probe password=\n");
        QTest::newRow("hung bus") << true
                                  << QStringLiteral("write=TimedOut read=TimedOut settings=1 login=probe password=\n");
    }
    void deadOrHungService()
    {
        QFETCH(bool, hung);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Listening but never accepting: the peer's handshake waits forever.
        TSilentSocket silent;
        const QString socket = dir.filePath(QStringLiteral("bus"));
        if (hung)
            QVERIFY(silent.Listen(socket));

        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + socket);
        // The probe leaves its hung job behind on purpose when it exits.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), dir.path()});
        QVERIFY(probe.waitForStarted(60000));
        QVERIFY2(probe.waitForFinished(180000), "the store calls did not return");
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()), expected);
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

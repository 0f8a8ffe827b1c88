// Files the tool replaces survive a crash in the middle of a save: a child
// saves in a loop, alternating two contents, and is killed with SIGKILL at
// random moments; after each kill the file holds the whole old content or
// the whole new one, never a cut or empty one.

#include "config_document.h"
#include "memory_store.h"
#include "settings.h"
#include "test_files.h"
#include "test_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace tst_crash_safety {
namespace {

namespace {

// A configuration far from the default one, so that the two files differ
// in length and all along.
TXMLConfigType OtherDocument()
{
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetLogin(QStringLiteral("organisateur-été-%1").arg(QString(200, QLatin1Char('x'))));
    root.Config_Vorlenta().SetServer_Address(QStringLiteral("192.168.100.200"));
    root.Config_Vorlenta().SetServer_Port(65000);
    root.Config_Wifi().WLAN_Setting().SetSSID(QStringLiteral("salle-des-fêtes"));
    root.Config_Wifi().Security().WPA_Menu().SetPassphrase(QString(63, QLatin1Char('p')));
    return root;
}

TConfigFile OtherSettings()
{
    TConfigFile settings;
    settings.Language = QStringLiteral("Français");
    settings.Skin = QString(120, QLatin1Char('s'));
    settings.WebLogin = QStringLiteral("jean");
    settings.WebPassword = QStringLiteral("secret");
    settings.KeepPassword = true;
    settings.DefaultCom = QStringLiteral("/dev/ttyUSB0");
    settings.AutoPort = true;
    return settings;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedSaves_data()
    {
        QTest::addColumn<bool>("settingsFile");
        QTest::newRow("configuration document") << false;
        QTest::newRow("config.txt") << true;
    }
    void killedSaves()
    {
        QFETCH(bool, settingsFile);

        // In memory where the system offers it: a kill is a kill there too,
        // and the rounds do not wait for the disk.
        QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                              ? QStringLiteral("/dev/shm/orvandel-crash-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/orvandel-crash-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString name = settingsFile ? QStringLiteral("config.txt") : QStringLiteral("douchette.xml");
        const QString path = dir.filePath(name);
        TMemoryStore store;
        const TXMLConfigType documents[2] = {NewDefaultConfigDocument(), OtherDocument()};
        const TConfigFile records[2] = {TConfigFile{}, OtherSettings()};
        const std::function<bool(int)> save = [&](int which) {
            return settingsFile ? WriteSettings(records[which], dir.path() + QLatin1Char('/'), store)
                                : SaveConfigDocument(documents[which], path);
        };

        // The two contents as a save leaves them, and how long a save takes.
        QByteArray contents[2];
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 20; ++i) {
            QVERIFY(save(i % 2));
            contents[i % 2] = ReadFileBytes(path, QByteArray("<missing>"));
        }
        const qint64 saveNs = std::max<qint64>(clock.nsecsElapsed() / 20, 1000);
        QVERIFY(contents[0] != contents[1]);
        QVERIFY(!contents[0].isEmpty() && !contents[1].isEmpty());

        int strays = 0;
        int cut = 0;
        QRandomGenerator random(12345);
        for (int kill = 0; kill < 300; ++kill) {
            int ready[2];
            QVERIFY(::pipe(ready) == 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(ready[0]);
                for (int i = 0;; ++i) {
                    if (!save(i % 2))
                        ::_exit(1);
                    if (i == 0 && ::write(ready[1], "x", 1) != 1)
                        ::_exit(1);
                }
            }
            ::close(ready[1]);
            char byte = 0;
            const bool started = ::read(ready[0], &byte, 1) == 1;
            ::close(ready[0]);
            // Anywhere within the next two saves.
            const qint64 delayNs = qint64(random.bounded(quint32(2 * saveNs)));
            const timespec delay{time_t(delayNs / 1000000000), long(delayNs % 1000000000)};
            nanosleep(&delay, nullptr);
            ::kill(child, SIGKILL);
            int status = 0;
            QVERIFY(::waitpid(child, &status, 0) == child);
            QVERIFY2(started, "the child's first save failed");
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the child stopped saving by itself");

            const QByteArray now = ReadFileBytes(path, QByteArray("<missing>"));
            if (now != contents[0] && now != contents[1])
                ++cut;
            // A temporary file the kill left beside it: counted and cleared,
            // so that every round starts alike.
            for (const QString &entry : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
                if (entry != name) {
                    ++strays;
                    QFile::remove(dir.filePath(entry));
                }
            }
        }
        QCOMPARE(cut, 0);
        // Not a fault: the next save of the same file does not reuse it, and
        // nothing reads it. Shown for the record.
        qInfo("%d of 300 kills left a temporary file beside %s", strays, qPrintable(name));
    }
};

ORVANDEL_TEST_MAIN(TestCrashSafety)

} // namespace
} // namespace tst_crash_safety

#include "tst_crash_safety.moc"

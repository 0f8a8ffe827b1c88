/*
 * Exercises ReadWholeFile and ReplaceFile against real files in a private temporary folder. Every
 * refusal is checked for its exact French reason and for leaving the target as it was.
 * ReadWholeFile is also checked to empty its output buffer on failure. Cases that hinge on
 * permissions are guarded by ORVANDEL_NEEDS_SECOND_USER, hand files over with GiveToUnprivileged
 * and run their check as that user through RunUnprivileged. The helpers Contents, Write and Fifo
 * build and inspect fixtures with plain QFile and POSIX calls, independent of the code under test.
 */
#include "file_access.h"
#include "test_registry.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>

namespace tst_file_access {
namespace {

class TestFileAccess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    static QByteArray Contents(const QString &path)
    {
        QFile file(path);
        // A marker no fixture writes, so a failed read shows up as a mismatch instead of passing
        // as empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    static bool Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A short write counts as failure, so a fixture is never silently truncated.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QString Fifo(const QString &name)
    {
        const QString path = m_root.filePath(name);
        // Empty when mkfifo fails, for example when the name already exists; callers check for an
        // empty path before use.
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }

private slots:
    void initTestCase()
    {
        // Every later slot builds inside this folder, so nothing can run if it was not made.
        QVERIFY(m_root.isValid());
        // Lets "nobody" reach the folders made below when the tests run as root.
        QVERIFY(QFile::setPermissions(m_root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                         | QFileDevice::ExeOther));
    }

    // What is not a small regular file is refused before it is opened, so a
    // FIFO or a device cannot block the caller; reasons are French.
    void readRefuses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("missing.xml") << QStringLiteral("le fichier n'existe pas");
        QTest::newRow("folder") << QStringLiteral(".") << QStringLiteral("c'est un dossier, pas un fichier");
        // "<fifo>" and "<big>" are placeholders that readRefuses resolves, since those fixtures
        // must be made at run time.
        QTest::newRow("fifo") << QStringLiteral("<fifo>") << QStringLiteral("ce n'est pas un fichier ordinaire");
        QTest::newRow("device") << QStringLiteral("/dev/null") << QStringLiteral("ce n'est pas un fichier ordinaire");
        // 17 bytes against a limit of 16: one over is refused, while readWhole shows that exactly
        // 16 passes.
        QTest::newRow("too big") << QStringLiteral("<big>")
                                 << QStringLiteral("le fichier est trop gros (plus de 16 octets)");
    }
    void readRefuses()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        if (path == QLatin1String("<fifo>"))
            path = Fifo(QStringLiteral("read.fifo"));
        else if (path == QLatin1String("<big>")) {
            path = m_root.filePath(QStringLiteral("big.bin"));
            QVERIFY(Write(path, QByteArray(17, 'x')));
        } else if (!path.startsWith(QLatin1Char('/')))
            path = m_root.filePath(path);
        QVERIFY(!path.isEmpty());
        // Pre-filled so the last check proves that a refusal empties the output instead of leaving
        // old bytes.
        QByteArray bytes = "stale";
        QString why;
        QVERIFY(!ReadWholeFile(path, 16, bytes, why));
        QCOMPARE(why, reason);
        QVERIFY(bytes.isEmpty());
    }

    void readWhole()
    {
        const QString path = m_root.filePath(QStringLiteral("exact.bin"));
        QVERIFY(Write(path, QByteArray(16, 'y')));
        QByteArray bytes;
        QString why;
        // The limit is inclusive: 16 bytes with a limit of 16 are read whole.
        QVERIFY(ReadWholeFile(path, 16, bytes, why));
        QCOMPARE(bytes, QByteArray(16, 'y'));
    }

    // The system's own files claim no size (0 for /proc's): they are read
    // whole past what was measured, and still held to the limit.
    void readPastMeasuredSize()
    {
        const QString path = QStringLiteral("/proc/version");
        // Skipped where /proc is missing or the file reports a real size, since reading past a
        // measured size would then go untested.
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() != 0)
            QSKIP("no file of the system that claims no size");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = file.readAll();
        // Makes sure the content itself, not only the claimed size of 0, is above the limit of 10
        // used below.
        QVERIFY(expected.size() > 10);
        QByteArray bytes;
        QString why;
        QVERIFY2(ReadWholeFile(path, 4096, bytes, why), qPrintable(why));
        QCOMPARE(bytes, expected);
        // bytes still holds the previous successful read here, so the next check shows a size
        // refusal empties it too.
        QVERIFY(!ReadWholeFile(path, 10, bytes, why));
        QCOMPARE(why, QStringLiteral("le fichier est trop gros (plus de 10 octets)"));
        QVERIFY(bytes.isEmpty());
    }

    void readUnreadableGivesSystemReasonInFrench()
    {
        ORVANDEL_NEEDS_SECOND_USER();
        const QString path = m_root.filePath(QStringLiteral("secret.bin"));
        QVERIFY(Write(path, "x"));
        // Only the owner's write bit, so the missing read right is the one thing that can stop the
        // read.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        GiveToUnprivileged(path);
        // Repeated after the handover so the file is write-only for the unprivileged owner.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QVERIFY(RunUnprivileged([&] {
            QByteArray bytes;
            QString why;
            // This reason is the system's French text for a denied access, not one of
            // ReadWholeFile's own reasons.
            return !ReadWholeFile(path, 16, bytes, why) && why == QStringLiteral("Permission non accordée");
        }));
    }

    void replaceNewAndExisting()
    {
        const QString path = m_root.filePath(QStringLiteral("out.xml"));
        QString why;
        QVERIFY2(ReplaceFile(path, "first", why), qPrintable(why));
        QCOMPARE(Contents(path), QByteArray("first"));
        // A longer text after a shorter one, then an empty one: each replacement must leave only
        // the new bytes, never a tail of the old.
        QVERIFY2(ReplaceFile(path, "second, longer", why), qPrintable(why));
        QCOMPARE(Contents(path), QByteArray("second, longer"));
        QVERIFY2(ReplaceFile(path, QByteArray(), why), qPrintable(why));
        QCOMPARE(Contents(path), QByteArray());
    }

    // A FIFO, a device or a folder is never replaced by a regular file, and
    // a read-only file is refused even for root; each stays as it was.
    void replaceRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fifo") << QStringLiteral("fifo") << QStringLiteral("ce n'est pas un fichier ordinaire");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("c'est un dossier, pas un fichier");
        QTest::newRow("read-only") << QStringLiteral("read-only") << QStringLiteral("le fichier est en lecture seule");
    }
    void replaceRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString path;
        if (kind == QLatin1String("fifo")) {
            path = Fifo(QStringLiteral("out.fifo"));
        } else if (kind == QLatin1String("folder")) {
            path = m_root.filePath(QStringLiteral("folder.xml"));
            QVERIFY(QDir().mkpath(path));
        } else {
            path = m_root.filePath(QStringLiteral("kept.xml"));
            QVERIFY(Write(path, "kept"));
            // Read bits only; the row expects refusal even when the tests run as root.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        QVERIFY(!path.isEmpty());
        QString why;
        QVERIFY(!ReplaceFile(path, "new", why));
        QCOMPARE(why, reason);
        const QFileInfo after(path);
        if (kind == QLatin1String("fifo")) {
            struct stat st
            {};
            // stat checks the type, not just existence, so a FIFO swapped for a regular file would
            // fail here.
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            QVERIFY(S_ISFIFO(st.st_mode));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(after.isDir());
        } else {
            QCOMPARE(Contents(path), QByteArray("kept"));
        }
    }

    void replaceDeviceRefused()
    {
        QString why;
        // /dev/null exists outside the temporary folder, so it sits apart from the table, which
        // only builds fixtures inside it.
        QVERIFY(!ReplaceFile(QStringLiteral("/dev/null"), "x", why));
        QCOMPARE(why, QStringLiteral("ce n'est pas un fichier ordinaire"));
    }

    // A writable file in a folder where no temporary file can be made (a
    // shared or installed folder) is written in place.
    void replaceInReadOnlyFolder()
    {
        ORVANDEL_NEEDS_SECOND_USER();
        const QString folder = m_root.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/config.txt");
        QVERIFY(Write(path, "old"));
        GiveToUnprivileged(folder);
        GiveToUnprivileged(path);
        // Readable and searchable but not writable, even for the owner, so nothing new can be made
        // inside while config.txt itself stays writable.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther));
        QVERIFY(RunUnprivileged([&] {
            QString why;
            const bool inPlace = ReplaceFile(path, "new", why);
            // A new file cannot be made there at all.
            const bool noNewFile = !ReplaceFile(folder + QStringLiteral("/other.txt"), "x", why)
                                   && why == QStringLiteral("Permission non accordée");
            // The lambda fails if either the in-place write was refused or a new file could be
            // made.
            return inPlace && noNewFile;
        }));
        QCOMPARE(Contents(path), QByteArray("new"));
        // Listing hidden files too shows that the in-place write left no temporary file behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.txt")});
        // Gives the owner write access back so QTemporaryDir can remove the folder afterwards.
        QVERIFY(
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
};

ORVANDEL_TEST_MAIN(TestFileAccess)

} // namespace
} // namespace tst_file_access

#include "tst_file_access.moc"

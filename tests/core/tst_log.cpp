/*
 * Tests WriteLog and WriteLogAt, which add one dated line to a per-month file under AppDir()'s Log
 * folder when LogMode is on. TLogWhen::Always writes even when LogMode is off. LogFilePath maps a
 * moment to Log/<year>/<year>_<French month>.log, and ReadFileBytes reads files back for
 * byte-exact comparison. init gives each test function and data row its own AppDir, so folders one
 * case makes never reach another, and cleanup turns LogMode off again. The slots cover the off
 * state, Always lines, file names, exact bytes, month and year rollover, unwritable targets and
 * two concurrent writers.
 */
#include "appinfo.h"
#include "log.h"
#include "test_files.h"
#include "test_registry.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

namespace tst_log {
namespace {

namespace {

// Builds a local-time QDateTime so each test fixes the exact moment instead of reading the clock.
QDateTime Local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // French is the default for the whole run; lineBytes changes it per row and restores this
        // value.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QVERIFY(m_dir.isValid());
        // Lets "nobody" reach the folders made below when the tests run as root.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                        | QFileDevice::ExeOther));
    }
    void init()
    {
        // A fresh AppDir per test: each starts without a Log folder.
        const QString appDir =
            m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('_')
                           + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(appDir));
        // Paths are later formed as AppDir() + "Log/...", so AppDir() is expected to end with a
        // separator.
        SetAppDir(appDir);
        // On by default; tests of the off state switch it off themselves.
        LogMode = true;
    }
    void cleanup() { LogMode = false; }

    void offWritesNothing()
    {
        LogMode = false;
        WriteLog(QStringLiteral("rien"));
        // Not even the Log folder may exist, so nothing is created before the mode is checked.
        QVERIFY(!QFileInfo::exists(AppDir() + QStringLiteral("Log")));
    }

    // The start and closing lines are written with logging off, without
    // switching it on: lines that wait for the mode, from another thread
    // meanwhile, stay out.
    void alwaysLinesLeaveTheModeAlone()
    {
        LogMode = false;
        const QDateTime moment = Local(2015, 3, 3, 9, 5, 7);
        std::atomic<bool> stop{false};
        // The other thread keeps writing optional lines while Always lines are written; if Always
        // switched LogMode on even briefly, an "optionnelle" line could slip in.
        QThread *other = QThread::create([&] {
            while (!stop)
                WriteLogAt(moment, QStringLiteral("optionnelle"));
        });
        other->start();
        constexpr int kLines = 1000;
        // 1000 lines widen the window in which a passing change of the mode could be seen by the
        // other thread.
        for (int i = 0; i < kLines; ++i)
            WriteLogAt(moment, QStringLiteral("toujours"), TLogWhen::Always);
        stop = true;
        // A two-minute limit turns a hang into a failure instead of a blocked run.
        QVERIFY(other->wait(QDeadlineTimer(120000)));
        delete other;
        QVERIFY(!LogMode);
        // Both threads use the same moment, so any optional line would land in this very file and
        // break the exact count.
        QCOMPARE(ReadFileBytes(LogFilePath(moment)), QByteArray("03/03/2015 09:05:07 - toujours\r\n").repeated(kLines));

        // With the clock, likewise.
        const QDateTime before = QDateTime::currentDateTime();
        WriteLog(QStringLiteral("maintenant"), TLogWhen::Always);
        const QDateTime after = QDateTime::currentDateTime();
        // The month may change between before and after; reading both files, the same one twice if
        // it did not, finds the line wherever it landed.
        const QByteArray text = ReadFileBytes(LogFilePath(before)) + ReadFileBytes(LogFilePath(after));
        QVERIFY(text.endsWith(" - maintenant\r\n"));
        QVERIFY(!LogMode);
    }

    void fileNames_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("relative");
        // 31 January and 1 February sit on each side of a month boundary; file names use the
        // capitalised French month with its accents.
        QTest::newRow("janvier") << Local(2015, 1, 31, 12, 0, 0) << QStringLiteral("Log/2015/2015_Janvier.log");
        QTest::newRow("fevrier") << Local(2015, 2, 1, 12, 0, 0) << QStringLiteral("Log/2015/2015_Février.log");
        QTest::newRow("aout") << Local(2016, 8, 15, 12, 0, 0) << QStringLiteral("Log/2016/2016_Août.log");
        QTest::newRow("decembre") << Local(2016, 12, 31, 23, 59, 59) << QStringLiteral("Log/2016/2016_Décembre.log");
    }
    void fileNames()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, relative);
        QCOMPARE(LogFilePath(moment), AppDir() + relative);
    }

    // The exact bytes: French date and time whatever the locale, Windows-1252,
    // CR LF; the missing folders are made by the first line; a character the
    // code page lacks becomes '?'; a line break inside a message is written
    // unchanged.
    void lineBytes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("bytes");
        const QLocale french(QLocale::French, QLocale::France);
        QTest::newRow("plain") << french << Local(2015, 3, 3, 9, 5, 7) << QStringLiteral("Démarrage appli : Orvandel")
                               << QByteArray("03/03/2015 09:05:07 - D\xE9marrage appli : Orvandel\r\n");
        QTest::newRow("empty message") << french << Local(2015, 3, 3, 9, 5, 7) << QString()
                                       << QByteArray("03/03/2015 09:05:07 - \r\n");
        QTest::newRow("midnight") << french << Local(2015, 3, 3, 0, 0, 0) << QStringLiteral("x")
                                  << QByteArray("03/03/2015 - x\r\n");
        QTest::newRow("code page") << french << Local(2015, 3, 3, 0, 0, 1) << QStringLiteral("€ Œ 漢")
                                   << QByteArray("03/03/2015 00:00:01 - \x80 \x8C ?\r\n");
        QTest::newRow("line break") << french << Local(2015, 3, 3, 9, 5, 7) << QStringLiteral("a\r\nb")
                                    << QByteArray("03/03/2015 09:05:07 - a\r\nb\r\n");
        // Other locales still give day/month/year with a 24-hour clock: 16:13:26 stays 16, not 4
        // PM.
        QTest::newRow("C locale") << QLocale::c() << Local(2026, 12, 15, 4, 13, 26) << QStringLiteral("x")
                                  << QByteArray("15/12/2026 04:13:26 - x\r\n");
        QTest::newRow("english locale") << QLocale(QLocale::English, QLocale::UnitedStates)
                                        << Local(2026, 12, 15, 16, 13, 26) << QStringLiteral("x")
                                        << QByteArray("15/12/2026 16:13:26 - x\r\n");
    }
    void lineBytes()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, moment);
        QFETCH(QString, message);
        QFETCH(QByteArray, bytes);
        QLocale::setDefault(locale);
        WriteLogAt(moment, message);
        // Restored before the comparison, since a failing QCOMPARE returns at once and would leave
        // later rows in a foreign locale.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(ReadFileBytes(LogFilePath(moment)), bytes);
    }

    // Lines append; a new month gets a new file, a new year a new folder; a
    // deleted file is simply made again.
    void monthsAndYears()
    {
        const QDateTime march = Local(2015, 3, 31, 23, 59, 59);
        const QDateTime april = Local(2015, 4, 1, 8, 0, 0);
        const QDateTime nextYear = Local(2016, 1, 1, 8, 0, 0);
        WriteLogAt(march, QStringLiteral("un"));
        WriteLogAt(march, QStringLiteral("deux"));
        WriteLogAt(april, QStringLiteral("trois"));
        WriteLogAt(nextYear, QStringLiteral("quatre"));
        QCOMPARE(ReadFileBytes(LogFilePath(march)),
                 QByteArray("31/03/2015 23:59:59 - un\r\n31/03/2015 23:59:59 - deux\r\n"));
        QCOMPARE(ReadFileBytes(LogFilePath(april)), QByteArray("01/04/2015 08:00:00 - trois\r\n"));
        // 2016 gets its own folder beside 2015.
        QCOMPARE(ReadFileBytes(LogFilePath(nextYear)), QByteArray("01/01/2016 08:00:00 - quatre\r\n"));

        // Only the file goes, its folders stay; the next line makes it again holding just that
        // line.
        QVERIFY(QFile::remove(LogFilePath(april)));
        WriteLogAt(april, QStringLiteral("cinq"));
        QCOMPARE(ReadFileBytes(LogFilePath(april)), QByteArray("01/04/2015 08:00:00 - cinq\r\n"));
    }

    // WriteLog itself uses the clock: its line lands in the current month's file.
    void usesClock()
    {
        const QDateTime before = QDateTime::currentDateTime();
        WriteLog(QStringLiteral("maintenant"));
        const QDateTime after = QDateTime::currentDateTime();
        const QByteArray text = ReadFileBytes(LogFilePath(before)) + ReadFileBytes(LogFilePath(after));
        QVERIFY(text.endsWith(" - maintenant\r\n"));
    }

    // None of these may fail towards the caller; the line is lost.
    void unwritable_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("Log is a file") << QStringLiteral("Log");
        QTest::newRow("year is a file") << QStringLiteral("Log/2015");
        QTest::newRow("log file is a folder") << QStringLiteral("Log/2015/2015_Mars.log/");
        QTest::newRow("read-only file") << QStringLiteral("Log/2015/2015_Mars.log");
    }
    void unwritable()
    {
        QFETCH(QString, blocker);
        // Only the read-only case needs a second user; the other blockers stop any writer, root
        // included.
        if (QTest::currentDataTag() == QByteArrayLiteral("read-only file"))
            ORVANDEL_NEEDS_SECOND_USER();
        const QDateTime moment = Local(2015, 3, 3, 9, 5, 7);
        const QString blockerPath = AppDir() + blocker;
        QByteArray before;
        // A trailing slash marks a blocker that must be a folder, here the log file's own path.
        if (blocker.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(blockerPath));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(blockerPath).absolutePath()));
            QFile file(blockerPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Known content, checked afterwards to prove the logger neither overwrote nor appended
            // to a file blocker.
            before = "garde\r\n";
            file.write(before);
            file.close();
            if (QTest::currentDataTag() == QByteArrayLiteral("read-only file")) {
                GiveToUnprivileged(blockerPath);
                // Owner and others may read; nobody may write.
                QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther));
            }
        }
        // As a user whom the read-only file stops (root is not).
        QVERIFY(RunUnprivileged([&] {
            WriteLogAt(moment, QStringLiteral("perdue"));
            // WriteLogAt returns nothing; the check is that it comes back without failing towards
            // the caller.
            return true;
        }));
        if (!before.isEmpty())
            QCOMPARE(ReadFileBytes(blockerPath), before);
        QVERIFY(!ReadFileBytes(LogFilePath(moment)).contains("perdue"));
    }

    // Two threads writing at once: every line arrives whole.
    void concurrentWriters()
    {
        const QDateTime moment = Local(2015, 3, 3, 9, 5, 7);
        constexpr int kLines = 300;
        auto writer = [&](char tag) {
            // The inner lambda copies tag and moment, so the threads never read the writer
            // lambda's frame after it has returned.
            return QThread::create([=] {
                for (int i = 0; i < kLines; ++i)
                    WriteLogAt(moment, QString(40, QLatin1Char(tag)));
            });
        };
        QThread *a = writer('a');
        QThread *b = writer('b');
        a->start();
        b->start();
        QVERIFY(a->wait(QDeadlineTimer(120000)));
        QVERIFY(b->wait(QDeadlineTimer(120000)));
        delete a;
        delete b;

        const QList<QByteArray> lines = ReadFileBytes(LogFilePath(moment)).split('\n');
        // 600 lines, each ended by '\n', split into 601 pieces.
        QCOMPARE(lines.size(), 2 * kLines + 1); // the last line end leaves an empty tail
        int counts[2] = {0, 0};
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            // '\r' stays at each piece's end because the split is on '\n' only; a piece matches
            // only if it is exactly one writer's whole line.
            const bool isA = line == "03/03/2015 09:05:07 - " + QByteArray(40, 'a') + '\r';
            const bool isB = line == "03/03/2015 09:05:07 - " + QByteArray(40, 'b') + '\r';
            QVERIFY2(isA || isB, line.constData());
            ++counts[isA ? 0 : 1];
        }
        // Both counts must be 300: no line lost, torn or duplicated.
        QCOMPARE(counts[0], kLines);
        QCOMPARE(counts[1], kLines);
    }
};

ORVANDEL_TEST_MAIN(TestLog)

} // namespace
} // namespace tst_log

#include "tst_log.moc"

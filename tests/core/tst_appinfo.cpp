/*
 * Tests application info: mode words read from the arguments and the lines they write to the log,
 * version and date texts, the build date, and the folder chosen for config.txt and the Log folder.
 * The French locale is made the default once; tests that change it restore it before comparing or
 * through a scope guard. init resets the global LogMode and MiniMode and gives each data row its
 * own application folder, so log files and modes of one row do not reach the next. Folder tests
 * build a temporary tree and call InitAppDir, some of them as another user through
 * RunUnprivileged.
 */
#include "appinfo.h"
#include "log.h"
#include "test_registry.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace tst_appinfo {
namespace {

class TestAppInfo : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Reads the log file for the current moment; returns an empty string when it cannot be opened,
    // for instance when no log was written.
    QString LogText() const
    {
        QFile file(LogFilePath(QDateTime::currentDateTime()));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        // Sets the default locale that tests changing it put back, and the one under which the
        // French log lines are written.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QVERIFY(m_dir.isValid());
    }
    void init()
    {
        // These globals survive between rows and are set by ReadModeWords, so each row starts with
        // both off.
        LogMode = false;
        MiniMode = false;
        // The folder is named from a hash of the row's data tag, giving each row its own folder
        // and so its own log file.
        const QString appDir = m_dir.filePath(QString::number(qHash(QString::fromLatin1(QTest::currentDataTag()))));
        QVERIFY(QDir().mkpath(appDir));
        SetAppDir(appDir);
    }
    // LogMode is reset again after each test, so later tests and slots do not write to a log.
    void cleanup() { LogMode = false; }

    void modeWords_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("preprod");
        QTest::addColumn<bool>("log");
        QTest::addColumn<bool>("mini");
        QTest::addColumn<QStringList>("logged"); // lines present in the log
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("none") << QStringList() << false << false << false << QStringList() << QStringList();
        // Lines appear from the word "log" on, the argument as typed.
        QTest::newRow("x LOG mini") << QStringList{"x", "LOG", "mini"} << false << true << true
                                    << QStringList{" - Mode LOG activé\r\n", " - Mode mini activé\r\n"}
                                    << QStringList{"Mode x"};
        // "PreProd" switches the preprod mode alone and writes nothing, since no "log" word is
        // present.
        QTest::newRow("case ignored") << QStringList{"PreProd", "MINI"} << true << false << true << QStringList()
                                      << QStringList();
        // Only whole words count: "logs", "preprods" and " mini" switch nothing, but after "log"
        // each argument is logged as typed, the leading space of " mini" included.
        QTest::newRow("whole words only")
            << QStringList{"log", "logs", "preprods", " mini", "debug"} << false << true << false
            << QStringList{"Mode logs activé", "Mode  mini activé", "Mode debug activé"} << QStringList();
    }
    void modeWords()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, preprod);
        QFETCH(bool, log);
        QFETCH(bool, mini);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, absent);
        const TModeWords words = ReadModeWords(arguments);
        QCOMPARE(words.Preprod, preprod);
        QCOMPARE(words.Log, log);
        QCOMPARE(words.Mini, mini);
        QCOMPARE(bool(LogMode), log);
        QCOMPARE(bool(MiniMode), mini);
        // The log file is Windows-1252: compare through Latin-1, which
        // matches it for these accents.
        const QString text = LogText();
        for (const QString &line : logged)
            QVERIFY2(text.contains(line), qPrintable(line));
        for (const QString &line : absent)
            QVERIFY2(!text.contains(line), qPrintable(line));
        // Without the log word, no Log folder is created in the application folder.
        if (!log)
            QVERIFY(!QFileInfo::exists(AppDir() + QStringLiteral("Log")));
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("connection") << QStringLiteral("Ver ");
        QTest::newRow("start-up") << QStringLiteral(" Ver ");
        QTest::newRow("about") << QStringLiteral("Version ");
    }
    void versionText()
    {
        QFETCH(QString, prefix);
        // The project's version as CMake knows it, all four numbers.
        const QString version = QStringLiteral(ORVANDEL_PROJECT_VERSION_TEXT);
        // A four-number version has exactly three dots.
        QCOMPARE(version.count(QLatin1Char('.')), 3);
        // The prefix is used as given, leading space included.
        QCOMPARE(VersionText(prefix), prefix + version);
    }

    // The French form whatever the locale: C and English ones included.
    void dateTimeText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        const QLocale french(QLocale::French, QLocale::France);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QDate day(2015, 3, 3);
        QTest::newRow("french") << french << QDateTime(day, QTime(9, 5, 7)) << QStringLiteral("03/03/2015 09:05:07");
        // At exactly midnight only the date is written; one second later the time comes back.
        QTest::newRow("midnight") << french << QDateTime(day, QTime(0, 0)) << QStringLiteral("03/03/2015");
        QTest::newRow("one second past") << french << QDateTime(day, QTime(0, 0, 1))
                                         << QStringLiteral("03/03/2015 00:00:01");
        QTest::newRow("C") << QLocale::c() << QDateTime(QDate(2026, 12, 15), QTime(4, 13, 26))
                           << QStringLiteral("15/12/2026 04:13:26");
        QTest::newRow("C midnight") << QLocale::c() << QDateTime(QDate(2026, 12, 15), QTime(0, 0))
                                    << QStringLiteral("15/12/2026");
        QTest::newRow("english afternoon")
            << english << QDateTime(day, QTime(21, 5, 7)) << QStringLiteral("03/03/2015 21:05:07");
        QTest::newRow("french canada") << QLocale(QLocale::French, QLocale::Canada) << QDateTime(day, QTime(9, 5, 7))
                                       << QStringLiteral("03/03/2015 09:05:07");
        // Another script's digits would not do either.
        QTest::newRow("arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << QDateTime(day, QTime(9, 5, 7))
                                << QStringLiteral("03/03/2015 09:05:07");
    }
    void dateTimeText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        // The locale is restored before comparing, because a failing QCOMPARE returns from the
        // slot and would leave it changed for the other tests.
        QLocale::setDefault(locale);
        const QString result = FormatLocalDateTime(moment);
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(result, text);
    }

    // The title's build date, under a C locale as a bare process gets.
    void fileDate()
    {
        QLocale::setDefault(QLocale::c());
        // The guard puts the French locale back even when a QVERIFY below returns early.
        auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); });
        const QString path = m_dir.filePath(QStringLiteral("prog"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sets the modification time that FileDateText is expected to write out in the French
        // form.
        QVERIFY(file.setFileTime(QDateTime(QDate(2014, 12, 24), QTime(18, 30, 5)), QFileDevice::FileModificationTime));
        file.close();
        QString text;
        QVERIFY(FileDateText(path, text));
        QCOMPARE(text, QStringLiteral("24/12/2014 18:30:05"));

        // For a missing file, FileDateText returns false and clears the text it was given.
        QVERIFY(!FileDateText(m_dir.filePath(QStringLiteral("absent")), text));
        QVERIFY(text.isEmpty());

        // The running test program stands for the executable.
        QVERIFY(BuildDate(text));
        // The time part is optional because a modification time of exactly midnight is written as
        // a date alone.
        static const QRegularExpression form(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?$"));
        QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
    }

    // Where config.txt and the Log folder go: the program's folder when it
    // is a folder of its own it may write in, else the per-user folder.
    void filesFolder_data()
    {
        QTest::addColumn<bool>("installed");  // desktop entry in ../share/applications
        QTest::addColumn<bool>("writable");   // program folder, for the user running it
        QTest::addColumn<bool>("userFolder"); // a per-user location is known
        QTest::addColumn<bool>("perUser");
        QTest::newRow("folder of its own") << false << true << true << false;
        QTest::newRow("installed, writable") << true << true << true << true;
        QTest::newRow("folder not writable") << false << false << true << true;
        QTest::newRow("no per-user location") << true << false << false << false;
    }
    void filesFolder()
    {
        QFETCH(bool, installed);
        QFETCH(bool, writable);
        QFETCH(bool, userFolder);
        QFETCH(bool, perUser);
        if (!writable)
            ORVANDEL_NEEDS_SECOND_USER();
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Group and others may traverse the root, so the user in RunUnprivileged can reach usr/bin
        // and home without reading the root.
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ExeGroup | QFile::ExeOther));
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        const QString home = root.filePath(QStringLiteral("home"));
        const QString user = home + QStringLiteral("/.local/share/Orvandel");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(home));
        // A desktop entry in ../share/applications next to the bin folder is what marks the
        // program as installed.
        if (installed) {
            const QString applications = root.filePath(QStringLiteral("usr/share/applications"));
            QVERIFY(QDir().mkpath(applications));
            QFile entry(applications + QLatin1Char('/') + DesktopEntryName());
            QVERIFY(entry.open(QIODevice::WriteOnly));
        }
        // The home folder is given to the other user so the per-user folder can be created there.
        GiveToUnprivileged(home);
        if (writable)
            GiveToUnprivileged(bin);
        else
            QVERIFY(
                QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

        // The "no per-user location" row expects the program's folder even though it is installed
        // and not writable.
        const QString expected = (perUser ? user : bin) + QLatin1Char('/');
        // The lambda runs as another user and returns whether every condition held; InitAppDir
        // gets no per-user folder when userFolder is false.
        QVERIFY(RunUnprivileged([&] {
            InitAppDir(bin, userFolder ? user : QString());
            // The probe leaves nothing behind in the program's folder.
            return ProgramDir() == bin + QLatin1Char('/') && AppDir() == expected && QFileInfo(expected).isDir()
                   && QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
        }));
        // Write access for the owner is given back so the temporary tree can be removed.
        QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // config.txt beside an installed program is read until a rewrite put the
    // user's own copy in the per-user folder.
    void settingsReadFolder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        const QString user = root.filePath(QStringLiteral("user"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/share/applications"))));
        QFile entry(root.filePath(QStringLiteral("usr/share/applications/")) + DesktopEntryName());
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.close(); // Windows removes no open file

        InitAppDir(bin, user);
        // With no config.txt anywhere, settings are read from the program's folder.
        QCOMPARE(SettingsReadDir(), bin + QLatin1Char('/')); // nothing anywhere
        QFile shipped(bin + QStringLiteral("/config.txt"));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.close();
        QCOMPARE(SettingsReadDir(), bin + QLatin1Char('/'));
        QFile own(user + QStringLiteral("/config.txt"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        // Once the per-user copy exists it wins for reading, and the per-user folder is also where
        // files are written.
        QCOMPARE(SettingsReadDir(), user + QLatin1Char('/'));
        QCOMPARE(AppDir(), user + QLatin1Char('/'));

        // A program in a folder of its own reads and writes there, whatever
        // a per-user folder holds.
        QVERIFY(QDir(root.filePath(QStringLiteral("usr/share"))).removeRecursively());
        InitAppDir(bin, user);
        QCOMPARE(SettingsReadDir(), bin + QLatin1Char('/'));
        QCOMPARE(AppDir(), bin + QLatin1Char('/'));
    }

    // Windows: a program under Program Files is an installed one, even for
    // an administrator who may write there; a copy elsewhere keeps its
    // files beside it.
    void programFilesFolder_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("programFolder"); // below the root
        QTest::addColumn<bool>("perUser");
        QTest::newRow("Program Files") << "ProgramFiles"
                                       << "Program Files/Orvandel" << true;
        QTest::newRow("case ignored") << "ProgramFiles"
                                      << "PROGRAM FILES/Orvandel" << true;
        QTest::newRow("64-bit name") << "ProgramW6432"
                                     << "Program Files/Orvandel" << true;
        QTest::newRow("32-bit folder") << "ProgramFiles(x86)"
                                       << "Program Files/Orvandel" << true;
        QTest::newRow("a folder of its own") << "ProgramFiles"
                                             << "Outils/Orvandel" << false;
        // Only a whole folder name matches: "Program Files Old" is not the Program Files folder.
        QTest::newRow("name only begins alike") << "ProgramFiles"
                                                << "Program Files Old/Orvandel" << false;
    }
    void programFilesFolder()
    {
        QFETCH(QString, variable);
        QFETCH(QString, programFolder);
        QFETCH(bool, perUser);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bin = root.filePath(programFolder);
        const QString user = root.filePath(QStringLiteral("AppData/Roaming/Orvandel"));
        QVERIFY(QDir().mkpath(bin));
        const QByteArray name = variable.toLatin1();
        // The variable's value and whether it was set are saved, so the guard can restore it or
        // unset it.
        const QByteArray saved = qgetenv(name.constData());
        const bool had = qEnvironmentVariableIsSet(name.constData());
        const auto restore = qScopeGuard([&] {
            if (had)
                qputenv(name.constData(), saved);
            else
                qunsetenv(name.constData());
        });
        // Written the Windows way, with backslashes.
        qputenv(name.constData(), QDir::toNativeSeparators(root.filePath(QStringLiteral("Program Files")))
                                      .replace(QLatin1Char('/'), QLatin1Char('\\'))
                                      .toLocal8Bit());
        InitAppDir(bin, user);
        // Under any of the Program Files variables, the per-user folder is chosen; elsewhere the
        // program's own folder is.
        QCOMPARE(AppDir(), (perUser ? user : bin) + QLatin1Char('/'));
    }

    void appDirSeparator()
    {
        // SetAppDir adds one trailing slash, and none when the path already ends with one.
        SetAppDir(QStringLiteral("/tmp/orvandel"));
        QCOMPARE(AppDir(), QStringLiteral("/tmp/orvandel/"));
        SetAppDir(QStringLiteral("/tmp/orvandel/"));
        QCOMPARE(AppDir(), QStringLiteral("/tmp/orvandel/"));
    }
};

ORVANDEL_TEST_MAIN(TestAppInfo)

} // namespace
} // namespace tst_appinfo

#include "tst_appinfo.moc"

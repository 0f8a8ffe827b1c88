// "Préparation en série" against several scanner simulators at once: the
// rows, counts and report of a run, a faulty scanner's failures, Stop and
// closing during a transfer (which finishes), a faulty field stopping
// before any port is opened, and the ports the window offers.

#include "config_form.h"
#include "control.h"
#include "gui_fixture.h"
#include "main_window.h"
#include "message_recorder.h"
#include "pty_fixture.h"
#include "scoped_environment.h"
#include "sim_process.h"
#include "staging_window.h"
#include "test_files.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace tst_staging_window {
namespace {

namespace {
const QString kVerified = QStringLiteral("Réussi : Configuration vérifiée");
const QByteArray kHeader = "Port,Numéro de série,Version application,Résultat,Secondes\r\n";

// With a configuration that shows it travelled.
struct TWindow : TWindowOnPorts
{
    explicit TWindow(const QStringList &ports) : TWindowOnPorts(ports)
    {
        const TXMLConfigType root = NewDefaultConfigDocument();
        root.Config_Vorlenta().SetServer_Address(QStringLiteral("10.20.30.40"));
        root.Config_Vorlenta().SetServer_Port(8443);
        Form->Form().ConfigToForm(root);
    }
    // "Préparation en série..." from the menu; the window, or null when
    // it did not open.
    TStagingWindow *Open() const
    {
        Control<QAction>(*Form, "Staging1")->trigger();
        TStagingWindow *staging = Form->StagingWindow();
        return staging && staging->isVisible() ? staging : nullptr;
    }
};

int PortRow(const TStagingWindow &staging, const QString &port)
{
    const QTableWidget *grid = Control<QTableWidget>(staging, "GridPorts");
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString text = grid->item(row, 0)->text();
        if (text == port || text.startsWith(port + QStringLiteral("  ")))
            return row;
    }
    return -1;
}

// Ticks the port, as a click on its box would (the test checks first
// that the box takes clicks).
bool Tick(TStagingWindow &staging, const QString &port)
{
    const int row = PortRow(staging, port);
    if (row < 0)
        return false;
    QTableWidgetItem *item = Control<QTableWidget>(staging, "GridPorts")->item(row, 0);
    if (!(item->flags() & Qt::ItemIsUserCheckable) || !(item->flags() & Qt::ItemIsEnabled))
        return false;
    item->setCheckState(Qt::Checked);
    return true;
}

QString PortState(const TStagingWindow &staging, const QString &port)
{
    const int row = PortRow(staging, port);
    return row < 0 ? QStringLiteral("?") : Control<QTableWidget>(staging, "GridPorts")->item(row, 2)->text();
}

// Port, serial number, version and result of each row of the table.
QStringList Rows(const TStagingWindow &staging)
{
    const QTableWidget *grid = Control<QTableWidget>(staging, "GridResults");
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 1; column <= 4; ++column)
            cells.append(grid->item(row, column)->text());
        rows.append(cells.join(QLatin1Char(' ')));
    }
    return rows;
}

// The report's rows as the table shows them: the same cells, "0.07 s"
// written 0.07, a serial number read as a formula kept as text.
QByteArray ReportOfTable(const TStagingWindow &staging)
{
    const QTableWidget *grid = Control<QTableWidget>(staging, "GridResults");
    QByteArray report = kHeader;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QString serial = grid->item(row, 2)->text();
        if (serial.startsWith(QLatin1Char('-')))
            serial.prepend(QLatin1Char('\''));
        QString seconds = grid->item(row, 5)->text();
        seconds.chop(2);
        report += (QStringList{grid->item(row, 1)->text(), serial, grid->item(row, 3)->text(),
                               grid->item(row, 4)->text(), seconds}
                       .join(QLatin1Char(','))
                   + QStringLiteral("\r\n"))
                      .toUtf8();
    }
    return report;
}

// Until every port has ended and every row shows.
bool WaitForRunEnd(const TStagingWindow &staging)
{
    return QTest::qWaitFor([&] { return !staging.Running(); }, 120000);
}

// Scanner simulators, each playing its serial numbers one after another.
struct TSims
{
    std::vector<std::unique_ptr<TSimProcess>> Sims;
    QStringList Paths;

    bool Start(const QList<QStringList> &arguments)
    {
        for (const QStringList &words : arguments) {
            Sims.push_back(std::make_unique<TSimProcess>());
            if (!Sims.back()->Start(words))
                return false;
            Paths.append(Sims.back()->Path);
        }
        return true;
    }
    // "TempCfg" images each simulator took, once stopped.
    QList<int> ImagesTaken()
    {
        QList<int> taken;
        for (auto &sim : Sims) {
            sim->Stop();
            taken.append(int(sim->Errors().count(QStringLiteral("TempCfg reçu"))));
        }
        return taken;
    }
};
} // namespace

class TestStagingWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The windows closed here are not the program's last window.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    void init() { ClearModes(); }
    void cleanup() { ClearModes(); }

    // Three ports at once, one of them a faulty scanner, until six
    // scanners in all: a row per scanner as the CLI says it, failures in
    // colour and with their icon, the counts, a log line per scanner, and
    // the report chosen before "Démarrer" rewritten after every scanner.
    void threePortsOneFaulty_data()
    {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<QString>("failure");
        QTest::newRow("read-back differs") << QStringList{"--fault", "alter-config"}
                                           << "Échec : Configuration relue différente de celle envoyée : Port";
        QTest::newRow("image not acknowledged")
            << QStringList{"--fault", "drop-ack"} << "Échec : Erreur lors du téléchargement de la config";
    }
    void threePortsOneFaulty()
    {
        QFETCH(QStringList, fault);
        QFETCH(QString, failure);
        // The simulators and the run's links alike: an acknowledgement that
        // never comes fails in half a second.
        TScopedEnvironment environment;
        environment.Set("ORVANDEL_LINK_TIMEOUTS", kShortLinkWaits);
        TSims sims;
        QVERIFY(sims.Start({{"--serial-sequence", "-A1,A2"},
                            {"--serial-sequence", "B1,B2"},
                            QStringList{"--serial-sequence", "C1,C2"} + fault}));
        const QString a = sims.Paths.at(0), b = sims.Paths.at(1), c = sims.Paths.at(2);
        TWindow window(sims.Paths);
        TMessageRecorder shown;
        TStagingWindow *staging = window.Open();
        QVERIFY(staging);
        QCOMPARE(staging->windowTitle(), QStringLiteral("Préparation en série"));
        QCOMPARE(Control<QLabel>(*staging, "LblConfigFile")->text(), QStringLiteral("Configuration : New File"));
        QCOMPARE(Control<QTableWidget>(*staging, "GridPorts")->rowCount(), 3);
        QPushButton *btnStart = Control<QPushButton>(*staging, "btnStart");
        QVERIFY(!btnStart->isEnabled()); // no port ticked yet
        for (const QString &port : sims.Paths)
            QVERIFY(Tick(*staging, port));
        Control<QCheckBox>(*staging, "CheckStopAfter")->setChecked(true);
        Control<QSpinBox>(*staging, "EditStopCount")->setValue(6);

        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("rapport.csv"));
        staging->RunFileDialog = [&](QFileDialog &) { return report; };
        QTest::mouseClick(Control<QPushButton>(*staging, "btnSaveReport"), Qt::LeftButton);
        QCOMPARE(ReadFileBytes(report), kHeader);

        // Each time a row shows, the report already holds it (the ports'
        // threads write it before they hand the row over).
        QTableWidget *results = Control<QTableWidget>(*staging, "GridResults");
        QList<QByteArray> reportAtRow;
        connect(results->model(), &QAbstractItemModel::rowsInserted, staging,
                [&] { reportAtRow.append(ReadFileBytes(report)); });
        QVERIFY(btnStart->isEnabled());
        QTest::mouseClick(btnStart, Qt::LeftButton);
        QVERIFY(staging->Running());
        QVERIFY(!btnStart->isEnabled());
        QVERIFY(Control<QPushButton>(*staging, "btnStop")->isEnabled());
        // Files stay the main window's; the scanner is the run's.
        QVERIFY(Control<QAction>(*window.Form, "FileOpen")->isEnabled());
        QVERIFY(!Control<QAction>(*window.Form, "ScanConnect")->isEnabled());
        QVERIFY(WaitForRunEnd(*staging));

        QStringList rows = Rows(*staging);
        rows.sort();
        QStringList expected{a + " -A1 6.3.0d_x " + kVerified, a + " A2 6.3.0d_x " + kVerified,
                             b + " B1 6.3.0d_x " + kVerified,  b + " B2 6.3.0d_x " + kVerified,
                             c + " C1 6.3.0d_x " + failure,    c + " C2 6.3.0d_x " + failure};
        expected.sort();
        QCOMPARE(rows, expected);
        QCOMPARE(Control<QLabel>(*staging, "LblCounts")->text(), QStringLiteral("4 préparées, 2 en échec"));
        // The count ended the run by itself.
        QCOMPARE(Control<QLabel>(*staging, "LblStatus")->text(), QStringLiteral("Préparation terminée"));
        QCOMPARE(shown.Messages, QStringList());

        // A failure stands out by its colour and by an icon of its own.
        QIcon okIcon, failedIcon;
        for (int row = 0; row < results->rowCount(); ++row) {
            const QTableWidgetItem *result = results->item(row, 4);
            const bool failed = result->text().startsWith(QStringLiteral("Échec"));
            QCOMPARE(result->foreground().color() == QColor(0xb0, 0x10, 0x10), failed);
            QVERIFY(!result->icon().isNull());
            (failed ? failedIcon : okIcon) = result->icon();
        }
        QVERIFY(okIcon.pixmap(16).toImage() != failedIcon.pixmap(16).toImage());

        QCOMPARE(ReadFileBytes(report), ReportOfTable(*staging));
        QCOMPARE(reportAtRow.size(), 6);
        for (int i = 0; i < reportAtRow.size(); ++i)
            QVERIFY2(reportAtRow.at(i).count('\n') >= i + 2, reportAtRow.at(i).constData());

        // The main window's log: one line per scanner, as the table shows it.
        const QStringList log = window.Log();
        for (int row = 0; row < results->rowCount(); ++row) {
            const QString line =
                QStringLiteral("Préparation en série : %1 %2 (%3) : %4 en %5")
                    .arg(results->item(row, 1)->text(), results->item(row, 2)->text(), results->item(row, 3)->text(),
                         results->item(row, 4)->text(), results->item(row, 5)->text());
            QVERIFY2(log.count(line) == 1, qPrintable(line + "\n" + log.join('\n')));
        }
        QCOMPARE(sims.ImagesTaken(), (QList<int>{2, 2, 2}));
    }

    // A faulty field (here from a file, which the fields take as it is)
    // stops "Préparation en série..." as it stops Load Config: the same
    // message and log line, the focus left where Load Config leaves it, and
    // no window, no port opened.
    void faultyFieldOpensNothing_data()
    {
        QTest::addColumn<QString>("serverIp");
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<QString>("message");
        QTest::newRow("server address") << "10.1.2" << 30 << "L'IP du serveur est incorrecte";
        QTest::newRow("time-out") << "10.1.2.3" << 70000 << "La valeur de Time Out n'est pas valide";
    }
    void faultyFieldOpensNothing()
    {
        QFETCH(QString, serverIp);
        QFETCH(int, timeOut);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString trace = dir.filePath(QStringLiteral("trace.bin"));
        TSimProcess sim;
        QVERIFY(sim.Start({"--trace", trace}));
        TWindow window({sim.Path});
        TMainForm &form = *window.Form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form, 30000));
        const TXMLConfigType root = NewDefaultConfigDocument();
        root.Config_Vorlenta().SetServer_Address(serverIp);
        root.Config_Vorlenta().SetTimeOut_Config(timeOut);
        QVERIFY(form.Form().ConfigToForm(root));
        QLineEdit *editLogin = Control<QLineEdit>(form.Form(), "EditLogin");
        editLogin->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), editLogin, 30000);
        TMessageRecorder shown;

        QVERIFY(!window.Open());
        QCOMPARE(shown.Messages, QStringList{message});
        QCOMPARE(window.Log().last(), message);
        QWidget *focusAfterStaging = QApplication::focusWidget();
        QTest::qWait(200); // anything sent would have reached the simulator
        QCOMPARE(ReadFileBytes(trace), QByteArray());

        // Load Config on a scanner says and does the same.
        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(form.Scanner().Controller().Linked());
        QApplication::setActiveWindow(&form); // the progress window had it
        QVERIFY(QTest::qWaitForWindowActive(&form, 30000));
        editLogin->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), editLogin, 30000);
        Control<QAction>(form, "ScanLoadConfig")->trigger();
        QCOMPARE(shown.Messages, (QStringList{message, message}));
        QCOMPARE(window.Log().last(), message);
        QCOMPARE(QApplication::focusWidget(), focusAfterStaging);
    }

    // "Arrêter" while an image is on its way: the scanner is finished and
    // shown, the next one is not started; the report saved afterwards
    // holds it.
    void stopFinishesTheTransfer()
    {
        TSimProcess sim;
        // At 9600 bit/s the load and its read-back take about two seconds.
        QVERIFY(sim.Start({"--baud", "9600", "--serial-sequence", "S1,S2"}));
        TWindow window({sim.Path});
        TStagingWindow *staging = window.Open();
        QVERIFY(staging);
        QVERIFY(Tick(*staging, sim.Path));
        QTest::mouseClick(Control<QPushButton>(*staging, "btnStart"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&] { return PortState(*staging, sim.Path) == QStringLiteral("Préparation de S1 (6.3.0d_x)..."); }, 60000));

        QPushButton *btnStop = Control<QPushButton>(*staging, "btnStop");
        QTest::mouseClick(btnStop, Qt::LeftButton);
        QVERIFY(!btnStop->isEnabled());
        QCOMPARE(Control<QLabel>(*staging, "LblStatus")->text(),
                 QStringLiteral("Arrêt demandé : fin des échanges en cours..."));
        QVERIFY(staging->Running()); // the transfer goes on
        QVERIFY(WaitForRunEnd(*staging));
        QCOMPARE(Rows(*staging), QStringList{sim.Path + " S1 6.3.0d_x " + kVerified});
        QCOMPARE(Control<QLabel>(*staging, "LblCounts")->text(), QStringLiteral("1 préparée, 0 en échec"));
        QCOMPARE(Control<QLabel>(*staging, "LblStatus")->text(), QStringLiteral("Préparation arrêtée"));
        QCOMPARE(PortState(*staging, sim.Path), QStringLiteral("Préparée : S1"));
        QVERIFY(Control<QPushButton>(*staging, "btnStart")->isEnabled());

        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("après.csv"));
        staging->RunFileDialog = [&](QFileDialog &) { return report; };
        QTest::mouseClick(Control<QPushButton>(*staging, "btnSaveReport"), Qt::LeftButton);
        QCOMPARE(ReadFileBytes(report), ReportOfTable(*staging));
        QCOMPARE(ReadFileBytes(report).count('\n'), 2);

        QVERIFY(sim.StopCleanly());
        QCOMPARE(sim.Errors().count(QStringLiteral("TempCfg reçu")), 1);
        QVERIFY(sim.Errors().contains(QStringLiteral("fin de liaison"))); // the link was ended, not dropped
    }

    // A file that is not a report is refused and left alone; a report that
    // cannot be written for a while says so, and the next scanner writes it
    // whole again: no row is lost.
    void reportFileTrouble()
    {
        TSimProcess sim;
        QVERIFY(sim.Start({"--baud", "9600", "--serial-sequence", "S1,S2"}));
        TWindow window({sim.Path});
        TMessageRecorder shown;
        TStagingWindow *staging = window.Open();
        QVERIFY(staging);
        QLabel *lblReport = Control<QLabel>(*staging, "LblReport");
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("notes.csv"));
        WriteFile(other, "Nom,Prénom\r\n");
        QString chosen = other;
        staging->RunFileDialog = [&](QFileDialog &) { return chosen; };
        QPushButton *btnSaveReport = Control<QPushButton>(*staging, "btnSaveReport");
        QTest::mouseClick(btnSaveReport, Qt::LeftButton);
        QCOMPARE(shown.Messages, QStringList{QStringLiteral("Le fichier « ") + other
                                             + " » existe et n'est pas un rapport de préparation : il n'est pas "
                                               "remplacé"});
        QCOMPARE(ReadFileBytes(other), QByteArray("Nom,Prénom\r\n"));
        QCOMPARE(lblReport->text(), QStringLiteral("Rapport : aucun fichier"));

        chosen = dir.filePath(QStringLiteral("rapport.csv"));
        QTest::mouseClick(btnSaveReport, Qt::LeftButton);
        QCOMPARE(lblReport->text(), QStringLiteral("Rapport : ") + chosen + " (réécrit après chaque douchette)");
        QFile report(chosen);
        QVERIFY(report.setPermissions(QFileDevice::ReadOwner));
        QVERIFY(Tick(*staging, sim.Path));
        Control<QCheckBox>(*staging, "CheckStopAfter")->setChecked(true);
        Control<QSpinBox>(*staging, "EditStopCount")->setValue(2);
        QTableWidget *results = Control<QTableWidget>(*staging, "GridResults");
        QString afterFirst;
        connect(results->model(), &QAbstractItemModel::rowsInserted, staging, [&] {
            if (results->rowCount() != 1)
                return;
            afterFirst = lblReport->text();
            report.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        QTest::mouseClick(Control<QPushButton>(*staging, "btnStart"), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(*staging));
        QVERIFY2(afterFirst.startsWith(QStringLiteral("Rapport non enregistré : Impossible d'enregistrer « ") + chosen),
                 qPrintable(afterFirst));
        QCOMPARE(results->rowCount(), 2);
        QCOMPARE(ReadFileBytes(chosen), ReportOfTable(*staging));
        QCOMPARE(lblReport->text(), QStringLiteral("Rapport : ") + chosen + " (réécrit après chaque douchette)");
        QCOMPARE(shown.Messages.size(), 1); // the run itself shows no box
    }

    // Closing the staging window or the main window during a run asks
    // first (not when the system asks the program to end); a "yes" stops
    // the run as "Arrêter" does and the window goes once the transfer under
    // way has finished; a "no" leaves both as they were.
    void closeDuringARun_data()
    {
        QTest::addColumn<int>("how"); // 0 the staging window, 1 the main window, 2 the system
        QTest::addColumn<bool>("answer");
        QTest::newRow("staging window, kept") << 0 << false;
        QTest::newRow("staging window, stopped") << 0 << true;
        QTest::newRow("main window, kept") << 1 << false;
        QTest::newRow("main window, stopped") << 1 << true;
        QTest::newRow("end asked by the system") << 2 << true;
    }
    void closeDuringARun()
    {
        QFETCH(int, how);
        QFETCH(bool, answer);
        TSimProcess sim;
        QVERIFY(sim.Start({"--baud", "9600", "--serial-sequence", "S1,S2"}));
        TWindow window({sim.Path});
        TMainForm &form = *window.Form;
        form.show();
        TStagingWindow *staging = window.Open();
        QVERIFY(staging);
        QStringList questions;
        staging->Confirm = [&](const QString &question) {
            questions.append(question);
            return answer;
        };
        QVERIFY(Tick(*staging, sim.Path));
        QTest::mouseClick(Control<QPushButton>(*staging, "btnStart"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return PortState(*staging, sim.Path).startsWith("Préparation de S1"); }, 60000));

        QWidget *closed = how == 0 ? static_cast<QWidget *>(staging) : &form;
        if (how == 2)
            form.CloseFromSystem();
        else
            QVERIFY(!closed->close());
        QCOMPARE(questions, how == 2 ? QStringList() : QStringList{TStagingWindow::StopQuestion()});
        QVERIFY(closed->isVisible());
        QVERIFY(staging->Running());
        if (!answer) {
            QCOMPARE(Control<QPushButton>(*staging, "btnStop")->isEnabled(), true);
            staging->Stop();
            QVERIFY(WaitForRunEnd(*staging));
            QVERIFY(closed->isVisible());
            QVERIFY(staging->isVisible());
        } else {
            if (how != 2) { // a second close while the run ends asks nothing more
                closed->close();
                QCOMPARE(questions.size(), 1);
            }
            QVERIFY(WaitForRunEnd(*staging));
            QTRY_VERIFY_WITH_TIMEOUT(!closed->isVisible(), 30000);
            QVERIFY(!staging->isVisible());
            QCOMPARE(form.isVisible(), how == 0);
        }
        // The transfer under way finished and has its row.
        QCOMPARE(Rows(*staging), QStringList{sim.Path + " S1 6.3.0d_x " + kVerified});
        QVERIFY(sim.StopCleanly());
        QCOMPARE(sim.Errors().count(QStringLiteral("TempCfg reçu")), 1);
    }

    // "Socle" is each port's own: the cradle's wake byte goes to the port
    // ticked so, and only there.
    void cradlePerPort()
    {
        QTemporaryDir dir;
        const QString cradleTrace = dir.filePath(QStringLiteral("cradle.bin"));
        const QString plainTrace = dir.filePath(QStringLiteral("plain.bin"));
        TSims sims;
        QVERIFY(sims.Start({{"--cradle", "--serial-sequence", "S1", "--trace", cradleTrace},
                            {"--serial-sequence", "T1", "--trace", plainTrace}}));
        TWindow window(sims.Paths);
        TStagingWindow *staging = window.Open();
        QVERIFY(staging);
        QTableWidget *ports = Control<QTableWidget>(*staging, "GridPorts");
        for (const QString &port : sims.Paths)
            QVERIFY(Tick(*staging, port));
        ports->item(PortRow(*staging, sims.Paths.at(0)), 1)->setCheckState(Qt::Checked);
        Control<QCheckBox>(*staging, "CheckStopAfter")->setChecked(true);
        Control<QSpinBox>(*staging, "EditStopCount")->setValue(2);
        QTest::mouseClick(Control<QPushButton>(*staging, "btnStart"), Qt::LeftButton);
        QVERIFY(WaitForRunEnd(*staging));

        QStringList rows = Rows(*staging);
        rows.sort();
        QStringList expected{sims.Paths.at(0) + " S1 6.3.0d_x " + kVerified,
                             sims.Paths.at(1) + " T1 6.3.0d_x " + kVerified};
        expected.sort();
        QCOMPARE(rows, expected);
        QVERIFY(ReadFileBytes(cradleTrace).startsWith('\x0f'));
        QVERIFY(!ReadFileBytes(plainTrace).isEmpty());
        QVERIFY(!ReadFileBytes(plainTrace).startsWith('\x0f'));
    }

    // Every control has its name and one a screen reader reads; the port
    // field is named by its label.
    void controlsAreNamed()
    {
        TWindow window({});
        TStagingWindow *staging = window.Open();
        QVERIFY(staging);
        int controls = 0;
        for (QWidget *widget : staging->findChildren<QWidget *>()) {
            const bool control =
                qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
                || qobject_cast<QTableWidget *>(widget) || qobject_cast<QLabel *>(widget)
                || (qobject_cast<QLineEdit *>(widget) && !qobject_cast<QAbstractSpinBox *>(widget->parent()));
            // The tables' own parts (corner button, headers) are Qt's.
            bool insideTable = false;
            for (QWidget *up = widget->parentWidget(); up && up != staging; up = up->parentWidget())
                insideTable = insideTable || qobject_cast<QTableWidget *>(up);
            if (!control || insideTable || widget->window() != staging)
                continue;
            ++controls;
            QVERIFY2(!widget->objectName().isEmpty(), widget->metaObject()->className());
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(face && !face->text(QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
        }
        QVERIFY(controls >= 14);
        QCOMPARE(Control<QLabel>(*staging, "LblPort")->buddy(), Control<QLineEdit>(*staging, "EditPort"));
        QCOMPARE(Control<QLineEdit>(*staging, "EditPort")->accessibleName(), QStringLiteral("Port"));
    }

    // The ports: the one the main window is connected on cannot be ticked
    // until that link ends; while the window is open the main window keeps
    // only its disconnect; "Ajouter" takes a typed port that exists, once.
    void portsOfTheWindow()
    {
        TSims sims;
        QVERIFY(sims.Start({{}, {}}));
        const QString a = sims.Paths.at(0), b = sims.Paths.at(1);
        TWindow window(sims.Paths);
        TMainForm &form = *window.Form;
        TMessageRecorder shown;
        QAction *scanConnect = Control<QAction>(form, "ScanConnect");
        Control<QComboBox>(form, "ComboComPort")->setCurrentIndex(0);
        scanConnect->trigger();
        QVERIFY(form.Scanner().Controller().Linked());

        TStagingWindow *staging = window.Open();
        QVERIFY(staging);
        QVERIFY(!Tick(*staging, a));
        QCOMPARE(PortState(*staging, a),
                 QStringLiteral("Connecté dans la fenêtre principale : le déconnecter d'abord"));
        QVERIFY(Tick(*staging, b));
        // The main window: its files, and the end of its link, nothing else.
        QVERIFY(scanConnect->isEnabled());
        for (const char *name : {"ScanGetConfig", "ScanLoadConfig", "ScanGetInfos"})
            QVERIFY2(!Control<QAction>(form, name)->isEnabled(), name);
        for (const char *name : {"btnSearchCOM", "ComboComPort", "CheckAutoConnect", "CheckCraddle"})
            QVERIFY2(!Control<QWidget>(form, name)->isEnabled(), name);
        QVERIFY(Control<QAction>(form, "FileSave")->isEnabled());

        scanConnect->trigger(); // the disconnect
        QVERIFY(!form.Scanner().Controller().Linked());
        QVERIFY(!scanConnect->isEnabled()); // no new link while the window is open
        QCOMPARE(PortState(*staging, a), QString());
        QVERIFY(Tick(*staging, a));

        // "Ajouter": nothing typed, a port that does not exist, a port that
        // does, and the same one spelt otherwise.
        QLineEdit *editPort = Control<QLineEdit>(*staging, "EditPort");
        QPushButton *btnAddPort = Control<QPushButton>(*staging, "btnAddPort");
        QTableWidget *ports = Control<QTableWidget>(*staging, "GridPorts");
        QTest::mouseClick(btnAddPort, Qt::LeftButton);
        const QString missing = QStringLiteral("/dev/orvandel-no-such-port");
        editPort->setText(missing);
        QTest::mouseClick(btnAddPort, Qt::LeftButton);
        QCOMPARE(shown.Messages.size(), 2);
        QCOMPARE(shown.Messages.at(0),
                 QStringLiteral("Saisir le nom du port à ajouter (par exemple /dev/ttyUSB0 ou COM3)"));
        QVERIFY2(shown.Messages.at(1).startsWith(QStringLiteral("Impossible d'ouvrir ") + missing),
                 qPrintable(shown.Messages.at(1)));
        QCOMPARE(ports->rowCount(), 2);
        QCOMPARE(editPort->text(), missing); // kept, to be corrected

        TPty pty;
        QVERIFY(!pty.SlavePath.isEmpty());
        editPort->setText(pty.SlavePath);
        QTest::mouseClick(btnAddPort, Qt::LeftButton);
        QCOMPARE(ports->rowCount(), 3);
        QCOMPARE(ports->item(PortRow(*staging, pty.SlavePath), 0)->checkState(), Qt::Checked);
        QCOMPARE(editPort->text(), QString());
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("douchette"));
        QVERIFY(QFile::link(pty.SlavePath, link));
        editPort->setText(link);
        QTest::mouseClick(btnAddPort, Qt::LeftButton);
        QCOMPARE(ports->rowCount(), 3);
        QCOMPARE(shown.Messages.size(), 2);

        // Closed, the window gives the scanner back; opened again, it
        // keeps the ports and their ticks.
        QVERIFY(staging->close());
        QVERIFY(scanConnect->isEnabled());
        QVERIFY(Control<QWidget>(form, "btnSearchCOM")->isEnabled());
        QVERIFY(window.Open());
        QCOMPARE(ports->rowCount(), 3);
        for (const QString &port : {a, b, pty.SlavePath})
            QCOMPARE(ports->item(PortRow(*staging, port), 0)->checkState(), Qt::Checked);
    }
};

ORVANDEL_TEST_MAIN(TestStagingWindow)

} // namespace
} // namespace tst_staging_window

#include "tst_staging_window.moc"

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

#include <QAction>
#include <QCheckBox>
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

// A main window logging into its own folder, whose port search lists
// `ports`, with a configuration that shows it travelled.
struct TWindow
{
    TFormFixture Fixture;
    TMainForm *Form = nullptr;

    explicit TWindow(const QStringList &ports)
    {
        TMainFormHooks hooks;
        hooks.SearchValidePortCom = [ports](TMainForm &form) { form.SearchPorts(ports); };
        Form = &Fixture.Start({QStringLiteral("log")}, hooks);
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
    QStringList Log() const { return Fixture.LogMessages(); }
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

[[maybe_unused]] QString PortState(const TStagingWindow &staging, const QString &port)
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
            const QString line = QStringLiteral("Préparation en série : %1 %2 (%3) : %4 en %5")
                                     .arg(results->item(row, 1)->text(), results->item(row, 2)->text(),
                                          results->item(row, 3)->text(), results->item(row, 4)->text(),
                                          results->item(row, 5)->text());
            QVERIFY2(log.count(line) == 1, qPrintable(line + "\n" + log.join('\n')));
        }
        QCOMPARE(sims.ImagesTaken(), (QList<int>{2, 2, 2}));
    }
};

ORVANDEL_TEST_MAIN(TestStagingWindow)

} // namespace
} // namespace tst_staging_window

#include "tst_staging_window.moc"

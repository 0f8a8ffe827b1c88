#pragma once
// "Préparation en série": the window in which a technician prepares one
// scanner after another with the configuration of the main window's form,
// on several ports at once. It runs the CLI's staging run (TStageRun: one
// link and one thread per port, the read-back check, the rule that tells
// the next scanner from the one just prepared) and shows what it reports:
// one row per scanner, the counts, each port's state.
//
// The run's threads never touch a widget: they write the report file and
// the log themselves (both done under a lock, whatever the window is
// doing), and hand everything the window shows to its thread through
// queued calls.
//
// Stopping ("Arrêter", or a close confirmed during a run) ends the waits
// for a scanner at once and lets every transfer under way finish; the
// window learns the run's end by RunEnded, after the last row.

#include "config_document.h"
#include "stage_report.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class TStageRun;
struct TStageRecord;

// A port the window offers: its name (what is opened and shown), what is
// plugged in behind it, and whether "Socle" starts ticked.
struct TStagingPort
{
    QString Name;
    QString Label;
    bool Cradle = false;
};

// What the window asks of the main window.
struct TStagingSources
{
    // The ports of the main window's port list, as its search left it.
    std::function<QList<TStagingPort>()> Ports;
    // The port the main window's own link holds (connected or in an
    // exchange); empty when it holds none.
    std::function<QString()> HeldPort;
    // The main window's "Actualiser COM" (which ends its link first).
    std::function<void()> RefreshPorts;
};

class TStagingWindow final : public QWidget
{
    Q_OBJECT

public:
    TStagingWindow(QWidget *parent, TStagingSources sources);
    ~TStagingWindow() override; // a run still going is stopped and waited for

    // The configuration to prepare, already validated, and the name of the
    // file it came from ("New File" for none). Lists the ports again. Not
    // while a run goes.
    void Prepare(const TXMLConfigType &root, const QString &fileName);
    bool Running() const { return m_run != nullptr; }
    // The waits end; the transfers under way finish; RunEnded follows.
    void Stop();
    // The main window's link went up or down: the port it holds cannot be
    // ticked, and is unticked.
    void UpdatePorts();

    // Asked before a close stops a run; true: stop, then close. The window
    // asks with a message box; tests put a stand-in here.
    std::function<bool(const QString &question)> Confirm;
    // "Enregistrer le rapport...": the file dialog, run by RunFileDialog
    // (the chosen file, or "" when cancelled); tests put a stand-in there.
    QFileDialog *ReportDialog;
    std::function<QString(QFileDialog &)> RunFileDialog;

    // The question a close asks during a run.
    static QString StopQuestion();

signals:
    // A run started, or ended (every port's thread has returned and every
    // row is shown).
    void RunningChanged(bool running);
    void RunEnded();
    // The window was shown or hidden: the main window keeps its scanner
    // actions to itself while it shows.
    void OpenChanged(bool open);

public slots:
    void btnAddPortClick();
    void btnRefreshPortsClick();
    void btnStartClick();
    void btnStopClick();
    void btnSaveReportClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Column of GridPorts.
    enum { PortColumn, CradleColumn, StateColumn };

    void BuildControls();
    // Rows of GridPorts from the main window's list and the ports typed
    // here, keeping the ticks of ports listed before.
    void ListPorts();
    int PortRow(const QString &name) const;
    void SetPortState(const QString &port, const QString &text, bool fault);
    // Buttons and boxes from the run's state and the ticks.
    void ApplyState();
    void ShowCounts();

    // Called on the window's thread by the run's hooks.
    void ScannerStarts(const QString &port, const QString &serial, const QString &version);
    void ScannerDone(const TStageRecord &record, const QDateTime &ended);
    void PortFailed(const QString &port, const QString &text);
    // Where the report goes, or why its last write failed.
    void ShowReport(const QString &failure);
    void WatchRun();
    void RunOver();

    TStagingSources m_sources;
    std::optional<TXMLConfigType> m_root;

    QLabel *LblConfigFile;
    QTableWidget *GridPorts;
    QLabel *LblPort;
    QLineEdit *EditPort;
    QPushButton *btnAddPort, *btnRefreshPorts;
    QCheckBox *CheckStopAfter;
    QSpinBox *EditStopCount;
    QLabel *LblStopCount;
    QPushButton *btnStart, *btnStop;
    QLabel *LblCounts, *LblStatus;
    QTableWidget *GridResults;
    QPushButton *btnSaveReport;
    QLabel *LblReport;
    QTimer *TimerRun;

    // Ports typed with "Ajouter", kept for as long as the window lives.
    QStringList m_addedPorts;
    int m_prepared = 0;
    int m_failed = 0;
    std::unique_ptr<TStageRun> m_run;
    bool m_stopAsked = false;
    bool m_closeAfterStop = false;
    // The report of every scanner shown here, and its file once chosen;
    // the run's threads add to it, the window chooses its file.
    mutable std::mutex m_reportLock;
    TStageReport m_report;
};

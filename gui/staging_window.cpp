/*
 * Prepares scanners in series: it lists ports, starts a TStageRun on the ticked ones and shows
 * what the run reports. The port list merges the main window's ports (from m_sources) with ports
 * typed here, keeping earlier ticks, and UpdatePorts and ApplyState recompute flags and enabled
 * states after each change. The run's hooks run on the ports' threads: they write the log and,
 * under m_reportLock, the report, then queue ScannerStarts, ScannerDone or PortFailed onto the
 * window's thread. A timer polls the run until it has finished, then queues RunOver behind those
 * rows; RunOver releases the run, tidies the port states and emits RunningChanged(false) and
 * RunEnded, then closes the window if a close was waiting.
 */
#include "staging_window.h"

#include "log.h"
#include "message_box.h"
#include "port_search.h"
#include "result.h"
#include "stage_run.h"
#include "window_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// Named: the library is built as one unity source.
namespace Staging {
namespace {

// The port's name behind a row of GridPorts (its text adds what is plugged
// in behind it).
constexpr int kPortNameRole = Qt::UserRole + 1;

// Text colour of a failure: a port's state after a fault, the cells of a failed scanner's row, the
// counts once anything failed, and the report label after a failed write.
const QColor kFaultText(0xb0, 0x10, 0x10);
// Background of each cell in a failed scanner's row of GridResults; port states get only the text
// colour and an icon.
const QColor kFaultBack(0xfd, 0xe4, 0xe4);

// How often the window looks whether every port has ended.
constexpr int kWatchMs = 20;

// Only the prepared count is made singular or plural: CountText(1, 0) gives "1 préparée, 0 en
// échec", and CountText(2, 3) gives "2 préparées, 3 en échec".
QString CountText(int prepared, int failed)
{
    return QStringLiteral("%1 %2, %3 en échec")
        .arg(prepared)
        .arg(prepared > 1 ? QStringLiteral("préparées") : QStringLiteral("préparée"))
        .arg(failed);
}

// The log's line for one scanner.
QString LogLine(const TStageRecord &record)
{
    // Serial and version go through PrintableText with a fallback text ("(numéro inconnu)",
    // "version inconnue"); the result has no fallback; the seconds come from FormatSeconds
    // followed by " s".
    return QStringLiteral("Préparation en série : ") + record.Port + QLatin1Char(' ')
           + PrintableText(record.Serial, QStringLiteral("(numéro inconnu)")) + QStringLiteral(" (")
           + PrintableText(record.AppVersion, QStringLiteral("version inconnue")) + QStringLiteral(") : ")
           + PrintableText(record.Result) + QStringLiteral(" en ") + FormatSeconds(record.Seconds)
           + QStringLiteral(" s");
}

// Only enabled and selectable, so the cell can be neither edited nor ticked; used for each port's
// state cell and every results cell.
QTableWidgetItem *ReadOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace
} // namespace Staging

TStagingWindow::TStagingWindow(QWidget *parent, TStagingSources sources)
    : QWidget(parent, Qt::Window), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("StagingWindow"));
    setWindowTitle(QStringLiteral("Préparation en série"));
    setFont(WindowFont(12));
    // Must come first: the dialog's parent, the timer and the closing ApplyState rely on the
    // widgets that BuildControls creates.
    BuildControls();

    ReportDialog = new QFileDialog(this, QStringLiteral("Enregistrer le rapport"), QString(),
                                   QStringLiteral("Rapport CSV (*.csv);;Tous les fichiers (*)"));
    ReportDialog->setObjectName(QStringLiteral("ReportDialog"));
    ReportDialog->setAcceptMode(QFileDialog::AcceptSave);
    ReportDialog->setFileMode(QFileDialog::AnyFile);
    ReportDialog->setDefaultSuffix(QStringLiteral("csv"));
    // An existing report is carried on and any other file refused: the
    // dialog's "replace?" would tell the user something else.
    ReportDialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The dialog runs modally; a cancel or an empty selection gives "", which btnSaveReportClick
    // takes as nothing to do, otherwise the first chosen file.
    RunFileDialog = [](QFileDialog &dialog) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    // No is the default button, so pressing Enter keeps the run going and the window open.
    Confirm = [this](const QString &question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };

    // Created idle: btnStartClick starts it and WatchRun stops it once the run has finished.
    TimerRun = new QTimer(this);
    TimerRun->setObjectName(QStringLiteral("TimerRun"));
    TimerRun->setInterval(Staging::kWatchMs);
    connect(TimerRun, &QTimer::timeout, this, &TStagingWindow::WatchRun);
    // With no configuration yet (m_root empty) and no rows, Start stays disabled until Prepare has
    // run and a port is ticked.
    ApplyState();
}

TStagingWindow::~TStagingWindow()
{
    // The threads hand their rows to this window: they end before it goes.
    m_run.reset();
}

QString TStagingWindow::StopQuestion()
{
    return QStringLiteral("Une préparation en série est en cours.\nL'arrêter ? Les transferts en cours seront "
                          "terminés d'abord.");
}

void TStagingWindow::BuildControls()
{
    auto *layout = new QVBoxLayout(this);

    LblConfigFile = new QLabel(this);
    LblConfigFile->setObjectName(QStringLiteral("LblConfigFile"));
    LblConfigFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LblConfigFile);

    auto *ports = new QGroupBox(QStringLiteral("Ports"), this);
    ports->setObjectName(QStringLiteral("GroupPorts"));
    auto *portsLayout = new QGridLayout(ports);
    // Three columns, in the order of PortColumn, CradleColumn and StateColumn.
    GridPorts = new QTableWidget(0, 3, ports);
    GridPorts->setObjectName(QStringLiteral("GridPorts"));
    GridPorts->setAccessibleName(QStringLiteral("Ports"));
    GridPorts->setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("Socle"), QStringLiteral("État")});
    GridPorts->verticalHeader()->hide();
    GridPorts->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    GridPorts->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPorts->setSelectionMode(QAbstractItemView::SingleSelection);
    GridPorts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPorts->horizontalHeader()->setSectionResizeMode(PortColumn, QHeaderView::ResizeToContents);
    GridPorts->horizontalHeader()->setSectionResizeMode(CradleColumn, QHeaderView::ResizeToContents);
    GridPorts->horizontalHeader()->setStretchLastSection(true);
    GridPorts->setMinimumHeight(110);
    // The rows of scanners need the room more than the list of ports.
    GridPorts->setMaximumHeight(190);
    // Any tick in the Port or Socle column fires itemChanged, so Start follows the ticks;
    // ListPorts and UpdatePorts block this signal while they rebuild and call ApplyState once at
    // the end.
    connect(GridPorts, &QTableWidget::itemChanged, this, [this] { ApplyState(); });
    portsLayout->addWidget(GridPorts, 0, 0, 1, 4);

    LblPort = new QLabel(QStringLiteral("&Port :"), ports);
    LblPort->setObjectName(QStringLiteral("LblPort"));
    EditPort = new QLineEdit(ports);
    EditPort->setObjectName(QStringLiteral("EditPort"));
    SetHelp(EditPort, QStringLiteral("Port|Chemin d'un port que la recherche ne trouve pas (/dev/pts/3, COM7)"));
    LabelField(LblPort, EditPort);
    btnAddPort = new QPushButton(QStringLiteral("Ajouter"), ports);
    btnAddPort->setObjectName(QStringLiteral("btnAddPort"));
    connect(btnAddPort, &QPushButton::clicked, this, &TStagingWindow::btnAddPortClick);
    // Enter in the field adds the port just as the button does.
    connect(EditPort, &QLineEdit::returnPressed, this, &TStagingWindow::btnAddPortClick);
    btnRefreshPorts = new QPushButton(QStringLiteral("Actualiser COM"), ports);
    btnRefreshPorts->setObjectName(QStringLiteral("btnRefreshPorts"));
    SetHelp(btnRefreshPorts, QStringLiteral("Actualiser COM|Chercher de nouveau les ports (la liaison de la fenêtre "
                                            "principale est terminée d'abord)"));
    connect(btnRefreshPorts, &QPushButton::clicked, this, &TStagingWindow::btnRefreshPortsClick);
    portsLayout->addWidget(LblPort, 1, 0);
    portsLayout->addWidget(EditPort, 1, 1);
    portsLayout->addWidget(btnAddPort, 1, 2);
    portsLayout->addWidget(btnRefreshPorts, 1, 3);
    portsLayout->setColumnStretch(1, 1);
    layout->addWidget(ports);

    auto *run = new QHBoxLayout;
    CheckStopAfter = new QCheckBox(QStringLiteral("Arrêter a&près"), this);
    CheckStopAfter->setObjectName(QStringLiteral("CheckStopAfter"));
    EditStopCount = new QSpinBox(this);
    EditStopCount->setObjectName(QStringLiteral("EditStopCount"));
    // btnStartClick passes 0 when the box is unticked, so this range, which starts at 1, never
    // yields 0 from a ticked box.
    EditStopCount->setRange(1, 100000);
    EditStopCount->setValue(10);
    EditStopCount->setAccessibleName(QStringLiteral("Nombre de douchettes avant l'arrêt"));
    LblStopCount = new QLabel(QStringLiteral("douchettes"), this);
    LblStopCount->setObjectName(QStringLiteral("LblStopCount"));
    // EditStopCount is enabled only while this box is ticked and no run goes.
    connect(CheckStopAfter, &QCheckBox::toggled, this, [this] { ApplyState(); });
    btnStart = new QPushButton(QStringLiteral("&Démarrer"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setDefault(true);
    connect(btnStart, &QPushButton::clicked, this, &TStagingWindow::btnStartClick);
    btnStop = new QPushButton(QStringLiteral("A&rrêter"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    connect(btnStop, &QPushButton::clicked, this, &TStagingWindow::btnStopClick);
    run->addWidget(CheckStopAfter);
    run->addWidget(EditStopCount);
    run->addWidget(LblStopCount);
    run->addStretch(1);
    run->addWidget(btnStart);
    run->addWidget(btnStop);
    layout->addLayout(run);

    LblStatus = new QLabel(QStringLiteral("Cocher les ports des douchettes, puis Démarrer"), this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    layout->addWidget(LblStatus);
    LblCounts = new QLabel(Staging::CountText(0, 0), this);
    LblCounts->setObjectName(QStringLiteral("LblCounts"));
    QFont bold = LblCounts->font();
    bold.setBold(true);
    LblCounts->setFont(bold);
    layout->addWidget(LblCounts);

    // Six columns in the order ScannerDone fills them: time, port, serial, version, result,
    // duration.
    GridResults = new QTableWidget(0, 6, this);
    GridResults->setObjectName(QStringLiteral("GridResults"));
    GridResults->setAccessibleName(QStringLiteral("Douchettes préparées"));
    GridResults->setHorizontalHeaderLabels({QStringLiteral("Heure"), QStringLiteral("Port"),
                                            QStringLiteral("Numéro de série"), QStringLiteral("Version"),
                                            QStringLiteral("Résultat"), QStringLiteral("Durée")});
    GridResults->verticalHeader()->hide();
    GridResults->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    GridResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridResults->setWordWrap(false);
    for (int column = 0; column < 6; ++column)
        GridResults->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Every column is sized to its contents except Résultat, which takes the width that is left.
    GridResults->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    layout->addWidget(GridResults, 1);

    auto *report = new QHBoxLayout;
    btnSaveReport = new QPushButton(QStringLiteral("&Enregistrer le rapport..."), this);
    btnSaveReport->setObjectName(QStringLiteral("btnSaveReport"));
    SetHelp(btnSaveReport, QStringLiteral("Enregistrer le rapport|Écrire les douchettes préparées dans un fichier CSV, "
                                          "réécrit ensuite après chaque douchette"));
    connect(btnSaveReport, &QPushButton::clicked, this, &TStagingWindow::btnSaveReportClick);
    LblReport = new QLabel(QStringLiteral("Rapport : aucun fichier"), this);
    LblReport->setObjectName(QStringLiteral("LblReport"));
    LblReport->setTextInteractionFlags(Qt::TextSelectableByMouse);
    report->addWidget(btnSaveReport);
    report->addWidget(LblReport, 1);
    layout->addLayout(report);

    resize(820, 600);
}

// ---------------------------------------------------------------------------
// Configuration and ports

void TStagingWindow::Prepare(const TXMLConfigType &root, const QString &fileName)
{
    // During a run the call does nothing, so m_root and the port rows keep what the run was
    // started with.
    if (Running())
        return;
    // Once m_root holds a configuration, ApplyState can enable Start.
    m_root = root;
    LblConfigFile->setText(QStringLiteral("Configuration : ") + fileName);
    ListPorts();
}

int TStagingWindow::PortRow(const QString &name) const
{
    // Rows are matched on PortIdentity, not on the raw name, so any two names with the same
    // identity find the same row; -1 when none matches.
    const QString identity = PortIdentity(name);
    for (int row = 0; row < GridPorts->rowCount(); ++row)
        if (PortIdentity(GridPorts->item(row, PortColumn)->data(Staging::kPortNameRole).toString()) == identity)
            return row;
    return -1;
}

void TStagingWindow::ListPorts()
{
    // What the user chose is kept for the ports that stay.
    QHash<QString, std::pair<bool, bool>> chosen;
    // Ticks are keyed by the raw port name: a port listed again under the same name keeps its Port
    // and Socle ticks, and a new one gets Port unticked and Socle from its TStagingPort.
    for (int row = 0; row < GridPorts->rowCount(); ++row)
        chosen.insert(GridPorts->item(row, PortColumn)->data(Staging::kPortNameRole).toString(),
                      {GridPorts->item(row, PortColumn)->checkState() == Qt::Checked,
                       GridPorts->item(row, CradleColumn)->checkState() == Qt::Checked});

    // With no Ports source, only the ports typed with "Ajouter" are listed.
    QList<TStagingPort> ports = m_sources.Ports ? m_sources.Ports() : QList<TStagingPort>();
    // Typed ports take their Socle default from the first port of the main window's list, and stay
    // unticked when that list is empty.
    const bool cradle = !ports.isEmpty() && ports.constFirst().Cradle;
    for (const QString &added : std::as_const(m_addedPorts))
        ports.append({added, QString(), cradle});

    // Blocks itemChanged for every cell created here; UpdatePorts at the end calls ApplyState
    // once.
    const QSignalBlocker quiet(GridPorts);
    GridPorts->setRowCount(0);
    QStringList identities;
    for (const TStagingPort &port : std::as_const(ports)) {
        const QString identity = PortIdentity(port.Name);
        // Empty names and repeated identities are skipped and the first wins, so a typed port that
        // the search also finds gets one row, with the search's label.
        if (port.Name.isEmpty() || identities.contains(identity))
            continue;
        identities.append(identity);
        const int row = GridPorts->rowCount();
        GridPorts->insertRow(row);
        const auto was = chosen.value(port.Name, {false, port.Cradle});
        auto *name = new QTableWidgetItem(PortListText(port.Name, port.Label));
        name->setData(Staging::kPortNameRole, port.Name);
        name->setToolTip(port.Label.isEmpty() ? port.Name : port.Label);
        name->setCheckState(was.first ? Qt::Checked : Qt::Unchecked);
        auto *socle = new QTableWidgetItem;
        socle->setCheckState(was.second ? Qt::Checked : Qt::Unchecked);
        // The Socle cell holds only a check box, so this names it for accessibility tools.
        socle->setData(Qt::AccessibleTextRole, QString(QStringLiteral("Socle ") + port.Name));
        GridPorts->setItem(row, PortColumn, name);
        GridPorts->setItem(row, CradleColumn, socle);
        // The state cell starts empty; UpdatePorts then sets every row's flags and the held port's
        // text.
        GridPorts->setItem(row, StateColumn, Staging::ReadOnlyItem(QString()));
    }
    UpdatePorts();
}

void TStagingWindow::UpdatePorts()
{
    // Without a HeldPort source, or with an empty answer, no row counts as held.
    const QString held = m_sources.HeldPort ? m_sources.HeldPort() : QString();
    const QString heldIdentity = held.isEmpty() ? QString() : PortIdentity(held);
    const bool running = Running();
    const QSignalBlocker quiet(GridPorts);
    for (int row = 0; row < GridPorts->rowCount(); ++row) {
        QTableWidgetItem *name = GridPorts->item(row, PortColumn);
        QTableWidgetItem *socle = GridPorts->item(row, CradleColumn);
        const bool isHeld =
            !heldIdentity.isEmpty() && PortIdentity(name->data(Staging::kPortNameRole).toString()) == heldIdentity;
        // A run's ports are fixed until it ends; the main window's own
        // link keeps its port until that link ends.
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        // Three cases: the held row is greyed and cannot be ticked; during a run, rows stay
        // enabled but cannot be ticked, so the run's ticks stay fixed; otherwise rows can be
        // ticked.
        if (!isHeld)
            flags |= Qt::ItemIsEnabled;
        if (!isHeld && !running)
            flags |= Qt::ItemIsUserCheckable;
        name->setFlags(flags);
        socle->setFlags(flags);
        if (isHeld) {
            // The held port is unticked, so Start cannot take it and ApplyState no longer counts
            // it.
            name->setCheckState(Qt::Unchecked);
            GridPorts->item(row, StateColumn)
                ->setText(QStringLiteral("Connecté dans la fenêtre principale : le déconnecter d'abord"));
        } else if (!running && GridPorts->item(row, StateColumn)->text().startsWith(QStringLiteral("Connecté"))) {
            GridPorts->item(row, StateColumn)->setText(QString());
        }
    }
    ApplyState();
}

void TStagingWindow::btnAddPortClick()
{
    if (Running())
        return;
    const QString name = EditPort->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Saisir le nom du port à ajouter (par exemple /dev/ttyUSB0 ou COM3)"));
        EditPort->setFocus();
        return;
    }
    // A port already listed is only ticked and selected again: it is not checked again and not
    // added to m_addedPorts a second time.
    int row = PortRow(name);
    if (row < 0) {
        // Only a port not yet listed is checked; on failure its text stays selected so the user
        // can correct it.
        if (const TResult exists = CheckPortExists(name); !exists.Ok()) {
            ShowMessage(exists.Text());
            EditPort->setFocus();
            EditPort->selectAll();
            return;
        }
        // ListPorts rebuilds every row, so the row is looked up again.
        m_addedPorts.append(name);
        ListPorts();
        row = PortRow(name);
    }
    // Added or already listed, the port is the one the user wants.
    QTableWidgetItem *item = GridPorts->item(row, PortColumn);
    // The held port's row cannot be ticked and stays unticked, but it is still selected.
    if (item->flags() & Qt::ItemIsUserCheckable)
        item->setCheckState(Qt::Checked);
    GridPorts->setCurrentCell(row, PortColumn);
    EditPort->clear();
    ApplyState();
}

void TStagingWindow::btnRefreshPortsClick()
{
    if (Running())
        return;
    // The main window's refresh runs first (it ends its own link and searches again), so ListPorts
    // reads the new list.
    if (m_sources.RefreshPorts)
        m_sources.RefreshPorts();
    ListPorts();
}

void TStagingWindow::SetPortState(const QString &port, const QString &text, bool fault)
{
    // A port no longer listed (after a refresh, say) is ignored.
    const int row = PortRow(port);
    if (row < 0)
        return;
    QTableWidgetItem *state = GridPorts->item(row, StateColumn);
    state->setText(text);
    // A state that is not a fault gets the default brush and no icon, which clears the look of an
    // earlier failure on that port.
    state->setForeground(fault ? QBrush(Staging::kFaultText) : QBrush());
    state->setIcon(fault ? style()->standardIcon(QStyle::SP_MessageBoxCritical) : QIcon());
}

void TStagingWindow::ApplyState()
{
    const bool running = Running();
    bool ticked = false;
    for (int row = 0; row < GridPorts->rowCount(); ++row)
        ticked = ticked || GridPorts->item(row, PortColumn)->checkState() == Qt::Checked;
    // Start needs three things at once: no run, at least one ticked port and a configuration.
    btnStart->setEnabled(!running && ticked && m_root.has_value());
    // A stop is asked only once per run: after it, the button stays disabled until RunOver.
    btnStop->setEnabled(running && !m_stopAsked);
    // The port grid itself stays enabled; UpdatePorts removes its ticks' checkable flag during a
    // run.
    for (QWidget *control : std::initializer_list<QWidget *>{EditPort, btnAddPort, btnRefreshPorts, CheckStopAfter})
        control->setEnabled(!running);
    EditStopCount->setEnabled(!running && CheckStopAfter->isChecked());
}

void TStagingWindow::ShowCounts()
{
    LblCounts->setText(Staging::CountText(m_prepared, m_failed));
    QPalette colours = LblCounts->palette();
    // Without failures the label returns to the window's own text colour.
    colours.setColor(QPalette::WindowText, m_failed > 0 ? Staging::kFaultText : palette().color(QPalette::WindowText));
    LblCounts->setPalette(colours);
}

// ---------------------------------------------------------------------------
// The run

void TStagingWindow::btnStartClick()
{
    if (Running() || !m_root)
        return;
    // Read once: if any ticked port is the held one, the whole start is refused and nothing
    // begins.
    const QString held = m_sources.HeldPort ? m_sources.HeldPort() : QString();
    TStageOptions options;
    QStringList names;
    for (int row = 0; row < GridPorts->rowCount(); ++row) {
        const QTableWidgetItem *name = GridPorts->item(row, PortColumn);
        if (name->checkState() != Qt::Checked)
            continue;
        const QString port = name->data(Staging::kPortNameRole).toString();
        if (!held.isEmpty() && PortIdentity(port) == PortIdentity(held)) {
            ShowMessage(QStringLiteral("Le port ") + port
                        + QStringLiteral(" est utilisé par la fenêtre principale : le déconnecter d'abord"));
            return;
        }
        // Each entry pairs the port's name with its Socle tick.
        options.Ports.append({port, GridPorts->item(row, CradleColumn)->checkState() == Qt::Checked});
        names.append(port);
    }
    if (options.Ports.isEmpty()) {
        ShowMessage(QStringLiteral("Cocher au moins un port"));
        return;
    }
    // The report, m_prepared and m_failed are not reset here, so they go on across the runs of one
    // window.
    options.Count = CheckStopAfter->isChecked() ? EditStopCount->value() : 0;

    // A new run for each start; Running() is true from here, which UpdatePorts and ApplyState read
    // below.
    m_run = std::make_unique<TStageRun>(*m_root, options);
    m_stopAsked = false;
    TStageRun::THooks hooks;
    // On the ports' threads, one at a time (the run's lock).
    hooks.Starts = [this](const QString &port, const QString &serial, const QString &version) {
        // The strings are captured by copy because the hook's reference arguments may not outlive
        // the call.
        QMetaObject::invokeMethod(
            this, [this, port, serial, version] { ScannerStarts(port, serial, version); }, Qt::QueuedConnection);
    };
    hooks.Done = [this](const TStageRecord &record) {
        // The end time is taken on the port's thread when the hook runs, not when the window shows
        // the row.
        const QDateTime ended = QDateTime::currentDateTime();
        WriteLog(Staging::LogLine(record));
        QString failure;
        {
            // The lock is shared with ShowReport and btnSaveReportClick; the failure text is taken
            // under the lock and logged after it is released.
            const std::lock_guard<std::mutex> lock(m_reportLock);
            m_report.Append(record);
            if (const TResult written = m_report.Write(); !written.Ok())
                failure = written.Text();
        }
        if (!failure.isEmpty())
            WriteLog(failure);
        QMetaObject::invokeMethod(
            this,
            [this, record, ended, failure] {
                // ShowReport comes first so the report label reflects this write when the row
                // appears.
                ShowReport(failure);
                ScannerDone(record, ended);
            },
            Qt::QueuedConnection);
    };
    hooks.PortFailed = [this](const QString &port, const TResult &failure) {
        // Every log line of the failure is written on the port's thread; only its text crosses to
        // the window.
        for (const QString &line : failure.LogLines())
            WriteLog(line);
        const QString text = failure.Text();
        QMetaObject::invokeMethod(
            this, [this, port, text] { PortFailed(port, text); }, Qt::QueuedConnection);
    };

    WriteLog(QStringLiteral("Préparation en série sur ") + names.join(QStringLiteral(", ")));
    // Each ticked port shows that it is waiting before any thread starts.
    for (const QString &port : std::as_const(names))
        SetPortState(port, QStringLiteral("Attente d'une douchette"), false);
    LblStatus->setText(QStringLiteral("Connecter les douchettes en configuration facile sur les ports cochés..."));
    // Now that Running() is true, the rows lose their checkable flag and Start and the port
    // controls are disabled.
    UpdatePorts();
    // Started after the rows are set up, so the first queued update finds its row's state already
    // written.
    m_run->Start(std::move(hooks));
    TimerRun->start();
    // The main window disables its scanner side on this signal.
    emit RunningChanged(true);
}

void TStagingWindow::btnStopClick()
{
    Stop();
}

void TStagingWindow::Stop()
{
    // Nothing without a run, or once a stop has been asked, so "Arrêter" and a confirmed close
    // together ask only once.
    if (!m_run || m_stopAsked)
        return;
    m_run->RequestStop();
    m_stopAsked = true;
    LblStatus->setText(QStringLiteral("Arrêt demandé : fin des échanges en cours..."));
    ApplyState();
}

void TStagingWindow::ScannerStarts(const QString &port, const QString &serial, const QString &version)
{
    SetPortState(port,
                 QStringLiteral("Préparation de ") + PrintableText(serial, QStringLiteral("(numéro inconnu)"))
                     + QStringLiteral(" (") + PrintableText(version, QStringLiteral("version inconnue"))
                     + QStringLiteral(")..."),
                 false);
}

void TStagingWindow::ScannerDone(const TStageRecord &record, const QDateTime &ended)
{
    // m_prepared or m_failed, whichever record.Ok selects, goes up by one.
    ++(record.Ok ? m_prepared : m_failed);
    const int row = GridResults->rowCount();
    GridResults->insertRow(row);
    // The time of day comes from the hook's end time, in HH:mm:ss format, for example "14:05:09".
    const QStringList texts{ended.toString(QStringLiteral("HH:mm:ss")),
                            record.Port,
                            PrintableText(record.Serial, QStringLiteral("(inconnu)")),
                            PrintableText(record.AppVersion, QStringLiteral("(inconnue)")),
                            PrintableText(record.Result),
                            FormatSeconds(record.Seconds) + QStringLiteral(" s")};
    for (int column = 0; column < texts.size(); ++column) {
        QTableWidgetItem *item = Staging::ReadOnlyItem(texts.at(column));
        if (!record.Ok) {
            item->setForeground(Staging::kFaultText);
            item->setBackground(Staging::kFaultBack);
        }
        GridResults->setItem(row, column, item);
    }
    // Not the colour alone: an icon and the words tell a failure too.
    GridResults->item(row, 4)->setIcon(
        style()->standardIcon(record.Ok ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical));
    GridResults->scrollToBottom();
    ShowCounts();
    // ", attente de la suivante" is added only while no stop was asked; RunOver chops it off, so
    // "Préparée : X, attente de la suivante" becomes "Préparée : X".
    SetPortState(record.Port,
                 (record.Ok ? QStringLiteral("Préparée : ") : QStringLiteral("En échec : "))
                     + PrintableText(record.Serial, QStringLiteral("(numéro inconnu)"))
                     + (m_stopAsked ? QString() : QStringLiteral(", attente de la suivante")),
                 !record.Ok);
}

void TStagingWindow::PortFailed(const QString &port, const QString &text)
{
    // Shown as a fault and kept at the run's end, because RunOver changes only the waiting texts.
    SetPortState(port, QStringLiteral("Inutilisable : ") + text, true);
}

void TStagingWindow::ShowReport(const QString &failure)
{
    QString path;
    {
        const std::lock_guard<std::mutex> lock(m_reportLock);
        // Read under the lock because the port threads change m_report in their Done hook.
        path = m_report.Path();
    }
    // A later write that went through makes the file whole again.
    QPalette colours = palette();
    if (!failure.isEmpty()) {
        LblReport->setText(QStringLiteral("Rapport non enregistré : ") + failure);
        colours.setColor(QPalette::WindowText, Staging::kFaultText);
    } else if (path.isEmpty()) {
        LblReport->setText(QStringLiteral("Rapport : aucun fichier"));
    } else {
        LblReport->setText(QStringLiteral("Rapport : ") + QDir::toNativeSeparators(path)
                           + QStringLiteral(" (réécrit après chaque douchette)"));
    }
    LblReport->setPalette(colours);
}

void TStagingWindow::WatchRun()
{
    // Polled every kWatchMs until the run reports Finished.
    if (!m_run || !m_run->Finished())
        return;
    // Stopped at once so that RunOver is queued only once per run.
    TimerRun->stop();
    // Behind the rows the ports' threads have queued before they ended.
    QMetaObject::invokeMethod(this, &TStagingWindow::RunOver, Qt::QueuedConnection);
}

void TStagingWindow::RunOver()
{
    // Guard for a queued call that finds no run.
    if (!m_run)
        return;
    // Finished already said every port has ended; Wait lets the threads go before the run is
    // released.
    m_run->Wait();
    m_run.reset();
    // No port waits any more; what each port came to stays.
    const QString waiting = QStringLiteral(", attente de la suivante");
    for (int row = 0; row < GridPorts->rowCount(); ++row) {
        QTableWidgetItem *state = GridPorts->item(row, StateColumn);
        // A port that never got a scanner goes back to an empty state.
        if (state->text() == QLatin1String("Attente d'une douchette"))
            state->setText(QString());
        else if (state->text().endsWith(waiting))
            state->setText(state->text().chopped(waiting.size()));
    }
    LblStatus->setText(m_stopAsked ? QStringLiteral("Préparation arrêtée") : QStringLiteral("Préparation terminée"));
    WriteLog(QStringLiteral("Fin de la préparation en série : ") + Staging::CountText(m_prepared, m_failed));
    // Cleared only after the status text above has read it.
    m_stopAsked = false;
    // With the run gone, the ticks become checkable again and ApplyState enables Start.
    UpdatePorts();
    emit RunningChanged(false);
    emit RunEnded();
    if (m_closeAfterStop) {
        // Cleared before close(): Running() is now false, so closeEvent accepts at once.
        m_closeAfterStop = false;
        close();
    }
}

// ---------------------------------------------------------------------------
// Report

void TStagingWindow::btnSaveReportClick()
{
    // Open during a run as well; the Done hooks write under the same lock.
    const QString path = RunFileDialog ? RunFileDialog(*ReportDialog) : QString();
    if (path.isEmpty())
        return;
    TResult result;
    {
        const std::lock_guard<std::mutex> lock(m_reportLock);
        // A copy kept under the lock: if Open or the first Write fails, the former report and file
        // come back.
        const TStageReport before = m_report;
        result = m_report.Open(path);
        if (result.Ok())
            result = m_report.Write();
        // A file that cannot take the report is not kept: the rows go on
        // to the former one, if any.
        if (!result.Ok())
            m_report = before;
    }
    if (!result.Ok()) {
        // On failure the label is not touched: it goes on showing the former file or the last
        // failure.
        ReportFailure(result);
        return;
    }
    // An empty failure shows the new file's path in the normal colour.
    ShowReport({});
}

// ---------------------------------------------------------------------------
// Showing and closing

void TStagingWindow::closeEvent(QCloseEvent *event)
{
    // Without a run the window closes at once.
    if (!Running()) {
        event->accept();
        return;
    }
    // During a run the close never passes here; RunOver calls close() again once the run has
    // ended.
    event->ignore();
    // Already stopping for a close: it comes once the run has ended.
    if (m_closeAfterStop || !Confirm || !Confirm(StopQuestion()))
        return;
    // Set before Stop so that RunOver knows to close the window.
    m_closeAfterStop = true;
    Stop();
}

// Not for the window system's own (a minimised window is still open).
void TStagingWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows and hides made by the program emit OpenChanged; ones coming from the window
    // system do not.
    if (!event->spontaneous())
        emit OpenChanged(true);
}

void TStagingWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        emit OpenChanged(false);
}

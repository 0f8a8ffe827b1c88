#pragma once
// The window's scanner side: the four actions of the "&Douchette" menu and
// tool bar (connect or disconnect, Get Config, Load Config, Get Infos)
// bound to the scanner controller, which does the work and announces it.
// This class feeds it the window's choices (the port list, Auto, Socle,
// the fields, the read-back option) and shows what it announces: the
// blinking prompt, the progress window, messages, the status bar, "Scan
// Infos", the actions' captions and enabled states.
//
// One exchange at a time (the controller's rule): while a connect, a
// transfer or a port search runs, the scanner actions, "Actualiser COM",
// the port list, the Auto and Socle boxes and "Préparation en série..."
// are disabled, and a handler entered anyway starts nothing. A close request ends the running exchange
// at its next wait; once the controller has ended the link, the window is
// closed again.

#include "scanner_controller.h"

#include <QObject>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QPushButton;
class TMainForm;

// The window's controls that the scanner side reads and drives: the four
// actions, the read-back option, "Actualiser COM", the port list and the
// Auto and Socle boxes, and "Préparation en série...".
struct TScannerControls
{
    QAction *ScanConnect = nullptr, *ScanGetConfig = nullptr, *ScanLoadConfig = nullptr, *ScanGetInfos = nullptr;
    QAction *VerifyAfterLoad1 = nullptr;
    QAction *Staging1 = nullptr;
    QPushButton *btnSearchCOM = nullptr;
    QComboBox *ComboComPort = nullptr;
    QCheckBox *CheckAutoConnect = nullptr, *CheckCraddle = nullptr;
};

class TScannerActions final : public QObject
{
    Q_OBJECT

public:
    // The controller sets the driver up with these values; the window
    // hands over the controls it built.
    TScannerActions(TMainForm &form, const TScannerLinkSetup &setup, const TScannerControls &controls);

    TScannerController &Controller() { return *m_controller; }
    // What the last information block said (ScannerKernelCode,
    // ScannerDeviceFlag, ScannerAppVersion).
    TScannerValues &Values() { return m_controller->Values(); }
    const TScannerValues &Values() const { return m_controller->Values(); }

    // A connect, a transfer or a port search is running.
    bool Busy() const { return m_controller->Busy(); }

    // The connect with its retries on the port list's choice: the shown
    // entry, or every entry in turn with "Auto"; "Socle" asks for the
    // cradle's speed negotiation. True when a scanner answered.
    bool ConnectScan();

    // "Actualiser COM": a link that is up is ended first (command 4, port
    // closed, the disconnected state shown), then search runs. Nothing
    // while another exchange runs.
    void RefreshPorts(const std::function<void()> &search);

    // While the staging window is open, its run owns the ports: this side
    // only ends the link it has (disconnect); connect, the transfers, the
    // port list, Auto, Socle and "Actualiser COM" wait until it closes.
    void SetStagingOpen(bool open);

public slots:
    void ScanConnectExecute();
    void ScanGetConfigExecute();
    void ScanLoadConfigExecute();
    void ScanGetInfosExecute();

private:
    // The port list's choice: the entry shown, or (Auto) every entry.
    TPortChoice PortChoice() const;
    // Auto and the port recorded in config.txt.
    void RecordPort(const QString &portName);
    // The enabled states and the connect action's face from the
    // controller's state and link.
    void ApplyState();
    // The exchange a close request stopped is over: the window closes again.
    void ResumeClose();

    TMainForm &m_form;
    TScannerControls m_controls;
    TScannerController *m_controller;
    bool m_stagingOpen = false;
};

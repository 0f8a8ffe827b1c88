#pragma once
// The window's scanner side: the four actions of the "&Douchette" menu and
// tool bar (connect or disconnect, Get Config, Load Config, Get Infos), the
// connect with its blinking prompt, the progress window during transfers,
// "Scan Infos" and the scanner values the image codec reads. The work itself
// is the scanner session that orvandel-cli runs too; this class only feeds it
// the window's choices and shows what comes back.
//
// One exchange at a time: the driver's waits let the window process its
// messages, so a click, a shortcut or a close can arrive in the middle of an
// exchange. While a connect, a transfer or a port search runs, the scanner
// actions, "Actualiser COM", the port list and the Auto and Socle boxes are
// disabled, and a handler entered anyway starts nothing. A close request
// ends the running exchange at its next wait (the driver's cancel
// predicate); the action then shows nothing, ends the link, closes the port
// and, once returned, closes the window again.

#include "scanner_session.h"
#include "scanner_values.h"

#include <QObject>
#include <functional>

class TMainForm;

class TScannerActions final : public QObject
{
    Q_OBJECT

public:
    explicit TScannerActions(TMainForm &form);

    // What the last information block said (ScannerKernelCode,
    // ScannerDeviceFlag, ScannerAppVersion).
    TScannerValues &Values() { return m_values; }
    const TScannerValues &Values() const { return m_values; }
    TScannerSession &Session() { return m_session; }

    // A connect, a transfer or a port search is running.
    bool Busy() const { return m_busy; }

    // The connect with its retries on the port list's choice: the shown
    // entry, or every entry in turn with "Auto"; "Socle" asks for the
    // cradle's speed negotiation. True when a scanner answered.
    bool ConnectScan();

    // "Actualiser COM": a link that is up is ended first (command 4, port
    // closed, the disconnected state shown), then search runs. Nothing
    // while another exchange runs.
    void RefreshPorts(const std::function<void()> &search);

public slots:
    void ScanConnectExecute();
    void ScanGetConfigExecute();
    void ScanLoadConfigExecute();
    void ScanGetInfosExecute();

private:
    class TExchange;
    friend class TExchange;

    // The port list's choice: the entry shown, or (Auto) every entry.
    TPortChoice PortChoice() const;
    void GetInfos();
    void Disconnect();
    // Connected: caption, hint and image of the disconnect form, the
    // transfer actions on, Auto and the port recorded in config.txt.
    void OnConnected();
    // The enabled states and the connect action's face from the link state
    // and whether an exchange runs.
    void ApplyState();
    // Once an exchange has ended: after a close request, the link is ended
    // and the window closed again.
    void ExchangeEnded();

    TMainForm &m_form;
    TScannerValues m_values;
    TScannerSession m_session;
    bool m_busy = false;
    bool m_linked = false;
};

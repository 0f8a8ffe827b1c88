#pragma once
// The scanner actions without widgets, one copy for the window and for
// orvandel-cli: connect with the window's retries, the information block,
// Get Config into a configuration document, Load Config from a validated
// document, end of the link. Each action writes the log lines the window
// writes for it and returns its failure as a TResult; nothing here shows
// anything: the caller passes a failure to ReportFailure (message box in
// the window, standard error in orvandel-cli).
//
// The session works on a driver and scanner values that outlive it: the
// window keeps both for the whole run, orvandel-cli makes them per command.
//
// A transfer whose waits the driver's cancel predicate ended (the window is
// closing) comes back as a failure without code, logged nowhere and not
// meant to be shown: the caller that cancelled knows why.

#include "block_protocol.h"
#include "com_cipher.h"
#include "config_document.h"
#include "connect_scan.h"
#include "field_validation.h"
#include "result.h"
#include "scanner_values.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the connect tries: the listed ports, the selected entry (without
// Auto), every entry in turn (Auto), and the cradle's speed negotiation.
struct TPortChoice
{
    QStringList Ports;
    int Selected = 0;
    bool Auto = false;
    bool Cradle = false;
};

struct TScannerSessionHooks
{
    // Clock, pending messages, the 1 ms pause, the window closing, the
    // blinking prompt and the Auto entry being tried.
    TConnectScanHooks Connect;
    // After a successful connect, before "Douchette connectée sur port ..."
    // is logged: the window records the port and Auto in its settings here.
    std::function<void()> Connected;
    // A transfer is about to start: the window opens its progress box with
    // this title ("Get Config", "Load Config", "Get Scan Infos"). The action
    // returns with the box still open, so that the caller shows a failure
    // and closes the box in the order it wants (Load Config's failure in
    // front of the box, the others after it closed).
    std::function<void(const QString &title)> TransferStarts;
    // (position, maximum) for every transfer.
    TProgressCallback Progress;
};

// What the read-back after the last Load Config found.
enum class TReadBack {
    Off,         // not asked for, or the load did not get that far
    Verified,    // "Configuration vérifiée"
    Unavailable, // "Configuration chargée, relecture impossible"
    Different,   // "Configuration relue différente de celle envoyée : <field>"
};

class TScannerSession
{
public:
    TScannerSession(TComCipher80XX &driver, TScannerValues &values, TScannerSessionHooks hooks = {});

    // ConnectScan, then on success "Douchette connectée sur port <name>" is
    // logged. On failure the port is closed and "La douchette n'a pas pu se
    // connecter" is logged; the result carries that sentence and the
    // driver's last error code (0 when it has none), with nothing more to
    // log: the window shows nothing, orvandel-cli prints the code's text.
    // A scanner that answers with a protocol version other than 1 has been
    // refused by the handshake and no frame could pass: that connect fails
    // too, with 20205, and the link is not left up.
    TResult Connect(const TPortChoice &choice);
    // Why the last Connect failed, naming the port, for the window's status
    // bar: "Aucune douchette ne répond sur <port>" (every port tried, with
    // Auto), "Impossible d'ouvrir <port> : <raison>", "Protocole de
    // communication non supporté (version <n>)", "Aucun port COM à
    // essayer". Empty after a success and after a connect that the
    // window's closing stopped.
    const QString &ConnectFailure() const { return m_connectFailure; }

    // The information block ("Get Infos Config...", "Infos Config : ...")
    // as "Scan Infos" lines; the scanner values take what it tells. Error
    // 20210 when nothing came.
    TResult GetInfos(QStringList &lines);

    // The scanner's "TempCfg" read into a configuration document ("Get
    // Config..."). Error 20210 when nothing came; the image reader's result
    // when the image is faulty. The document is there only when the image
    // read cleanly, so a corrupted transfer never replaces a configuration.
    TResult GetConfig(std::optional<TXMLConfigType> &document);

    // Validates the fields the document was built from, encodes the
    // document for the scanner's application and sends it ("Load
    // Config..."). The validation's failure or the writer's sentence come
    // back before anything is sent or logged; error 20211 when the scanner
    // did not acknowledge the image.
    TResult LoadConfig(const TFieldValues &fields, const TXMLConfigType &root);
    // The same for a configuration file: its fields judged as the window
    // would hold them after opening it (ValidateDocument).
    TResult LoadConfig(const TXMLConfigType &root);
    // The same for a document built from fields the caller has just
    // validated (the window's FormToConfig).
    TResult LoadValidatedConfig(const TXMLConfigType &root);

    // After the scanner acknowledged the whole image, read "TempCfg" back
    // (command 16, its own progress box "Relecture de la config" from an
    // empty bar) and compare it with what was sent, both decoded by the
    // image reader with the same scanner values. Nothing back (no answer,
    // the port lost): logged "Configuration chargée, relecture impossible :
    // " + the reason, success, since the load itself went through. The
    // same fields: logged "Configuration vérifiée", success. Otherwise a
    // failure "Configuration relue différente de celle envoyée : " + the
    // caption of the first differing field (or the reader's sentence for an
    // image that does not read), logged with the same text. On by default.
    void SetVerifyAfterLoad(bool on) { m_verifyAfterLoad = on; }
    bool VerifyAfterLoad() const { return m_verifyAfterLoad; }
    TReadBack LastReadBack() const { return m_lastReadBack; }
    // The read-back's sentence as logged; empty while it is Off.
    const QString &LastReadBackText() const { return m_lastReadBackText; }

    // What the window tells of a Load Config that returned `load`: the
    // failure to show in a message box (the load's own, a difference, or a
    // read-back that could not be made, whose log line is written already),
    // or, for a verified copy, the status bar's "Configuration vérifiée".
    struct TLoadReport
    {
        std::optional<TResult> Shown;
        QString Status;
    };
    TLoadReport ReportLoad(const TResult &load) const;

    // Command 4 and the port closed, when the port is open. Nothing logged
    // (the window's shutdown).
    void EndLink();
    // EndLink, then "Douchette déconnectée" logged (the window's disconnect).
    void Disconnect();

private:
    // The transfer's own code, or 20205 when the scanner speaks another
    // protocol version (no frame can pass then).
    TResult TransferFailure(TErrorCode transferCode) const;
    TResult Send(const TXMLConfigType &root);
    TResult CheckReadBack(const QByteArray &sent);
    // ConnectFailure when no scanner answered.
    QString NoScannerText(const TPortChoice &choice) const;
    void TransferStarts(const QString &title) const;

    TComCipher80XX &m_driver;
    TScannerValues &m_values;
    TScannerSessionHooks m_hooks;
    bool m_verifyAfterLoad = true;
    TReadBack m_lastReadBack = TReadBack::Off;
    QString m_lastReadBackText;
    QString m_connectFailure;
};

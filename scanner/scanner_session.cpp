/*
 * The scanner actions shared by the window and orvandel-cli, each returning a TResult and leaving
 * display to the caller. Connect runs ConnectScan, then checks the scanner's protocol version, and
 * on failure keeps a sentence for the status bar. GetInfos and GetConfig fetch a file through
 * GetFile; the scanner values that GetInfos fills are the same ones the image reader and writer
 * are given. The three load entries differ only in how they validate, then meet in Send, which
 * encodes the image, sends it and may read it back. The read-back's outcome stays in two members
 * until ReportLoad turns it into a message box or a status line.
 */
#include "scanner_session.h"

#include "file_commands.h"
#include "image_format.h"
#include "image_reader.h"
#include "image_writer.h"
#include "log.h"
#include "port_search.h"
#include "readback_check.h"
#include "scanner_info.h"

#include <utility>

// Only references are kept, so every action works on the caller's driver and values.
TScannerSession::TScannerSession(TComCipher80XX &driver, TScannerValues &values, TScannerSessionHooks hooks)
    : m_driver(driver), m_values(values), m_hooks(std::move(hooks))
{}

TResult TScannerSession::Connect(const TPortChoice &choice)
{
    // Cleared first, so that a success, or a connect that the window's closing stopped, never
    // shows an earlier failure's sentence.
    m_connectFailure.clear();
    const bool answered =
        ConnectScan(m_driver, choice.Ports, choice.Selected, choice.Auto, choice.Cradle, m_hooks.Connect);
    // A scanner that answered with an unsupported protocol takes the failure path below.
    if (answered && m_driver.IsProtocolSupported()) {
        if (m_hooks.Connected)
            m_hooks.Connected();
        WriteLog(QStringLiteral("Douchette connectée sur port ") + m_driver.PortName());
        return TResult::Success();
    }
    // The driver's own error is the code unless the protocol case replaces it.
    TErrorCode code = m_driver.LastError();
    if (answered) {
        // The handshake has told the scanner no: nothing would pass on this
        // link, so it is not kept up.
        code = ErrorCodes::ProtocolVersion;
        m_connectFailure =
            QStringLiteral("Protocole de communication non supporté (version %1)").arg(m_driver.ProtocolVersion());
    } else if (!(m_hooks.Connect.CloseRequested && m_hooks.Connect.CloseRequested())) {
        // A silent line gets its sentence only when the window's closing did not end the connect.
        m_connectFailure = NoScannerText(choice);
    }
    // Closed on every failure, including a port that opened but got no answer.
    m_driver.Close();
    const QString text = QStringLiteral("La douchette n'a pas pu se connecter");
    WriteLog(text);
    // Unlogged, since the same sentence was just written to the log.
    return TResult::Failure(code, text).Unlogged();
}

QString TScannerSession::NoScannerText(const TPortChoice &choice) const
{
    const QString port = m_driver.PortName();
    // With no list, or no Auto and no port name, nothing was tried at all.
    if (choice.Ports.isEmpty() || (!choice.Auto && port.isEmpty()))
        return QStringLiteral("Aucun port COM à essayer");
    // Without Auto an open that fails ends the connect at once; with Auto
    // the other ports were tried too, and none answered.
    if (!choice.Auto && m_driver.LastError() == ErrorCodes::OpenPort)
        return OpenFailureText(port, m_driver.OpenFailure());
    // With Auto and ports "COM3" and "COM4" this gives "Aucune douchette ne répond sur COM3,
    // COM4"; without Auto only the driver's port is named.
    return QStringLiteral("Aucune douchette ne répond sur ")
           + (choice.Auto ? choice.Ports.join(QStringLiteral(", ")) : port);
}

namespace {
TResult Interrupted()
{
    return TResult::Failure(QStringLiteral("Échange avec la douchette interrompu")).Unlogged();
}
} // namespace

TResult TScannerSession::GetInfos(QStringList &lines)
{
    // The progress box opens from the callback, after the "Get Infos Config..." log line and
    // before the transfer.
    if (!GetScannerInfos(m_driver, lines, m_values, m_hooks.Progress,
                         [this] { TransferStarts(QStringLiteral("Get Scan Infos")); }))
        return TransferFailure(ErrorCodes::GetConfig);
    return TResult::Success();
}

TResult TScannerSession::GetConfig(std::optional<TXMLConfigType> &document)
{
    // Reset first, so every failure path leaves no document.
    document.reset();
    TransferStarts(QStringLiteral("Get Config"));
    WriteLog(QStringLiteral("Get Config..."));
    QByteArray image;
    GetFile(QLatin1String(FileName::Config), image, Command::GetConfig, m_hooks.Progress, m_driver, kImageMaxSize);
    // A cancel ends the action as interrupted even when some bytes came.
    if (image.isEmpty() || m_driver.Cancelled())
        return TransferFailure(ErrorCodes::GetConfig);
    TImageReadResult read = ReadConfigImage(image, m_values);
    if (read.Status == TImageReadStatus::Ok)
        document = std::move(read.Root);
    // On a faulty image the reader's result is returned and the document stays empty.
    return read.Result;
}

TResult TScannerSession::LoadConfig(const TFieldValues &fields, const TXMLConfigType &root)
{
    const TResult validation = ValidateFields(fields);
    // A failed validation returns before anything is encoded, logged or sent.
    return validation.Ok() ? Send(root) : validation;
}

TResult TScannerSession::LoadConfig(const TXMLConfigType &root)
{
    const TResult validation = ValidateDocument(root);
    return validation.Ok() ? Send(root) : validation;
}

TResult TScannerSession::LoadValidatedConfig(const TXMLConfigType &root)
{
    return Send(root);
}

TResult TScannerSession::Send(const TXMLConfigType &root)
{
    // Reset before anything can fail, so ReportLoad never shows a previous load's read-back.
    m_lastReadBack = TReadBack::Off;
    m_lastReadBackText.clear();
    // Encoding comes before the log line and the progress box: an image the writer refuses starts
    // no transfer.
    const TImageWriteResult image = WriteConfigImage(root, m_values);
    if (!image.Ok())
        return image.Result;
    WriteLog(QStringLiteral("Load Config..."));
    TransferStarts(QStringLiteral("Load Config"));
    if (!PutFile(QLatin1String(FileName::Config), image.Image, Command::LoadConfig, m_hooks.Progress, m_driver))
        return TransferFailure(ErrorCodes::LoadConfig);
    if (!m_verifyAfterLoad)
        return TResult::Success();
    return CheckReadBack(image.Image);
}

TResult TScannerSession::CheckReadBack(const QByteArray &sent)
{
    // A transfer of its own: on a slow line a bar left full from the load
    // would look hung.
    TransferStarts(QStringLiteral("Relecture de la config"));
    QByteArray back;
    GetFile(QLatin1String(FileName::Config), back, Command::GetConfig, m_hooks.Progress, m_driver, kImageMaxSize);
    // A cancel during the read-back is reported as an interruption, ahead of any comparison.
    if (m_driver.Cancelled())
        return Interrupted();
    // The sent image is decoded with the same values as the one read back, so the two are compared
    // on equal terms.
    const TImageReadResult mine = ReadConfigImage(sent, m_values);
    QString reason;
    if (back.isEmpty())
        reason = m_driver.Opened() ? TError().ErrorText(TransferErrorCode(m_driver, ErrorCodes::GetConfig))
                                   : QStringLiteral("port ") + m_driver.PortName() + QStringLiteral(" perdu");
    else if (mine.Status != TImageReadStatus::Ok)
        reason = mine.Result.Text();
    if (!reason.isEmpty()) {
        m_lastReadBack = TReadBack::Unavailable;
        m_lastReadBackText = QStringLiteral("Configuration chargée, relecture impossible : ") + reason;
        WriteLog(m_lastReadBackText);
        // Success, since the scanner acknowledged the whole load.
        return TResult::Success();
    }
    const TImageReadResult theirs = ReadConfigImage(back, m_values);
    const QString field =
        theirs.Status == TImageReadStatus::Ok ? FirstDifferingField(*mine.Root, *theirs.Root) : theirs.Result.Text();
    if (field.isEmpty()) {
        m_lastReadBack = TReadBack::Verified;
        m_lastReadBackText = QStringLiteral("Configuration vérifiée");
        WriteLog(m_lastReadBackText);
        return TResult::Success();
    }
    m_lastReadBack = TReadBack::Different;
    m_lastReadBackText = QStringLiteral("Configuration relue différente de celle envoyée : ") + field;
    return TResult::Failure(m_lastReadBackText);
}

TScannerSession::TLoadReport TScannerSession::ReportLoad(const TResult &load) const
{
    TLoadReport report;
    // A failed load, a difference included, is shown as is. An unavailable read-back becomes an
    // unlogged failure, since its line was logged already. A verified copy gives only the status
    // text, and Off gives an empty report.
    if (!load.Ok())
        report.Shown = load;
    else if (m_lastReadBack == TReadBack::Unavailable)
        report.Shown = TResult::Failure(m_lastReadBackText).Unlogged();
    else if (m_lastReadBack == TReadBack::Verified)
        report.Status = m_lastReadBackText;
    return report;
}

void TScannerSession::EndLink()
{
    // A closed port means nothing is sent, so Disconnect after a failed connect only logs.
    if (!m_driver.Opened())
        return;
    ::EndLink(m_driver);
    m_driver.Close();
}

void TScannerSession::Disconnect()
{
    EndLink();
    WriteLog(QStringLiteral("Douchette déconnectée"));
}

TResult TScannerSession::TransferFailure(TErrorCode transferCode) const
{
    // A cancel takes precedence over the transfer's own error code.
    if (m_driver.Cancelled())
        return Interrupted();
    return TResult::Failure(TransferErrorCode(m_driver, transferCode));
}

void TScannerSession::TransferStarts(const QString &title) const
{
    // The hook is optional: without it a transfer starts with no box.
    if (m_hooks.TransferStarts)
        m_hooks.TransferStarts(title);
}

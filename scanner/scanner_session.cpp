#include "scanner_session.h"

#include "file_commands.h"
#include "image_format.h"
#include "image_reader.h"
#include "image_writer.h"
#include "log.h"
#include "readback_check.h"
#include "scanner_info.h"

#include <utility>

TScannerSession::TScannerSession(TComCipher80XX &driver, TScannerValues &values, TScannerSessionHooks hooks)
    : m_driver(driver), m_values(values), m_hooks(std::move(hooks))
{}

TResult TScannerSession::Connect(const TPortChoice &choice)
{
    if (!ConnectScan(m_driver, choice.Ports, choice.Selected, choice.Auto, choice.Cradle, m_hooks.Connect)) {
        m_driver.Close();
        const QString text = QStringLiteral("La douchette n'a pas pu se connecter");
        WriteLog(text);
        return TResult::Failure(m_driver.LastError(), text).Unlogged();
    }
    if (m_hooks.Connected)
        m_hooks.Connected();
    WriteLog(QStringLiteral("Douchette connectée sur port ") + m_driver.PortName());
    return TResult::Success();
}

namespace {
TResult Interrupted()
{
    return TResult::Failure(QStringLiteral("Échange avec la douchette interrompu")).Unlogged();
}
} // namespace

TResult TScannerSession::GetInfos(QStringList &lines)
{
    if (!GetScannerInfos(m_driver, lines, m_values, m_hooks.Progress,
                         [this] { TransferStarts(QStringLiteral("Get Scan Infos")); }))
        return TransferFailure(ErrorCodes::GetConfig);
    return TResult::Success();
}

TResult TScannerSession::GetConfig(std::optional<TXMLConfigType> &document)
{
    document.reset();
    TransferStarts(QStringLiteral("Get Config"));
    WriteLog(QStringLiteral("Get Config..."));
    QByteArray image;
    GetFile(QLatin1String(FileName::Config), image, Command::GetConfig, m_hooks.Progress, m_driver, kImageMaxSize);
    if (image.isEmpty() || m_driver.Cancelled())
        return TransferFailure(ErrorCodes::GetConfig);
    TImageReadResult read = ReadConfigImage(image, m_values);
    if (read.Status == TImageReadStatus::Ok)
        document = std::move(read.Root);
    return read.Result;
}

TResult TScannerSession::LoadConfig(const TFieldValues &fields, const TXMLConfigType &root)
{
    const TResult validation = ValidateFields(fields);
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
    m_lastReadBack = TReadBack::Off;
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
    // The progress box keeps showing the load, complete.
    QByteArray back;
    GetFile(QLatin1String(FileName::Config), back, Command::GetConfig, nullptr, m_driver, kImageMaxSize);
    if (m_driver.Cancelled())
        return Interrupted();
    const TImageReadResult mine = ReadConfigImage(sent, m_values);
    if (back.isEmpty() || mine.Status != TImageReadStatus::Ok) {
        m_lastReadBack = TReadBack::Unavailable;
        WriteLog(QStringLiteral("Configuration chargée, relecture impossible"));
        return TResult::Success();
    }
    const TImageReadResult theirs = ReadConfigImage(back, m_values);
    const QString field =
        theirs.Status == TImageReadStatus::Ok ? FirstDifferingField(*mine.Root, *theirs.Root) : theirs.Result.Text();
    if (field.isEmpty()) {
        m_lastReadBack = TReadBack::Verified;
        WriteLog(QStringLiteral("Configuration vérifiée"));
        return TResult::Success();
    }
    m_lastReadBack = TReadBack::Different;
    return TResult::Failure(QStringLiteral("Configuration relue différente de celle envoyée : ") + field);
}

void TScannerSession::EndLink()
{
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
    if (m_driver.Cancelled())
        return Interrupted();
    return TResult::Failure(TransferErrorCode(m_driver, transferCode));
}

void TScannerSession::TransferStarts(const QString &title) const
{
    if (m_hooks.TransferStarts)
        m_hooks.TransferStarts(title);
}

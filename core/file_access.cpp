#include "file_access.h"

#include "system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr qint64 kReadPiece = 64 * 1024;

// The system's reason for the last failed call, else a plain French one.
QString LastReason(const QString &fallback)
{
    const std::uint32_t code = LastSystemError();
    if (code != 0) {
        const QString text = SystemErrorMessage(code).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

QString NotRegularReason(const QFileInfo &info)
{
    if (info.isDir())
        return QStringLiteral("c'est un dossier, pas un fichier");
    return QStringLiteral("ce n'est pas un fichier ordinaire");
}

} // namespace

bool ReadWholeFile(const QString &path, qint64 maxSize, QByteArray &bytes, QString &reason)
{
    bytes.clear();
    const QFileInfo info(path);
    if (!info.exists()) {
        reason = QStringLiteral("le fichier n'existe pas");
        return false;
    }
    if (!info.isFile()) {
        reason = NotRegularReason(info);
        return false;
    }
    if (info.size() > maxSize) {
        reason = QStringLiteral("le fichier est trop gros (plus de %1 octets)").arg(maxSize);
        return false;
    }
    QFile file(path);
    ClearLastSystemError();
    if (!file.open(QIODevice::ReadOnly)) {
        reason = LastReason(QStringLiteral("lecture impossible"));
        return false;
    }
    // Sized from what the file held when measured, plus one byte to see that
    // it has grown since (or that it is one of the system's files that claim
    // no size); only then is it read on, a piece at a time, up to one byte
    // past the limit. Reserving the whole limit up front cost an allocation
    // of the limit (4 MiB for a configuration) for every file opened.
    ClearLastSystemError();
    qint64 asked = info.size() + 1;
    bytes = file.read(asked);
    while (bytes.size() == asked && bytes.size() <= maxSize && file.error() == QFileDevice::NoError) {
        const qint64 piece = std::min(kReadPiece, maxSize + 1 - bytes.size());
        asked = bytes.size() + piece;
        bytes += file.read(piece);
    }
    if (file.error() != QFileDevice::NoError) {
        reason = LastReason(QStringLiteral("lecture impossible"));
        bytes.clear();
        return false;
    }
    if (bytes.size() > maxSize) {
        reason = QStringLiteral("le fichier est trop gros (plus de %1 octets)").arg(maxSize);
        bytes.clear();
        return false;
    }
    return true;
}

bool ReplaceFile(const QString &path, const QByteArray &bytes, QString &reason)
{
    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isFile()) {
            reason = NotRegularReason(info);
            return false;
        }
        // The mode's write bits, not only isWritable(): root may write
        // anything, yet a file made read-only is a refusal to be rewritten,
        // as it is for the Windows file API. (WriteUser would ask the
        // system for the current user, root included, so it is left out.)
        const QFileDevice::Permissions write =
            QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!info.isWritable() || !(info.permissions() & write)) {
            reason = QStringLiteral("le fichier est en lecture seule");
            return false;
        }
    }

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    ClearLastSystemError();
    if (!file.open(QIODevice::WriteOnly)) {
        reason = LastReason(QStringLiteral("écriture impossible"));
        return false;
    }
    ClearLastSystemError();
    if (file.write(bytes) != bytes.size()) {
        reason = LastReason(QStringLiteral("écriture impossible"));
        file.cancelWriting();
        return false;
    }
    ClearLastSystemError();
    if (!file.commit()) {
        reason = LastReason(QStringLiteral("écriture impossible"));
        return false;
    }
    return true;
}

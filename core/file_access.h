#pragma once
// Whole-file reads and writes of the files the tool exchanges with its user
// (configurations, images, config.txt), with the reason of a failure in
// French. The reasons are clauses ("Permission non accordée") that callers
// put after their own sentence.

#include <QByteArray>
#include <QString>

// Reads the whole of a regular file of at most maxSize bytes. Anything else
// is refused before it is opened: a missing path, a folder, a FIFO or a
// device (whose open or read could block for ever), a file above maxSize.
bool ReadWholeFile(const QString &path, qint64 maxSize, QByteArray &bytes, QString &reason);

// Replaces a file with `bytes`. Written to a temporary file beside it and
// renamed over it where the folder allows that, so a crash leaves either the
// whole old file or the whole new one; where the folder does not (a shared
// or installed folder where only the file is writable), written in place.
// Refused before anything is touched: a path that exists and is not a
// regular file (a FIFO, a device, a folder is never replaced by a file),
// and a read-only file, also for a user such as root whom permissions do
// not stop.
bool ReplaceFile(const QString &path, const QByteArray &bytes, QString &reason);

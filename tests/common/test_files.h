#pragma once
// Whole files as the tests hand them to the code and read back what it
// wrote: plain QFile, none of the checks of core/file_access.h, so that a
// test never depends on the code it is testing to set up or look.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

// The file's bytes; `whenUnreadable` when it cannot be opened (pass a
// marker no real content equals where "missing" and "empty" must differ).
inline QByteArray ReadFileBytes(const QString &path, const QByteArray &whenUnreadable = {})
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : whenUnreadable;
}

// Replaces the file with `bytes`, making its folder first; false when any
// step fails.
inline bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size();
}

// WriteFileBytes where the test cannot go on without the file: a failed
// write fails the running test.
inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY2(WriteFileBytes(path, bytes), qPrintable(path));
}

#pragma once
// Helpers shared by the web tests: logging into a private folder.

#include "appinfo.h"
#include "codepage.h"
#include "log.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

class TWebLogCapture
{
public:
    TWebLogCapture()
    {
        SetAppDir(m_dir.path() + QLatin1Char('/'));
        LogMode = true;
    }
    ~TWebLogCapture() { LogMode = false; }
    TWebLogCapture(const TWebLogCapture &) = delete;
    TWebLogCapture &operator=(const TWebLogCapture &) = delete;

    // The messages of the lines written so far, without their date and time.
    QStringList Messages() const
    {
        QFile file(LogFilePath(QDateTime::currentDateTime()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList messages;
        for (const QString &line : FromAnsi(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            messages.append(line.section(QStringLiteral(" - "), 1));
        return messages;
    }
    // The raw lines, date and time included.
    QStringList Lines() const
    {
        QFile file(LogFilePath(QDateTime::currentDateTime()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return FromAnsi(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
};

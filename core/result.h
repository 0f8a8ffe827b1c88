#pragma once
// How a failure leaves headless code: its error code (0 when it has none, as
// for a file or a conversion error), the French sentence for the user, and
// the lines the log gets once the user has seen it. Headless operations
// return a TResult and show nothing; the window and orvandel-cli pass a
// failure to ReportFailure (a message box there, standard error here).

#include "error.h"

#include <QString>
#include <QStringList>

class TResult
{
public:
    static TResult Success() { return TResult(); }
    // TError().ErrorText(code), logged with the same text.
    static TResult Failure(TErrorCode code);
    // A sentence without a code, logged with the same text.
    static TResult Failure(const QString &text);
    // A sentence with the code behind it, logged with the same text.
    static TResult Failure(TErrorCode code, const QString &text);

    // The same failure, shown but not logged (conversion and file errors,
    // or a failure whose log line its operation has already written).
    TResult Unlogged() const;
    // The same failure with one more log line after the ones it has.
    TResult ThenLog(const QString &line) const;

    bool Ok() const { return !m_failed; }
    TErrorCode Code() const { return m_code; }
    const QString &Text() const { return m_text; }
    // What the log gets after the text was shown, in order.
    const QStringList &LogLines() const { return m_logLines; }

private:
    bool m_failed = false;
    TErrorCode m_code = 0;
    QString m_text;
    QStringList m_logLines;
};

// For the window and orvandel-cli only: a failure's text through
// ShowMessage, then its log lines. Nothing for a success.
void ReportFailure(const TResult &result);

/*
 * Builds the failures that headless operations return, and shows them. Each Failure factory makes
 * the shown text the only log line. Unlogged and ThenLog return changed copies and leave the
 * original as it was. ReportFailure shows the text, then writes the log lines in order.
 */
#include "result.h"

#include "log.h"
#include "message_box.h"

TResult TResult::Failure(TErrorCode code)
{
    return Failure(code, TError().ErrorText(code));
}

TResult TResult::Failure(const QString &text)
{
    // Code 0 marks a failure that has no error code.
    return Failure(0, text);
}

TResult TResult::Failure(TErrorCode code, const QString &text)
{
    TResult result;
    result.m_failed = true;
    result.m_code = code;
    result.m_text = text;
    result.m_logLines = QStringList{text};
    return result;
}

TResult TResult::Unlogged() const
{
    TResult result = *this;
    result.m_logLines.clear();
    return result;
}

TResult TResult::ThenLog(const QString &line) const
{
    TResult result = *this;
    result.m_logLines.append(line);
    return result;
}

void ReportFailure(const TResult &result)
{
    if (result.Ok())
        return;
    // The user sees the message first; the log follows, as the window's
    // message boxes are modal.
    ShowMessage(result.Text());
    for (const QString &line : result.LogLines())
        WriteLog(line);
}

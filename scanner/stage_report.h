#pragma once
// The preparation report, one copy for orvandel-cli stage and the window's
// "Préparation en série": one row per scanner (port, serial number,
// application version, result, seconds) as CSV in UTF-8, RFC 4180 (comma,
// CRLF, a field quoted when it holds a comma, a quote, CR or LF, quotes
// doubled).
//
// The serial number and the version come from the scanner, and a report is
// opened in a spreadsheet: a cell that starts with =, +, -, @, a tab or a
// CR would be read there as a formula (or have its first character eaten),
// so such a cell is written with a leading apostrophe, which keeps it text.
//
// The file is rewritten whole after each scanner, so that it is complete
// whenever the run ends; an existing report is carried on (its rows kept
// before ours), any other file of that name is refused and left alone.

#include "result.h"

#include <QByteArray>
#include <QString>

struct TStageRecord;

// One cell as the report writes it: made safe from formulas, then quoted
// as RFC 4180 asks.
QByteArray StageReportCell(const QString &text);
// The header row, which names the columns of the CLI's printed line.
QByteArray StageReportHeader();
QByteArray StageReportRow(const TStageRecord &record);
QString FormatSeconds(double seconds);

// What a scanner says, for one line of a terminal, a log or a table: no
// control character of its may break the line or move the cursor (each
// becomes '?'); whenEmpty stands for a missing value.
QString PrintableText(const QString &text, const QString &whenEmpty = {});

class TStageReport
{
public:
    // Where the report goes from now on; nothing is written here. An
    // existing report at that path is carried on; a missing or empty file
    // starts with the header; anything else is refused ("... n'est pas un
    // rapport de préparation") and the report keeps its former file. The
    // rows added so far go to the new file too; choosing the current file
    // again changes nothing, so no row is written twice.
    TResult Open(const QString &path);
    // One more row (not written yet).
    void Append(const TStageRecord &record);
    // The whole report into its file; nothing when no file was chosen.
    TResult Write() const;

    const QString &Path() const { return m_path; }
    // The file's content: the report carried on (or the header), then the
    // rows added here.
    QByteArray Bytes() const { return m_base + m_rows; }
    int Rows() const { return m_rowCount; }

private:
    QString m_path;
    QByteArray m_base = StageReportHeader();
    QByteArray m_rows;
    int m_rowCount = 0;
};

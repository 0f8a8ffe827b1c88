/*
 * Writes the preparation report as CSV: every cell goes through StageReportCell, and CsvRow joins
 * the cells with commas and ends the row with CRLF. TStageReport keeps a base (an existing report
 * read back, or just the header) and the rows appended since. Write replaces the file with base
 * plus rows each time. Open chooses the base only after checking that the file is empty, missing
 * or already a report.
 */
#include "stage_report.h"

#include "file_access.h"
#include "stage_run.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

// Named: the library is built as one unity source.
namespace StageReport {
namespace {

// A report of a few thousand scanners stays far below this.
constexpr qint64 kMaxReportSize = 16 * 1024 * 1024;

// For the cells "COM3" and "A,B" this gives COM3,"A,B" followed by CRLF.
QByteArray CsvRow(const QStringList &fields)
{
    QByteArray row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += ',';
        row += StageReportCell(fields.at(i));
    }
    return row + "\r\n";
}

// The file behind a path, so that two spellings of one file are one report.
QString FileIdentity(const QString &path)
{
    // A file that does not exist yet has no canonical path, so its cleaned absolute path stands
    // in; two spellings of it still compare equal.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

} // namespace
} // namespace StageReport

QByteArray StageReportCell(const QString &text)
{
    // The checks are made on the UTF-8 bytes, and only the first byte decides the apostrophe.
    QByteArray bytes = text.toUtf8();
    // What spreadsheets take for the start of a formula, and the two
    // characters some of them drop before looking again.
    if (!bytes.isEmpty() && QByteArray("=+-@\t\r").contains(bytes.at(0)))
        bytes.prepend('\'');
    // The apostrophe is added before quoting, so "-5,2" ends up as "'-5,2" inside quotes.
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

QByteArray StageReportHeader()
{
    return StageReport::CsvRow({QStringLiteral("Port"), QStringLiteral("Numéro de série"),
                                QStringLiteral("Version application"), QStringLiteral("Résultat"),
                                QStringLiteral("Secondes")});
}

QByteArray StageReportRow(const TStageRecord &record)
{
    return StageReport::CsvRow(
        {record.Port, record.Serial, record.AppVersion, record.Result, FormatSeconds(record.Seconds)});
}

QString FormatSeconds(double seconds)
{
    // Two decimals, with rounding: 1.5 gives "1.50".
    return QString::number(seconds, 'f', 2);
}

QString PrintableText(const QString &text, const QString &whenEmpty)
{
    if (text.isEmpty())
        return whenEmpty;
    QString shown = text;
    // Only C0 controls and DEL are replaced: "A\nB" gives "A?B".
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return shown;
}

TResult TStageReport::Open(const QString &path)
{
    // Choosing the same file again keeps everything, so no row is written twice.
    if (!m_path.isEmpty() && StageReport::FileIdentity(path) == StageReport::FileIdentity(m_path))
        return TResult::Success();
    QByteArray base = StageReportHeader();
    // A dangling symbolic link is read rather than taken as missing, so a read failure refuses the
    // path.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        QByteArray existing;
        QString reason;
        if (!ReadWholeFile(path, StageReport::kMaxReportSize, existing, reason))
            return TResult::Failure(QStringLiteral("Impossible de lire le rapport « ") + path + QStringLiteral(" » : ")
                                    + reason);
        if (!existing.isEmpty()) {
            // The file must begin with the exact bytes of our header.
            if (!existing.startsWith(base))
                return TResult::Failure(
                    QStringLiteral("Le fichier « ") + path
                    + QStringLiteral(" » existe et n'est pas un rapport de préparation : il n'est pas remplacé"));
            base = existing;
            // A report without a final line break gets CRLF, so that the first new row starts its
            // own line.
            if (!base.endsWith('\n'))
                base += "\r\n";
        }
    }
    // Assigned only after every check has passed. The rows appended so far stay and follow the new
    // base.
    m_path = path;
    m_base = base;
    return TResult::Success();
}

void TStageReport::Append(const TStageRecord &record)
{
    m_rows += StageReportRow(record);
    // Counted apart, since the rows are kept only as bytes.
    ++m_rowCount;
}

TResult TStageReport::Write() const
{
    if (m_path.isEmpty())
        return TResult::Success();
    QString reason;
    // The whole content is written each time, so the file holds every row so far.
    if (!ReplaceFile(m_path, Bytes(), reason))
        return TResult::Failure(QStringLiteral("Impossible d'enregistrer « ") + m_path + QStringLiteral(" » : ")
                                + reason);
    return TResult::Success();
}

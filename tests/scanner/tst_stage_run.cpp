// How a port tells the next scanner from the one it just prepared, and the
// preparation report: its cells, rows and file.

#include "stage_report.h"
#include "stage_run.h"
#include "test_files.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace tst_stage_run {
namespace {

// Each _data slot adds one column per QTest::addColumn and one row per QTest::newRow, and its
// paired slot runs once per row, reading the values with QFETCH in the same order; reportFile has
// no data slot and runs once.
class TestStageRun : public QObject
{
    Q_OBJECT

private slots:
    // The first three columns build the TLastScanner of the port, infoCame says whether an info
    // block was read at all, serial is what it held and silent says whether the line went quiet
    // since; next is what IsNextScanner must answer.
    void nextScanner_data()
    {
        QTest::addColumn<bool>("any");
        QTest::addColumn<QString>("lastSerial");
        QTest::addColumn<bool>("lastSucceeded");
        QTest::addColumn<bool>("infoCame");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("next");

        // With nothing prepared yet on the port, the answer is always true, even when no block
        // came.
        QTest::newRow("first scanner of the port") << false << QString() << false << true << "A" << false << true;
        QTest::newRow("first, its block did not come")
            << false << QString() << false << false << QString() << false << true;
        QTest::newRow("another serial, line never silent") << true << "A" << true << true << "B" << false << true;
        // The same serial after a success is never taken as a new scanner, even after a silence,
        // so a scanner left on the line or put back is not prepared twice.
        QTest::newRow("prepared, still on the line") << true << "A" << true << true << "A" << false << false;
        QTest::newRow("prepared, re-seated") << true << "A" << true << true << "A" << true << false;
        // A failed scanner gets another try only once the line has gone quiet in between; while it
        // stays on the line it is left alone.
        QTest::newRow("failed, still on the line") << true << "A" << false << true << "A" << false << false;
        QTest::newRow("failed, re-seated") << true << "A" << false << true << "A" << true << true;
        // With no serial to compare, whether read back empty or not read at all, only a silence
        // tells that another scanner has come.
        QTest::newRow("no serial, line busy") << true << QString() << true << true << QString() << false << false;
        QTest::newRow("no serial, after a silence") << true << QString() << true << true << QString() << true << true;
        QTest::newRow("block missing, line busy") << true << "A" << true << false << QString() << false << false;
        QTest::newRow("block missing, after a silence") << true << "A" << true << false << QString() << true << true;
        // An empty last serial with a failure, followed by any non-empty serial, counts as a new
        // scanner.
        QTest::newRow("block had failed, now a serial") << true << QString() << false << true << "B" << false << true;
    }
    void nextScanner()
    {
        QFETCH(bool, any);
        QFETCH(QString, lastSerial);
        QFETCH(bool, lastSucceeded);
        QFETCH(bool, infoCame);
        QFETCH(QString, serial);
        QFETCH(bool, silent);
        QFETCH(bool, next);
        const TLastScanner last{any, lastSerial, lastSucceeded};
        // An info block that came is passed as an optional holding its serial, even an empty one,
        // and a missing block as std::nullopt, so "no serial" and "no block" reach IsNextScanner
        // as two different cases.
        QCOMPARE(IsNextScanner(last, infoCame ? std::optional<QString>(serial) : std::nullopt, silent), next);
    }

    // Port and application version are fixed in reportRow, so these rows vary only the serial, the
    // result and the seconds; seconds always get two decimals, 1.234 giving 1.23 and 0.0 giving
    // 0.00, and every row ends in CRLF.
    void reportRow_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("result");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QByteArray>("row");

        QTest::newRow("plain") << "A8400-1"
                               << "Réussi : Configuration vérifiée" << 1.234
                               << QByteArray("/dev/pts/3,A8400-1,6.3.0d_x,Réussi : Configuration vérifiée,1.23\r\n");
        // A comma or a quote puts the whole cell in quotes, with each inner quote doubled: A,"B"
        // becomes "A,""B""".
        QTest::newRow("comma and quote") << "A,\"B\""
                                         << "Échec : x" << 0.0
                                         << QByteArray("/dev/pts/3,\"A,\"\"B\"\"\",6.3.0d_x,Échec : x,0.00\r\n");
        // A line break inside a cell is kept as it is, within quotes, so the row still parses as
        // one record.
        QTest::newRow("line break") << "A\r\nB"
                                    << "Échec : x" << 2.0
                                    << QByteArray("/dev/pts/3,\"A\r\nB\",6.3.0d_x,Échec : x,2.00\r\n");
        // An empty serial leaves an empty field between two commas, and the comma inside the
        // result quotes that cell.
        QTest::newRow("empty serial") << QString() << "Échec : y, z" << 0.5
                                      << QByteArray("/dev/pts/3,,6.3.0d_x,\"Échec : y, z\",0.50\r\n");
        // The apostrophe goes in first, then the inner quotes make the whole cell, apostrophe
        // included, quoted.
        QTest::newRow("serial read as a formula")
            << "=HYPERLINK(\"x\")"
            << "Réussi : Configuration vérifiée" << 1.0
            << QByteArray("/dev/pts/3,\"'=HYPERLINK(\"\"x\"\")\",6.3.0d_x,Réussi : Configuration vérifiée,1.00\r\n");
    }
    // The header is checked here too, since its five columns have to line up with the order of the
    // row fields.
    void reportRow()
    {
        QFETCH(QString, serial);
        QFETCH(QString, result);
        QFETCH(double, seconds);
        QFETCH(QByteArray, row);
        TStageRecord record;
        record.Port = QStringLiteral("/dev/pts/3");
        record.Serial = serial;
        record.AppVersion = QStringLiteral("6.3.0d_x");
        record.Result = result;
        record.Seconds = seconds;
        QCOMPARE(StageReportRow(record), row);
        QCOMPARE(StageReportHeader(), QByteArray("Port,Numéro de série,Version application,Résultat,Secondes\r\n"));
    }

    // A cell that a spreadsheet would take for a formula, or whose first
    // character it would drop, keeps an apostrophe in front and stays
    // text; the quoting rules then apply to the whole cell.
    void reportCell_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("cell");

        // Only the first character decides the apostrophe: =, +, -, @, tab and carriage return get
        // one, while a space, a sign further in or an accented letter leave the cell as given.
        QTest::newRow("plain") << "A8400-0101" << QByteArray("A8400-0101");
        QTest::newRow("empty") << "" << QByteArray("");
        QTest::newRow("equals") << "=1+2" << QByteArray("'=1+2");
        QTest::newRow("plus") << "+33 1 23" << QByteArray("'+33 1 23");
        QTest::newRow("minus") << "-2+3" << QByteArray("'-2+3");
        QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
        QTest::newRow("tab") << "\t=1" << QByteArray("'\t=1");
        // A carriage return first gets both the apostrophe and quoting, because it is both a
        // dropped first character and a line break.
        QTest::newRow("carriage return") << "\r=1" << QByteArray("\"'\r=1\"");
        QTest::newRow("formula with a comma") << "=A1,B1" << QByteArray("\"'=A1,B1\"");
        QTest::newRow("formula with quotes") << "=\"a\"" << QByteArray("\"'=\"\"a\"\"\"");
        QTest::newRow("formula sign inside") << "6.3-0d=x" << QByteArray("6.3-0d=x");
        QTest::newRow("space first") << " =1" << QByteArray(" =1");
        // A line feed first is quoted but gets no apostrophe, unlike the carriage return above.
        QTest::newRow("line feed first") << "\n=1" << QByteArray("\"\n=1\"");
        QTest::newRow("accented") << "Échec : é" << QByteArray("Échec : é");
    }
    void reportCell()
    {
        QFETCH(QString, text);
        // QTEST compares the result with the "cell" column of the current row.
        QTEST(StageReportCell(text), "cell");
    }

    // The report file: carried on when it is a report, refused and left
    // alone when it is something else, never given a row twice when the
    // same file is chosen again, and whole after each write.
    void reportFile()
    {
        QTemporaryDir dir;
        const QByteArray header = StageReportHeader();
        TStageRecord record;
        record.Port = QStringLiteral("COM3");
        record.Serial = QStringLiteral("S1");
        record.AppVersion = QStringLiteral("6.3.0d_x");
        record.Result = QStringLiteral("Réussi : Configuration vérifiée");
        record.Seconds = 1.5;
        const QByteArray row = StageReportRow(record);

        const QString other = dir.filePath(QStringLiteral("other.csv"));
        WriteFile(other, "Nom,Prénom\r\n");
        const QString earlier = dir.filePath(QStringLiteral("earlier.csv"));
        // With no CRLF after its last row, a later write has to add one before appending, or the
        // first new row would join the old one.
        WriteFile(earlier, header + "COM1,OLD,6.2,Réussi,3.00"); // no line end after its last row
        const QString fresh = dir.filePath(QStringLiteral("fresh.csv"));

        TStageReport report;
        // Write succeeds as a no-op while no file is open.
        QVERIFY(report.Write().Ok()); // no file chosen: nothing to write
        // A record appended before any file is chosen is kept in memory and written once a file is
        // opened.
        report.Append(record);
        QVERIFY(report.Open(fresh).Ok());
        QVERIFY(report.Write().Ok());
        QCOMPARE(ReadFileBytes(fresh), header + row);

        // A refused file keeps the earlier path and is left byte for byte as it was.
        const TResult refused = report.Open(other);
        QCOMPARE(refused.Text(), QStringLiteral("Le fichier « ") + other
                                     + " » existe et n'est pas un rapport de préparation : il n'est pas remplacé");
        QCOMPARE(report.Path(), fresh);
        QCOMPARE(ReadFileBytes(other), QByteArray("Nom,Prénom\r\n"));

        // The same file under another spelling: its rows are ours already.
        QVERIFY(report.Open(dir.filePath(QStringLiteral("./fresh.csv"))).Ok());
        // After reopening the same file, only the new record is added: header, row, row, not the
        // first row a second time.
        report.Append(record);
        QVERIFY(report.Write().Ok());
        QCOMPARE(ReadFileBytes(fresh), header + row + row);

        // Opening the earlier report writes both held records after its own content, the missing
        // CRLF added first.
        QVERIFY(report.Open(earlier).Ok());
        QVERIFY(report.Write().Ok());
        QCOMPARE(ReadFileBytes(earlier), header + "COM1,OLD,6.2,Réussi,3.00\r\n" + row + row);
        // Rows counts the records appended to this report, two, not the three data rows the
        // earlier file now has.
        QCOMPARE(report.Rows(), 2);
    }
};

ORVANDEL_TEST_MAIN(TestStageRun)

} // namespace
} // namespace tst_stage_run

#include "tst_stage_run.moc"

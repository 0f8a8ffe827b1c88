// How a port tells the next scanner from the one it just prepared, and the
// rows of the preparation report.

#include "stage_run.h"
#include "test_registry.h"

#include <QtTest>

namespace tst_stage_run {
namespace {

class TestStageRun : public QObject
{
    Q_OBJECT

private slots:
    void nextScanner_data()
    {
        QTest::addColumn<bool>("any");
        QTest::addColumn<QString>("lastSerial");
        QTest::addColumn<bool>("lastSucceeded");
        QTest::addColumn<bool>("infoCame");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("next");

        QTest::newRow("first scanner of the port") << false << QString() << false << true << "A" << false << true;
        QTest::newRow("first, its block did not come")
            << false << QString() << false << false << QString() << false << true;
        QTest::newRow("another serial, line never silent") << true << "A" << true << true << "B" << false << true;
        QTest::newRow("prepared, still on the line") << true << "A" << true << true << "A" << false << false;
        QTest::newRow("prepared, re-seated") << true << "A" << true << true << "A" << true << false;
        QTest::newRow("failed, still on the line") << true << "A" << false << true << "A" << false << false;
        QTest::newRow("failed, re-seated") << true << "A" << false << true << "A" << true << true;
        QTest::newRow("no serial, line busy") << true << QString() << true << true << QString() << false << false;
        QTest::newRow("no serial, after a silence") << true << QString() << true << true << QString() << true << true;
        QTest::newRow("block missing, line busy") << true << "A" << true << false << QString() << false << false;
        QTest::newRow("block missing, after a silence") << true << "A" << true << false << QString() << true << true;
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
        QCOMPARE(IsNextScanner(last, infoCame ? std::optional<QString>(serial) : std::nullopt, silent), next);
    }

    void reportRow_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("result");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QByteArray>("row");

        QTest::newRow("plain") << "A8400-1"
                               << "Réussi : Configuration vérifiée" << 1.234
                               << QByteArray("/dev/pts/3,A8400-1,6.3.0d_x,Réussi : Configuration vérifiée,1.23\r\n");
        QTest::newRow("comma and quote") << "A,\"B\""
                                         << "Échec : x" << 0.0
                                         << QByteArray("/dev/pts/3,\"A,\"\"B\"\"\",6.3.0d_x,Échec : x,0.00\r\n");
        QTest::newRow("line break") << "A\r\nB"
                                    << "Échec : x" << 2.0
                                    << QByteArray("/dev/pts/3,\"A\r\nB\",6.3.0d_x,Échec : x,2.00\r\n");
        QTest::newRow("empty serial") << QString() << "Échec : y, z" << 0.5
                                      << QByteArray("/dev/pts/3,,6.3.0d_x,\"Échec : y, z\",0.50\r\n");
    }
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
};

ORVANDEL_TEST_MAIN(TestStageRun)

} // namespace
} // namespace tst_stage_run

#include "tst_stage_run.moc"

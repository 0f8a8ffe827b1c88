#include "md5.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>

class TestMd5 : public QObject
{
    Q_OBJECT
private slots:
    void rfc1321_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << QByteArray("a") << QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << QByteArray("abc") << QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest") << QByteArray("message digest")
                                        << QStringLiteral("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                  << QStringLiteral("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("alnum") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                               << QStringLiteral("d174ab98d277d9f5a5611c2c9f419d9f");
        QTest::newRow("digits")
            << QByteArray("12345678901234567890123456789012345678901234567890123456789012345678901234567890")
            << QStringLiteral("57edf4a22be3c955ac49da2e2107b67a");
    }
    void rfc1321()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, digest);
        QCOMPARE(Md5Hex(input), digest);
    }
};

QTEST_GUILESS_MAIN(TestMd5)
#include "tst_md5.moc"

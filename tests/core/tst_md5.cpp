/*
 * Checks the MD5 code against fixed digests, against Qt's MD5 from QCryptographicHash, and across
 * many ways of splitting input into Md5Update calls. The helpers build seeded random bytes, Qt's
 * digest as lowercase hex, and a digest built from fixed-size pieces. Each slot feeds data either
 * through Md5Hex or through Init, Update and Final in that order, and compares the hex text. The
 * last slot checks that Md5Final leaves every byte of the context zero.
 */
#include "md5.h"
#include "test_registry.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>

namespace tst_md5 {
namespace {

namespace {

// Fills size bytes from the given generator; with a seeded generator the data is the same on every
// run, so a failure can be repeated.
QByteArray RandomBytes(QRandomGenerator &random, qsizetype size)
{
    // Qt::Uninitialized skips the zero fill because every byte is overwritten just below.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Qt's MD5 of the same bytes as lowercase hex, the text Md5Hex and DigestToHex must match exactly.
QString Reference(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Hashes bytes in Md5Update calls of at most piece bytes each, with the last call taking what is
// left: 1000 bytes in 64-byte pieces gives 15 full calls and one of 40. Empty input makes no
// Update call. piece must be positive or the loop never ends.
QString InPieces(const QByteArray &bytes, qsizetype piece)
{
    TMd5Context context;
    Md5Init(context);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        Md5Update(context, bytes.constData() + at, std::size_t(qMin(piece, bytes.size() - at)));
    return DigestToHex(Md5Final(context));
}

} // namespace

class TestMd5 : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs an input with its expected lowercase hex digest, from empty input up to 80
    // bytes.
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
        QTest::newRow("digits") << QByteArray(
            "12345678901234567890123456789012345678901234567890123456789012345678901234567890")
                                << QStringLiteral("57edf4a22be3c955ac49da2e2107b67a");
    }
    // Checks that the QByteArray overload, the pointer-and-length overload and one-byte pieces all
    // give the expected text.
    void rfc1321()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, digest);
        QCOMPARE(Md5Hex(input), digest);
        // The raw-pointer form and the piecewise form give the same text.
        QCOMPARE(Md5Hex(input.constData(), std::size_t(input.size())), digest);
        // One-byte pieces make every 64-byte block arrive across many separate calls.
        QCOMPARE(InPieces(input, 1), digest);
    }

    // Lengths around the padding boundary: 55 bytes leave room for the bit
    // count in the last block, 56 need an extra block; 64 and 119/120 are
    // the same cases one block later.
    void paddingBoundary_data()
    {
        QTest::addColumn<int>("length");
        for (int length : {55, 56, 57, 63, 64, 65, 119, 120, 128})
            QTest::addRow("%d bytes", length) << length;
    }
    // Repeating 'x' leaves length as the only variable, so a mismatch points at padding for that
    // length.
    void paddingBoundary()
    {
        QFETCH(int, length);
        const QByteArray bytes(length, 'x');
        QCOMPARE(Md5Hex(bytes), Reference(bytes));
    }

    // Pieces of 63, 64 and 65 bytes fall just short of, exactly on, and just past the 64-byte
    // block, so successive calls start at different offsets inside a block.
    void pieces_data()
    {
        QTest::addColumn<int>("piece");
        for (int piece : {1, 63, 64, 65})
            QTest::addRow("%d-byte pieces", piece) << piece;
    }
    void pieces()
    {
        QFETCH(int, piece);
        // The fixed seed gives the same 1000 bytes for every row, so only the piece size differs
        // between rows.
        QRandomGenerator random(1321);
        const QByteArray bytes = RandomBytes(random, 1000);
        QCOMPARE(InPieces(bytes, piece), Reference(bytes));
    }

    // Random lengths fed in random pieces, including empty pieces.
    void randomAgainstQt()
    {
        // bounded(3000) can give empty input and bounded(150) can give 0, so both empty messages
        // and empty Update calls occur.
        QRandomGenerator random(20201);
        for (int round = 0; round < 200; ++round) {
            const QByteArray bytes = RandomBytes(random, random.bounded(3000));
            TMd5Context context;
            Md5Init(context);
            qsizetype at = 0;
            while (at < bytes.size()) {
                // qMin stops the last piece at the end of the data.
                const qsizetype piece = qMin<qsizetype>(random.bounded(150), bytes.size() - at);
                Md5Update(context, bytes.constData() + at, std::size_t(piece));
                at += piece;
            }
            QCOMPARE(DigestToHex(Md5Final(context)), Reference(bytes));
        }
    }

    // The context is wiped after use: no trace of the (password) input stays.
    void finalClearsContext()
    {
        TMd5Context context;
        Md5Init(context);
        Md5Update(context, "secret", 6);
        Md5Final(context);
        // Reads the whole object as bytes, padding included, so every byte of TMd5Context must be
        // zero after Md5Final.
        const auto *raw = reinterpret_cast<const unsigned char *>(&context);
        for (std::size_t i = 0; i < sizeof context; ++i)
            QCOMPARE(int(raw[i]), 0);
    }
};

ORVANDEL_TEST_MAIN(TestMd5)

} // namespace
} // namespace tst_md5

#include "tst_md5.moc"

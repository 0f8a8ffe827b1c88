// The 8-bit code page of the shared files (Windows-1252), both ways.

#include "codepage.h"
#include "test_registry.h"

#include <QtTest>

namespace tst_codepage {
namespace {

// Each _data slot fills rows that the slot of the same name reads with QFETCH by column name, so
// the names and types in addColumn must match the QFETCH lines.
class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    // Where Windows-1252 differs from Latin-1 (0x80..0x9F) and around it.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("Az09 ~") << QStringLiteral("Az09 ~");
        QTest::newRow("first of the range") << QByteArray("\x80") << QString(QChar(0x20AC));
        QTest::newRow("last of the range") << QByteArray("\x9F") << QString(QChar(0x0178));
        // The five bytes Windows-1252 leaves unassigned decode to the C1 code of the same value,
        // as Latin-1 would.
        QTest::newRow("unassigned: their C1 codes")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("Latin-1 above the range")
            << QByteArray("\x7F\xA0\xE9\xFF") << QString::fromUtf16(u"\u007F\u00A0\u00E9\u00FF");
        // The explicit length of 3 keeps the zero byte; without it the literal would end at the
        // zero and the row would test just "a".
        QTest::newRow("zero byte inside") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("nothing") << QByteArray() << QString();
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(FromAnsi(bytes), text);
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split so that 'a' is not read as a further hex digit of \xA0.
        QTest::newRow("range and Latin-1") << QString::fromUtf16(u"\u20AC\u0178\u00E9\u00A0a")
                                           << QByteArray("\x80\x9F\xE9\xA0"
                                                         "a");
        // Encoding does not invert the decode above: those C1 codes become '?', one byte each.
        QTest::newRow("C1 codes the page leaves unassigned") << QString::fromUtf16(u"\u0081\u009D") << QByteArray("??");
        // Each UTF-16 unit outside the page becomes one '?': U+0100, U+20AD and the two surrogates
        // of U+1F600 give four.
        QTest::newRow("beyond the page") << QString::fromUtf16(u"a\u0100\u20AD\U0001F600b") << QByteArray("a????b");
        QTest::newRow("zero character inside") << QString::fromUtf16(u"a\0b", 3) << QByteArray("a\0b", 3);
        QTest::newRow("nothing") << QString() << QByteArray();
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ToAnsi(text), bytes);
    }

    // Every byte the page assigns comes back from its character.
    void assignedBytesRoundTrip()
    {
        // Of the 256 bytes, 251 must come back unchanged; the five unassigned ones come back as
        // "?", since their C1 code does not encode back.
        for (int b = 0; b < 256; ++b) {
            const QByteArray byte(1, char(b));
            const bool unassigned = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            QCOMPARE(ToAnsi(FromAnsi(byte)), unassigned ? QByteArray("?") : byte);
        }
    }
};

ORVANDEL_TEST_MAIN(TestCodePage)

} // namespace
} // namespace tst_codepage

#include "tst_codepage.moc"

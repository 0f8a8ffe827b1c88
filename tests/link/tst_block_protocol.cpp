// Frames, message blocks and the file commands, byte for byte, on a
// scripted line.

#include "file_commands.h"
#include "image_format.h"
#include "link_test_support.h"
#include "test_registry.h"

#include <QtTest>

namespace tst_block_protocol {
namespace {

namespace {
// Spaces are removed before decoding, so expected frames can be written as spaced hex pairs.
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Checks one block written by the tool.
void CheckBlock(const QByteArray &payload, int sequence, int command, int index, int count, const QByteArray &data)
{
    // ParseBlock is told whether a count field is present; only the first block, index 0, has one.
    TBlockHeader header;
    QVERIFY(ParseBlock(payload, index == 0, header));
    // The tool's sequence wraps modulo 255: 255 is written as 0 and 256 as 1.
    QCOMPARE(int(header.Sequence), sequence % 255);
    QCOMPARE(header.Command, command);
    QCOMPARE(header.Index, index);
    if (index == 0)
        QCOMPARE(header.Count, count);
    // DataOffset marks where the file bytes start, after the longer first-block header or the
    // shorter later one.
    QCOMPARE(payload.mid(header.DataOffset), data);
}

QByteArray Pattern(int size)
{
    // Each byte depends on its offset. The i / 251 term shifts the 7-step sequence every 251
    // bytes, so it does not repeat every 256, and a slice cut at the wrong offset comes out
    // different.
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

// A scanner sending the blocks of one message: the first firstDelayMs from
// now, each later one delayMs after the tool's acknowledgement of the one
// before; the bytes of a frame gapMs apart.
void ServeBlocks(TFakeLine &line, const QByteArrayList &blocks, uint firstDelayMs, uint delayMs, uint gapMs)
{
    // The index lives in a shared_ptr because the Peer lambda holds copies of its captures; every
    // call advances the same counter.
    auto next = std::make_shared<int>(1);
    // Only the first frame is queued now. Each later one is queued from Peer once the tool writes,
    // that is, after its acknowledgement.
    line.Queue(BuildFrame(blocks.at(0)), firstDelayMs, gapMs);
    line.Peer = [=](TFakeLine &l, const QByteArray &) {
        // Writes after the last block queue nothing more.
        if (*next < blocks.size())
            l.Queue(BuildFrame(blocks.at((*next)++)), delayMs, gapMs);
    };
}

// The blocks of a message of sequence 3 and command 16: the first announces
// count and carries the first slice, each later one the next slice (not cut
// at 1024 bytes of block: a frame can carry more).
QByteArrayList MessageBlocks(int count, const QList<int> &slices)
{
    QByteArrayList blocks;
    for (int i = 0; i < slices.size(); ++i)
        blocks.append(Block(3, 16, i, count) + Pattern(slices.at(i)));
    return blocks;
}
} // namespace

class TestBlockProtocol : public QObject
{
    Q_OBJECT

private slots:
    void frameChecksum_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::newRow("abc") << QByteArray("abc") << 0x60 << 0x28;
        // This row gives 09 09, the two bytes that follow the length 09 00 in the nine-byte tool
        // frames below. The TempCfg row gives the 7E 72 that ends the get TempCfg frame.
        QTest::newRow("length 9") << Hex("09 00") << 0x09 << 0x09;
        // An empty input gives 0 and 0.
        QTest::newRow("empty") << QByteArray() << 0 << 0;
        QTest::newRow("TempCfg request") << Hex("01 10 00 00 00 00 01 00 00") + "TempCfg" << 0x7E << 0x72;
    }
    void frameChecksum()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, a);
        QFETCH(int, b);
        const TFrameCheck check = FrameChecksum(bytes);
        QCOMPARE(int(check.A), a);
        QCOMPARE(int(check.B), b);
    }

    // What the tool writes for each of its one-block messages.
    void toolFrames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("frame");
        // Each frame is a two-byte length, two bytes equal to FrameChecksum of that length, then
        // the payload, then the payload's own two checksum bytes. The payload is sequence,
        // command, a zero byte, a three-byte index, a three-byte count and any data.
        QTest::newRow("ack of sequence 1") << 0 << Hex("09 00 09 09 01 01 00 00 00 00 01 00 00 01 43");
        QTest::newRow("get TempCfg") << 1 << Hex("10 00 10 10 01 10 00 00 00 00 01 00 00") + "TempCfg" + Hex("7E 72");
        QTest::newRow("get Info") << 2 << Hex("0D 00 0D 0D 01 15 00 00 00 00 01 00 00") + "Info" + Hex("3B 85");
        QTest::newRow("end of link") << 3 << Hex("09 00 09 09 01 04 00 00 00 00 01 00 00 04 49");
        // With no answer queued, PutFile fails after writing only this request frame.
        QTest::newRow("put TempCfg request") << 4 << BuildFrame(Hex("01 0F 00 00 00 00 01 00 00") + "TempCfg");
    }
    void toolFrames()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, frame);
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        QByteArray output;
        switch (kind) {
        case 0: SendCommand(*driver, 1, Command::Ack, nullptr); break;
        // No answer is queued, so GetFile writes its request and returns with output still empty.
        case 1: GetFile(QStringLiteral("TempCfg"), output, Command::GetConfig, nullptr, *driver, kImageMaxSize); break;
        case 2: GetFile(QStringLiteral("Info"), output, Command::GetInfos, nullptr, *driver, kMaxInfoSize); break;
        case 3: EndLink(*driver); break;
        case 4: QVERIFY(!PutFile(QStringLiteral("TempCfg"), "x", Command::LoadConfig, nullptr, *driver)); break;
        }
        QCOMPARE(line.Written(), frame);
        QCOMPARE(line.Writes.size(), 1); // one write per frame
        QVERIFY(output.isEmpty());
    }

    void buildBlockCutsAt1024()
    {
        QByteArray block;
        const QByteArray data = Pattern(1100);
        // Index 0 gives the nine-byte header with count 2, and 256 wraps to sequence 1. 9 header
        // bytes and 1015 data bytes fill 1024.
        BuildBlock(block, 256, 16, 0, 2, &data);
        QCOMPARE(block.size(), 1024);
        QCOMPARE(block.left(9), Hex("01 10 00 00 00 00 02 00 00"));
        // A non-zero index drops the count. The header is six bytes, with the index 0x030201 low
        // byte first, followed by 1018 data bytes: still 1024 in all, although 1100 are available.
        BuildBlock(block, 255, 16, 0x030201, 2, &data);
        QCOMPARE(block.size(), 1024);
        QCOMPARE(block.left(6), Hex("00 10 00 01 02 03"));
        QCOMPARE(block.mid(6), data.left(1018));
    }

    void receiveMessage()
    {
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        // 1015 and 1018 fill the first block and a later one to 1024 bytes; tail is short. The
        // frames are queued at 0, 999 and 1998 ms.
        const QByteArray a = Pattern(1015), b = Pattern(1018), c = "tail";
        line.Queue(BuildFrame(Block(7, 16, 0, 3, a)));
        line.Queue(BuildFrame(Block(7, 16, 1, 0, b)), 999); // each later block may take up to 1 s
        line.Queue(BuildFrame(Block(7, 16, 2, 0, c)), 1998);
        QList<QPair<int, int>> progress;
        // output starts non-empty, and the comparison below shows the message replaces it.
        QByteArray output("old");
        // Exactly at the limit still passes.
        const int last = ReceiveMessage(
            *driver, 16, output,
            [&](int p, int m) {
                progress.append({p, m});
            },
            a.size() + b.size() + c.size());
        // The result is the command of the message read.
        QCOMPARE(last, 16);
        QCOMPARE(output, a + b + c);
        QCOMPARE(progress, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        // Each of the three blocks is acknowledged with sequence 7, command 1, index 0 and count
        // 1, with no data.
        const QByteArray ack = BuildFrame(Hex("07 01 00 00 00 00 01 00 00"));
        QCOMPARE(line.Written(), ack + ack + ack);
    }

    void receiveFailures_data()
    {
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<QList<uint>>("delays");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("acks");

        const QByteArray first = BuildFrame(Block(5, 16, 0, 2, "first"));
        const QByteArray second = BuildFrame(Block(5, 16, 1, 0, "second"));
        // Flipping a bit in byte 2 breaks the check on the length. Byte 10 lies in the payload, so
        // the payload checksum no longer matches.
        QByteArray badHeader = first;
        badHeader[2] = char(badHeader[2] ^ 1);
        QByteArray badPayload = first;
        badPayload[10] = char(badPayload[10] ^ 0x40);

        // 5000 ms is too late for the first block: no block is read and the result is 0.
        QTest::newRow("nothing in 5 s") << QByteArrayList{first} << QList<uint>{5000} << 0 << 0;
        // A first block with a different command, or with an index other than 0, is returned as
        // that command without being acknowledged.
        QTest::newRow("other command first")
            << QByteArrayList{BuildFrame(Block(5, 21, 0, 1, "x"))} << QList<uint>{0} << 21 << 0;
        QTest::newRow("first index not 0")
            << QByteArrayList{BuildFrame(Block(5, 16, 1, 1, "xxx"))} << QList<uint>{0} << 16 << 0;
        // Eight payload bytes are one short of the first-block header, and this counts as no block
        // at all.
        QTest::newRow("first block too short")
            << QByteArrayList{BuildFrame(Hex("05 10 00 00 00 00 01 00"))} << QList<uint>{0} << 0 << 0;
        QTest::newRow("header check wrong") << QByteArrayList{badHeader} << QList<uint>{0} << 0 << 0;
        QTest::newRow("payload check wrong") << QByteArrayList{badPayload} << QList<uint>{0} << 0 << 0;
        // Once the first block is acknowledged, a missing, late (1000 ms), wrongly numbered or
        // short later block ends the exchange after one acknowledgement. A different command in a
        // later block becomes the result.
        QTest::newRow("later block missing") << QByteArrayList{first} << QList<uint>{0} << 16 << 1;
        QTest::newRow("later block after 1 s") << QByteArrayList{first, second} << QList<uint>{0, 1000} << 16 << 1;
        QTest::newRow("later block other sequence")
            << QByteArrayList{first, BuildFrame(Block(6, 16, 1, 0, "x"))} << QList<uint>{0, 0} << 16 << 1;
        QTest::newRow("later block other command")
            << QByteArrayList{first, BuildFrame(Block(5, 21, 1, 0, "x"))} << QList<uint>{0, 0} << 21 << 1;
        QTest::newRow("later block too short")
            << QByteArrayList{first, BuildFrame(Hex("05 10 00 01 00"))} << QList<uint>{0, 0} << 16 << 1;
    }
    void receiveFailures()
    {
        QFETCH(QByteArrayList, frames);
        QFETCH(QList<uint>, delays);
        QFETCH(int, result);
        QFETCH(int, acks);
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        for (int i = 0; i < frames.size(); ++i)
            line.Queue(frames.at(i), delays.at(i));
        QByteArray output("old");
        int calls = 0;
        // The progress callback runs once per acknowledgement written, so calls must equal acks.
        QCOMPARE(ReceiveMessage(
                     *driver, 16, output, [&](int, int) { ++calls; }, kImageMaxSize),
                 result);
        // Every failure clears the old output.
        QVERIFY(output.isEmpty());
        QCOMPARE(calls, acks);
        bool clean = false;
        // What was written must split into whole frames, one per acknowledgement, with nothing
        // left over.
        QCOMPARE(SplitFrames(line.Written(), &clean).size(), acks);
        QVERIFY(clean);
    }

    // A message may not bring more than the caller's limit (here the
    // largest image, 1057 bytes), whether its count announces it or its
    // blocks bring it, nor go on past its deadline however it trickles.
    void messageLimits_data()
    {
        QTest::addColumn<QByteArrayList>("blocks");
        QTest::addColumn<uint>("firstDelay");
        QTest::addColumn<uint>("delay");
        QTest::addColumn<uint>("gap");
        QTest::addColumn<bool>("received");
        QTest::addColumn<int>("acks"); // -1: stopped by the deadline
        QTest::addColumn<int>("result");

        // 265 blocks of the smallest layout: 1 + 264 x 4 = 1057 bytes.
        QList<int> smallest(265, 4);
        // Only the first block carries one byte here; the other 264 carry four each.
        smallest[0] = 1;
        // One byte followed by 264 empty blocks is far under the byte limit, so only the deadline
        // can stop them.
        QList<int> empties(265, 0);
        empties[0] = 1;

        // A 9600 bit/s line (about a byte a millisecond), a first block that
        // takes almost the whole 5 s: still well inside the deadline.
        QTest::newRow("smallest blocks up to the limit, slow line")
            << MessageBlocks(265, smallest) << 4999u << 5u << 1u << true << 265 << 16;
        // 1015 + 42 = 1057 exactly, in one first block and one later block.
        QTest::newRow("full blocks up to the limit")
            << MessageBlocks(2, {1015, 42}) << 0u << 0u << 0u << true << 2 << 16;
        // A count of 266 is refused before any acknowledgement, while 265 passes. So is 0xFFFFFF,
        // the largest value a three-byte count holds.
        QTest::newRow("count announces more than the limit")
            << MessageBlocks(266, {1}) << 0u << 0u << 0u << false << 0 << 16;
        QTest::newRow("largest count") << MessageBlocks(0xFFFFFF, {1015}) << 0u << 0u << 0u << false << 0 << 16;
        // 1058 bytes in a single first block exceed the limit by one.
        QTest::newRow("first block brings more") << MessageBlocks(1, {1058}) << 0u << 0u << 0u << false << 0 << 16;
        // 1015 + 1018 = 2033. The first block is acknowledged, and the second brings the total
        // over the limit.
        QTest::newRow("later block brings more")
            << MessageBlocks(2, {1015, 1018}) << 0u << 0u << 0u << false << 1 << 16;
        // Each empty block arrives 990 ms after the previous acknowledgement, under the 1 s
        // later-block wait. The 264 of them would run far past the message deadline, which ends
        // the exchange.
        QTest::newRow("small blocks on and on") << MessageBlocks(265, empties) << 0u << 990u << 0u << false << -1 << 16;
        // Its first frame never comes whole: no block was read.
        QTest::newRow("one frame trickled") << MessageBlocks(1, {1015}) << 0u << 0u << 999u << false << -1 << 0;
    }
    void messageLimits()
    {
        QFETCH(QByteArrayList, blocks);
        QFETCH(uint, firstDelay);
        QFETCH(uint, delay);
        QFETCH(uint, gap);
        QFETCH(bool, received);
        QFETCH(int, acks);
        QFETCH(int, result);

        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        ServeBlocks(line, blocks, firstDelay, delay, gap);
        // Time is read from the fake line's clock, so elapsed counts the scripted waits rather
        // than real time.
        const std::uint32_t start = line.Now;
        QByteArray output("old");
        int calls = 0;
        QCOMPARE(ReceiveMessage(
                     *driver, 16, output, [&](int, int) { ++calls; }, kImageMaxSize),
                 result);

        QByteArray expected;
        // The expected output is each block with its header removed; the first block's header is
        // the longer one, the one carrying the count.
        for (int i = 0; i < blocks.size(); ++i)
            expected += blocks.at(i).mid(i == 0 ? kFirstBlockHeader : kLaterBlockHeader);
        QCOMPARE(output, received ? expected : QByteArray());
        const int written = int(SplitFrames(line.Written()).size());
        QCOMPARE(calls, written); // one progress step per acknowledged block
        const std::uint32_t elapsed = line.Now - start;
        if (acks >= 0) {
            QCOMPARE(written, acks);
            // A finished or refused message must end before the deadline for this limit.
            QVERIFY(elapsed < MessageDeadlineMs(kImageMaxSize));
        } else {
            // Given up at the deadline, neither before nor long after, with
            // blocks still to come and the last one left unanswered.
            QVERIFY2(elapsed >= MessageDeadlineMs(kImageMaxSize) && elapsed <= MessageDeadlineMs(kImageMaxSize) + 2,
                     qPrintable(QString::number(elapsed)));
            QVERIFY(written < blocks.size());
        }
    }

    // The first and later block time-outs are the driver's, and the
    // message's deadline follows its first block time-out.
    void injectedWaits_data()
    {
        QTest::addColumn<QByteArrayList>("blocks");
        QTest::addColumn<uint>("firstDelay");
        QTest::addColumn<uint>("delay");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("acks"); // -1: stopped by the deadline

        const QList<int> two{1015, 42};
        QList<int> empties(265, 0);
        empties[0] = 1;
        // The waits are exclusive. Arriving at 299 ms passes the 300 ms first-block wait and
        // arriving at 300 fails; 99 and 100 ms do the same against the 100 ms later-block wait.
        QTest::newRow("first block just in time") << MessageBlocks(2, two) << 299u << 0u << 16 << 2;
        QTest::newRow("first block too late") << MessageBlocks(2, two) << 300u << 0u << 0 << 0;
        QTest::newRow("later block just in time") << MessageBlocks(2, two) << 0u << 99u << 16 << 2;
        QTest::newRow("later block too late") << MessageBlocks(2, two) << 0u << 100u << 16 << 1;
        // Empty blocks 99 ms apart stay under the later-block wait, so only the shortened deadline
        // stops them.
        QTest::newRow("small blocks on and on") << MessageBlocks(265, empties) << 0u << 99u << 16 << -1;
    }
    void injectedWaits()
    {
        QFETCH(QByteArrayList, blocks);
        QFETCH(uint, firstDelay);
        QFETCH(uint, delay);
        QFETCH(int, result);
        QFETCH(int, acks);

        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        TLinkTimeouts timeouts;
        timeouts.FirstBlockMs = 300;
        timeouts.LaterBlockMs = 100;
        driver->SetLinkTimeouts(timeouts);
        ServeBlocks(line, blocks, firstDelay, delay, 0);
        const std::uint32_t start = line.Now;
        QByteArray output("old");
        QCOMPARE(ReceiveMessage(*driver, 16, output, nullptr, kImageMaxSize), result);
        // Output survives only when every block was acknowledged.
        QCOMPARE(output.isEmpty(), acks != int(blocks.size()));
        const std::uint32_t elapsed = line.Now - start;
        const std::uint32_t deadline = MessageDeadlineMs(kImageMaxSize, 300);
        // With a 300 ms first-block wait, the deadline is the default one minus 4700 ms, that is,
        // 5000 - 300, matching the 5 s first wait of receiveFailures.
        QCOMPARE(deadline, MessageDeadlineMs(kImageMaxSize) - 4700);
        if (acks >= 0) {
            QCOMPARE(int(SplitFrames(line.Written()).size()), acks);
            QVERIFY(elapsed < deadline);
        } else {
            QVERIFY2(elapsed >= deadline && elapsed <= deadline + 2, qPrintable(QString::number(elapsed)));
        }
    }

    void acknowledgementIsNotAnswered()
    {
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        // The peer's acknowledgement carries 1024 as its data.
        line.Queue(BuildFrame(Block(1, 1, 0, 1, "1024")), 1);
        QByteArray output;
        int calls = 0;
        // Receiving an Ack message returns command 1, but sends no acknowledgement back and
        // reports no progress.
        QCOMPARE(ReceiveMessage(
                     *driver, Command::Ack, output, [&](int, int) { ++calls; }, kMaxAckSize),
                 1);
        QCOMPARE(output, QByteArray("1024"));
        QCOMPARE(calls, 0);
        QVERIFY(line.Writes.isEmpty());
    }

    void sequence255AcknowledgedAs0()
    {
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        // Sequence 255 in the block is answered with sequence 0, the same modulo 255 wrap the tool
        // uses for its own sequences.
        line.Queue(BuildFrame(Block(255, 16, 0, 1, "x")));
        QByteArray output;
        ReceiveMessage(*driver, 16, output, nullptr, kImageMaxSize);
        QCOMPARE(output, QByteArray("x"));
        QCOMPARE(line.Written(), BuildFrame(Hex("00 01 00 00 00 00 01 00 00")));
    }

    // What an earlier exchange left on the line (the tail of a frame after
    // line noise) is dropped before the request, so the answer reads clean.
    void staleInputDroppedBeforeARequest_data()
    {
        QTest::addColumn<bool>("put");
        QTest::newRow("get") << false;
        QTest::newRow("put") << true;
    }
    void staleInputDroppedBeforeARequest()
    {
        QFETCH(bool, put);
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        // mid(3) drops the frame's first three bytes, leaving a broken tail already waiting before
        // the request is sent.
        line.Queue(BuildFrame(Block(4, 21, 0, 1, "se=1")).mid(3)); // waiting already
        if (put) {
            // The put answers are an acknowledgement giving 1024 as the block size, then one
            // acknowledging the single data block.
            line.Queue(BuildFrame(Block(1, 1, 0, 1, "1024")), 1);
            line.Queue(BuildFrame(Block(2, 1, 0, 1)), 2);
            QVERIFY(PutFile(QStringLiteral("TempCfg"), "x", Command::LoadConfig, nullptr, *driver));
        } else {
            // The answer comes 1 ms after the request; reading it whole shows the stale tail was
            // dropped.
            line.Queue(BuildFrame(Block(1, 16, 0, 1, "data")), 1);
            QByteArray output;
            GetFile(QStringLiteral("TempCfg"), output, Command::GetConfig, nullptr, *driver, kImageMaxSize);
            QCOMPARE(output, QByteArray("data"));
        }
    }

    void unsupportedProtocolSendsNothing()
    {
        TFakeLine line;
        auto driver = MakeLinkedDriver(line, 2);
        QVERIFY(driver);
        // With protocol version 2 the driver neither sends nor receives. GetFile writes nothing
        // and clears output, SendFrame fails and ReceiveFrame returns -1.
        QCOMPARE(driver->ProtocolVersion(), 2);
        line.Queue(BuildFrame(Block(1, 16, 0, 1, "data")));
        QByteArray output("old");
        GetFile(QStringLiteral("TempCfg"), output, Command::GetConfig, nullptr, *driver, kImageMaxSize);
        QVERIFY(output.isEmpty());
        QVERIFY(line.Writes.isEmpty());
        QVERIFY(!driver->SendFrame("x"));
        QCOMPARE(driver->ReceiveFrame(output, 100), -1);
    }

    void putFile_data()
    {
        QTest::addColumn<QByteArray>("blockSize");
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("slices");

        // The first data block carries the block size minus 9 bytes, and each later one the block
        // size minus 6. With 1024 that is 1015, then 1018, and 2500 = 1015 + 1018 + 467.
        QTest::newRow("1024, 2500 bytes") << QByteArray("1024") << 2500 << QList<int>{1015, 1018, 467};
        QTest::newRow("1024, 1015 bytes") << QByteArray("1024") << 1015 << QList<int>{1015};
        // One byte past the first block forces a second block.
        QTest::newRow("1024, 1016 bytes") << QByteArray("1024") << 1016 << QList<int>{1015, 1};
        // A block size above 1024 is treated as 1024.
        QTest::newRow("above 1024 counts as 1024") << QByteArray("4096") << 2500 << QList<int>{1015, 1018, 467};
        // With 64 the slices are 55, then 58 per later block: 55 + 17 x 58 + 16 = 1057, the full
        // image size.
        QTest::newRow("64, full image") << QByteArray(
            "64") << 1057 << QList<int>{55, 58, 58, 58, 58, 58, 58, 58, 58, 58, 58, 58, 58, 58, 58, 58, 58, 58, 16};
        // 010 is read as 10. That leaves one byte in the first block (10 - 9) and four in the next
        // (10 - 6).
        QTest::newRow("10 with leading zero") << QByteArray("010") << 5 << QList<int>{1, 4};
        // Empty data sends only the request.
        QTest::newRow("empty data") << QByteArray("1024") << 0 << QList<int>{};
    }
    void putFile()
    {
        QFETCH(QByteArray, blockSize);
        QFETCH(int, size);
        QFETCH(QList<int>, slices);

        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        // The first answer acknowledges the request and gives the block size. Then comes one
        // acknowledgement per data block, numbered from 2.
        line.Queue(BuildFrame(Block(1, 1, 0, 1, blockSize)), 1);
        for (int i = 0; i < slices.size(); ++i)
            line.Queue(BuildFrame(Block(2 + i, 1, 0, 1)), 1);
        const QByteArray data = Pattern(size);
        QList<QPair<int, int>> progress;
        QVERIFY(PutFile(
            QStringLiteral("TempCfg"), data, Command::LoadConfig,
            [&](int p, int m) {
                progress.append({p, m});
            },
            *driver));

        bool clean = false;
        const QList<QByteArray> blocks = SplitFrames(line.Written(), &clean);
        QVERIFY(clean);
        QCOMPARE(blocks.size(), 1 + slices.size());
        // The request is a one-block message with command 15 that carries the file name.
        CheckBlock(blocks.at(0), 1, 15, 0, 1, "TempCfg");
        int offset = 0;
        QList<QPair<int, int>> expectedProgress;
        for (int i = 0; i < slices.size(); ++i) {
            // Data block i has sequence 2 + i and index i; the first one announces the number of
            // data blocks.
            CheckBlock(blocks.at(1 + i), 2 + i, 15, i, int(slices.size()), data.mid(offset, slices.at(i)));
            offset += slices.at(i);
            // Progress pairs each data block's sequence, 2 + i, with the number of data blocks.
            expectedProgress.append({i + 2, int(slices.size())});
        }
        // Every byte was sent, each slice at its own offset.
        QCOMPARE(offset, size);
        QCOMPARE(progress, expectedProgress);
    }

    void putFileFailures_data()
    {
        QTest::addColumn<QByteArrayList>("answers");
        QTest::addColumn<int>("blocksSent");

        const QByteArray ack = BuildFrame(Block(2, 1, 0, 1));
        // These rows fail before any data block: no answer, an acknowledgement without a size, a
        // different command, or a size that is not plain decimal digits or is below 10.
        QTest::newRow("no answer to the request") << QByteArrayList{} << 0;
        QTest::newRow("answer without block size") << QByteArrayList{BuildFrame(Block(1, 1, 0, 1))} << 0;
        QTest::newRow("answer other than an ack") << QByteArrayList{BuildFrame(Block(1, 15, 0, 1, "1024"))} << 0;
        QTest::newRow("block size not a number") << QByteArrayList{BuildFrame(Block(1, 1, 0, 1, "1O24"))} << 0;
        QTest::newRow("block size signed") << QByteArrayList{BuildFrame(Block(1, 1, 0, 1, "+512"))} << 0;
        QTest::newRow("block size below 10") << QByteArrayList{BuildFrame(Block(1, 1, 0, 1, "9"))} << 0;
        // The first data block is acknowledged, and the second is written but gets no answer: two
        // data frames are sent.
        QTest::newRow("second block not acknowledged")
            << QByteArrayList{BuildFrame(Block(1, 1, 0, 1, "1024")), ack} << 2;
        // A data block answered with command 15 instead of an acknowledgement stops the transfer
        // after that one block.
        QTest::newRow("block answered by another command")
            << QByteArrayList{BuildFrame(Block(1, 1, 0, 1, "1024")), BuildFrame(Block(2, 15, 0, 1))} << 1;
    }
    void putFileFailures()
    {
        QFETCH(QByteArrayList, answers);
        QFETCH(int, blocksSent);
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        for (const QByteArray &answer : answers)
            line.Queue(answer, 1);
        // At 1024, 2500 bytes need three data blocks, so every failing row stops before the end.
        QVERIFY(!PutFile(QStringLiteral("TempCfg"), Pattern(2500), Command::LoadConfig, nullptr, *driver));
        const QList<QByteArray> frames = SplitFrames(line.Written());
        // The frames written are the request plus each data block sent.
        QCOMPARE(frames.size(), 1 + blocksSent);
    }
};

ORVANDEL_TEST_MAIN(TestBlockProtocol)

} // namespace
} // namespace tst_block_protocol

#include "tst_block_protocol.moc"

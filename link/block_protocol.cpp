/*
 * Builds and reads the link's frames and message blocks. A frame is a 16-bit length, a check of
 * those two bytes, the payload, then a check of the payload. A block payload starts with sequence,
 * command and index, and a block of index 0 also carries the block count. Sending cuts data into
 * blocks and waits for an Ack message after each one; receiving reads a first block, then later
 * blocks under one overall deadline, acknowledging each. BlockCount, MinimumMessageSize and
 * MessageDeadlineMs share one rule: the first block has 3 bytes less room for data than later
 * ones.
 */
#include "block_protocol.h"

#include "com_cipher.h"

#include <algorithm>

namespace {
// Writes size bytes of value, lowest first.
void PutLittleEndian(QByteArray &output, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        output.append(char((value >> (8 * i)) & 0xFF));
}

// Reads size bytes, lowest first; ParseBlock checks the payload length before any read.
int GetLittleEndian(const QByteArray &bytes, int offset, int size)
{
    int value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | std::uint8_t(bytes.at(offset + i));
    return value;
}
} // namespace

// Walks the bytes from last to first. A is the XOR of all bytes; B is rotated left by one before
// each XOR, so order matters. For {01, 02}: after 02, A = 2 and B = 2; after 01, A = 3 and B = 4 ^
// 1 = 5.
TFrameCheck FrameChecksum(const QByteArray &bytes)
{
    TFrameCheck check;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        const std::uint8_t b = std::uint8_t(bytes.at(i));
        check.A ^= b;
        check.B = std::uint8_t(((check.B << 1) | (check.B >> 7)) ^ b);
    }
    return check;
}

QByteArray BuildFrame(const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 6);
    // Only the two length bytes go into the header check: a 3-byte payload gives 03 00, checked as
    // 03 03, so the frame is 9 bytes.
    PutLittleEndian(frame, std::uint32_t(payload.size()), 2);
    const TFrameCheck header = FrameChecksum(frame);
    frame.append(char(header.A));
    frame.append(char(header.B));
    frame.append(payload);
    const TFrameCheck check = FrameChecksum(payload);
    frame.append(char(check.A));
    frame.append(char(check.B));
    return frame;
}

void BuildBlock(QByteArray &output, int sequence, int command, int index, int count, const QByteArray *data)
{
    output.clear();
    // The sequence byte runs from 0 to 254: 255 gives 0 and 256 gives 1.
    output.append(char(std::uint32_t(sequence) % 255));
    PutLittleEndian(output, std::uint32_t(command), 2);
    PutLittleEndian(output, std::uint32_t(index), 3);
    if (index == 0)
        PutLittleEndian(output, std::uint32_t(count), 3);
    if (data) {
        // Data is cut so that the whole block stays within 1024 bytes; room never goes below 0.
        const qsizetype room = std::max<qsizetype>(0, kMaxBlockSize - output.size());
        output.append(data->left(room));
    }
}

bool ParseBlock(const QByteArray &payload, bool first, TBlockHeader &header)
{
    // The layout comes from first, not from the index byte; a later block reads a count of 0.
    if (payload.size() < (first ? kFirstBlockHeader : kLaterBlockHeader))
        return false;
    header.Sequence = std::uint8_t(payload.at(0));
    header.Command = GetLittleEndian(payload, 1, 2);
    header.Index = GetLittleEndian(payload, 3, 3);
    header.Count = first ? GetLittleEndian(payload, 6, 3) : 0;
    header.DataOffset = first ? kFirstBlockHeader : kLaterBlockHeader;
    return true;
}

void SendCommand(TComCipher80XX &driver, int sequence, int command, const QByteArray *data)
{
    int count = 1;
    const int firstRoom = kMaxBlockSize - kFirstBlockHeader;
    const int laterRoom = kMaxBlockSize - kLaterBlockHeader;
    // The count is the number of maximum-size blocks the data fills: 2000 bytes gives 1 + ceil(985
    // / 1018) = 2.
    if (data && data->size() > firstRoom)
        count = 1 + int((data->size() - firstRoom + laterRoom - 1) / laterRoom);
    QByteArray block;
    BuildBlock(block, sequence, command, 0, count, data);
    driver.SendFrame(block);
}

qint64 MinimumMessageSize(qint64 count)
{
    // Otherwise, every block but the last is full, and the last holds at least 1 byte: a count of
    // 3 gives 1 + 4 + 1 = 6.
    if (count <= 1)
        return 0; // one block may be empty
    const qint64 firstRoom = kMinBlockSize - kFirstBlockHeader;
    const qint64 laterRoom = kMinBlockSize - kLaterBlockHeader;
    return firstRoom + (count - 2) * laterRoom + 1;
}

// maxSize 0 gives one block and 0 + 3 + (6 + 6 + 15) = 30 line bytes, so ceil(300000 / 9600) = 32
// ms; the deadline is the first-block wait plus 64 ms.
std::uint32_t MessageDeadlineMs(qsizetype maxSize, std::uint32_t firstBlockTimeoutMs)
{
    // Beyond 4 GiB the deadline is at its ceiling anyway.
    const qint64 size = std::clamp<qint64>(maxSize, 0, qint64(1) << 32);
    const qint64 firstRoom = kMinBlockSize - kFirstBlockHeader;
    const qint64 laterRoom = kMinBlockSize - kLaterBlockHeader;
    const qint64 blocks = size <= firstRoom ? 1 : 1 + (size - firstRoom + laterRoom - 1) / laterRoom;
    const qint64 ackFrame = kFrameOverhead + kFirstBlockHeader;
    const qint64 lineBytes =
        size + (kFirstBlockHeader - kLaterBlockHeader) + blocks * (kLaterBlockHeader + kFrameOverhead + ackFrame);
    // 10 bits a byte: start, 8 data, stop.
    const qint64 lineMs = (lineBytes * 10 * 1000 + kSlowestLineBaud - 1) / kSlowestLineBaud;
    return std::uint32_t(std::min<qint64>(qint64(firstBlockTimeoutMs) + 2 * lineMs, 0x7FFFFFFF));
}

int ReceiveMessage(TComCipher80XX &driver, int expectedCommand, QByteArray &output, const TProgressCallback &progress,
                   qsizetype maxSize)
{
    output.clear();
    const TLinkTimeouts &timeouts = driver.LinkTimeouts();
    // One deadline covers every frame of the message, the first included.
    const TDeadline deadline = driver.StartDeadline(MessageDeadlineMs(maxSize, timeouts.FirstBlockMs));
    QByteArray payload;
    TBlockHeader first;
    const int length = driver.ReceiveFrame(payload, timeouts.FirstBlockMs, &deadline);
    if (length < kFirstBlockHeader || !ParseBlock(payload, true, first)) {
        output.clear();
        return 0;
    }
    int result = first.Command;
    // A first block must carry index 0 as well as the expected command.
    bool accepted = first.Command == expectedCommand && first.Index == 0;
    output.append(payload.mid(first.DataOffset));
    // Too big, as announced or as brought: refused before it is
    // acknowledged. The scanner has no command to abort a transfer; left
    // without its acknowledgement it sends nothing more.
    const bool tooBig = output.size() > maxSize || MinimumMessageSize(first.Count) > maxSize;
    bool failed = !accepted || tooBig;
    // Ack blocks are not themselves acknowledged.
    if (accepted && !tooBig && first.Command != Command::Ack) {
        SendCommand(driver, first.Sequence, Command::Ack, nullptr);
        if (progress)
            progress(first.Index + 1, first.Count);
    }

    int index = first.Index;
    // Follows the index each block states, so it stops once a block claims index count - 1.
    while (!failed && index + 1 < first.Count) {
        TBlockHeader later;
        const int size = driver.ReceiveFrame(payload, timeouts.LaterBlockMs, &deadline);
        if (size < kLaterBlockHeader || !ParseBlock(payload, false, later)) {
            failed = true;
            break;
        }
        // The command of each block read is kept even when that block is refused, so the return
        // value names what actually arrived.
        result = later.Command;
        index = later.Index;
        accepted = later.Sequence == first.Sequence && later.Command == expectedCommand;
        output.append(payload.mid(later.DataOffset));
        if (!accepted || output.size() > maxSize) {
            failed = true;
            break;
        }
        if (later.Command != Command::Ack) {
            SendCommand(driver, later.Sequence, Command::Ack, nullptr);
            if (progress)
                progress(later.Index + 1, first.Count);
        }
    }
    // On failure the data is dropped but the last command read is still returned.
    if (failed)
        output.clear();
    return result;
}

// size 2000 in blocks of 1024 gives 2; size 6 in blocks of 10 gives 1 + ceil(5 / 4) = 3.
int BlockCount(qint64 size, int blockSize)
{
    const qint64 firstRoom = blockSize - kFirstBlockHeader;
    const qint64 laterRoom = blockSize - kLaterBlockHeader;
    if (size <= firstRoom)
        return 1;
    return int(1 + (size - firstRoom + laterRoom - 1) / laterRoom);
}

bool SendMessageInBlocks(TComCipher80XX &driver, const QByteArray &data, int command, int blockSize, int firstSequence,
                         const TProgressCallback &progress)
{
    blockSize = std::min(blockSize, kMaxBlockSize);
    // Below 10 no block would carry data (and 6 would divide by zero).
    if (blockSize < kMinBlockSize || data.isEmpty())
        return false;
    const qint64 size = data.size();
    const int count = BlockCount(size, blockSize);
    qint64 offset = 0;
    QByteArray block;
    for (int i = 0; i < count; ++i) {
        // The last block takes whatever remains; the others are filled to their room.
        const qint64 slice = (i == count - 1) ? size - offset
                             : (i == 0)       ? blockSize - kFirstBlockHeader
                                              : blockSize - kLaterBlockHeader;
        const QByteArray part = data.mid(offset, slice);
        // BuildBlock reduces firstSequence + i modulo 255.
        BuildBlock(block, firstSequence + i, command, i, count, &part);
        offset += slice;
        driver.SendFrame(block);
        if (progress)
            progress(i + 2, count);
        QByteArray answer;
        // Any answer other than an Ack, or none in time, stops here; the remaining blocks are not
        // sent.
        if (ReceiveMessage(driver, Command::Ack, answer, nullptr, kMaxAckSize) != Command::Ack)
            return false;
    }
    return true;
}

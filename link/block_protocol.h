#pragma once
// Frames and message blocks: the wire format both ends of the link share
// (the scanner simulator builds and parses with the same functions), and the
// transfers built on them.

#include "link_settings.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

class TComCipher80XX;

namespace Command {
constexpr int Ack = 1;
constexpr int Disconnect = 4;
constexpr int LoadConfig = 15;
constexpr int GetConfig = 16;
constexpr int GetInfos = 21;
} // namespace Command

constexpr int kMaxBlockSize = 1024;
constexpr int kMinBlockSize = 10;
constexpr int kFirstBlockHeader = 9; // sequence, command, index, count
constexpr int kLaterBlockHeader = 6; // sequence, command, index
constexpr int kFrameOverhead = 6;    // length, header check, payload check
// The slowest line the driver negotiates with the cradle.
constexpr std::uint32_t kSlowestLineBaud = 9600;
// What an acknowledgement may carry: one first block's data (the block size
// text of a put answer, nothing otherwise).
constexpr qsizetype kMaxAckSize = kMaxBlockSize - kFirstBlockHeader;

// (position, maximum)
using TProgressCallback = std::function<void(int, int)>;

struct TFrameCheck
{
    std::uint8_t A = 0;
    std::uint8_t B = 0;
};

TFrameCheck FrameChecksum(const QByteArray &bytes);
// Length, header check, payload, payload check.
QByteArray BuildFrame(const QByteArray &payload);

// Fills output (emptied first); data beyond 1024 bytes of block is cut.
void BuildBlock(QByteArray &output, int sequence, int command, int index, int count, const QByteArray *data);

struct TBlockHeader
{
    std::uint8_t Sequence = 0;
    int Command = 0;
    int Index = 0;
    int Count = 0; // read only from a first block
    int DataOffset = 0;
};

// Reads the header of a block received as the first of a message (with its
// count) or as a later one; false when the payload is too short for it.
bool ParseBlock(const QByteArray &payload, bool first, TBlockHeader &header);

// One-block message; the result of the send is not looked at.
void SendCommand(TComCipher80XX &driver, int sequence, int command, const QByteArray *data);

// Receives a message of any number of blocks, acknowledging each one, with
// the driver's first and later block time-outs. Returns the command code of
// the last block read (0 when none); output holds the data of all blocks, or
// nothing on failure. A message that announces or brings more than maxSize
// bytes, or is still coming at MessageDeadlineMs(maxSize, the first block
// time-out), fails there: the block that showed it is not acknowledged and
// nothing more is read.
int ReceiveMessage(TComCipher80XX &driver, int expectedCommand, QByteArray &output, const TProgressCallback &progress,
                   qsizetype maxSize);

// The fewest data bytes a message announcing count blocks can carry: every
// block but the last full, in the smallest blocks a sender may use (10
// bytes, so 1 data byte in the first and 4 in each later one).
qint64 MinimumMessageSize(qint64 count);

// How long one message of at most maxSize bytes may take in all: the wait
// for its first block, plus twice the time a 9600 bit/s line needs to carry
// it in the smallest blocks, each answered by an acknowledgement.
std::uint32_t MessageDeadlineMs(qsizetype maxSize, std::uint32_t firstBlockTimeoutMs = kFirstBlockTimeoutMs);

// Number of blocks a message of size bytes takes with the given block size.
int BlockCount(qint64 size, int blockSize);

// Sends data (not empty) in blocks of blockSize, sequence numbers from
// firstSequence, waiting for an acknowledgement after each block.
bool SendMessageInBlocks(TComCipher80XX &driver, const QByteArray &data, int command, int blockSize, int firstSequence,
                         const TProgressCallback &progress);

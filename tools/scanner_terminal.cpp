/*
 * Simulates the scanner end of a serial link as a byte-in, bytes-out state machine. Feed sends
 * each received byte to FeedUnlinked until the handshake brings the link up, and to FeedLinked
 * after that. FeedLinked assembles and checks frames and hands each payload to HandleBlock.
 * HandleBlock serves a requested file through StartMessage and NextBlock, one block per ack from
 * the tool, or gathers a file the tool puts. Every outgoing frame passes through SendBlock and
 * then Out, where the configured faults and the per-link byte limits are applied.
 */
#include "scanner_terminal.h"

#include "block_protocol.h"
#include "codepage.h"
#include "image_format.h"
#include "link_settings.h"
#include "md5.h"

#include <algorithm>

namespace {
constexpr char kWake = 0x0F;
constexpr char kCradleCommand = 0x07;
constexpr int kEndlessCount = 0xFFFFFF; // the most the 3-byte count can say
constexpr char kFiller = char(0xEE);
// Read as a frame header, these fail its check (FF FF would be right).
const QByteArray kNoise = QByteArray::fromHex("FF00A55A");

// Maps the cradle's speed byte to a line speed in bits per second; any byte other than '3' to '6'
// gives 9600.
std::uint32_t SpeedOfByte(char byte)
{
    switch (byte) {
    case '6': return 115200;
    case '5': return 57600;
    case '4': return 38400;
    case '3': return 19200;
    default: return 9600;
    }
}
} // namespace

// Walks the records after the version record, taking each value's length from its two-byte length
// in format "2" or from the tag's fixed encoding otherwise. At the first Server_Port record with
// room for a word, it adds one to that little-endian word and rebuilds the trailer as the MD5 hex
// of the edited bytes plus a zero.
QByteArray WithServerPortRaised(const QByteArray &image)
{
    // The image must hold a trailer plus at least three bytes and begin with tag 0; anything else
    // is returned as given.
    if (image.size() < kImageTrailerSize + 3 || image.at(0) != 0)
        return image;
    QByteArray data = image.left(image.size() - kImageTrailerSize);
    // The version record: tag 0, its text, a zero; "2" means lengths follow
    // every other tag.
    qsizetype at = data.indexOf('\0', 1);
    if (at < 0)
        return image;
    const bool format2 = data.mid(1, at - 1) == "2";
    ++at;
    while (at < data.size()) {
        const quint8 tag = quint8(data.at(at++));
        qsizetype valueAt = at;
        qsizetype length = 0;
        if (format2) {
            if (at + 2 > data.size())
                return image;
            // Little-endian: bytes 0x10 0x00 give a length of 16.
            length = quint8(data.at(at)) | quint8(data.at(at + 1)) << 8;
            valueAt = at + 2;
        } else {
            switch (TagEncoding(tag)) {
            case TImageEncoding::Text:
            case TImageEncoding::Key: {
                const qsizetype zero = data.indexOf('\0', at);
                if (zero < 0)
                    return image;
                // Text and key values count their terminating zero.
                length = zero - at + 1;
                break;
            }
            case TImageEncoding::Digest: length = 32; break;
            case TImageEncoding::Word: length = 2; break;
            case TImageEncoding::Byte: length = 1; break;
            case TImageEncoding::None: length = 0; break;
            }
        }
        if (tag == ImageTag::Server_Port && valueAt + 2 <= data.size()) {
            // Bytes 0x90 0x1F (8080) become 0x91 0x1F (8081); 0xFFFF wraps to 0.
            const quint16 port = quint16((quint8(data.at(valueAt)) | quint8(data.at(valueAt + 1)) << 8) + 1);
            data[valueAt] = char(port & 0xFF);
            data[valueAt + 1] = char(port >> 8);
            return data + Md5Hex(data).toLatin1() + QByteArray(1, '\0');
        }
        // Running off the end without finding a port record leaves the loop, and the unchanged
        // image is returned.
        at = valueAt + length;
    }
    return image;
}

// Only the first entry that is "se" or starts with "se=" is replaced, and any later ones stay. For
// example, "a=1&se=X" with serial Y gives "a=1&se=Y".
QByteArray WithSerial(const QByteArray &info, const QString &serial)
{
    QList<QByteArray> entries = info.split('&');
    const QByteArray entry = "se=" + ToAnsi(serial);
    for (QByteArray &existing : entries)
        if (existing == "se" || existing.startsWith("se=")) {
            existing = entry;
            return entries.join('&');
        }
    return info.isEmpty() ? entry : info + '&' + entry;
}

TScannerTerminal::TScannerTerminal(TTerminalOptions options) : m_options(std::move(options))
{
    m_options.BlockSize = std::clamp(m_options.BlockSize, kMinBlockSize, kMaxBlockSize);
}

// Trims the bytes to what both limits still allow. With SilenceAfter 10 and 8 bytes already sent,
// only 2 bytes of a 5-byte frame go out, and the rest are dropped. Nothing here clears the
// vanished flag once it is set.
QByteArray TScannerTerminal::Out(const QByteArray &bytes)
{
    QByteArray allowed = bytes;
    for (const qint64 limit : {m_options.SilenceAfter, m_options.VanishAfter})
        if (limit >= 0)
            allowed = allowed.left(std::max<qint64>(0, limit - m_sentThisLink));
    m_sentThisLink += allowed.size();
    if (m_options.VanishAfter >= 0 && m_sentThisLink >= m_options.VanishAfter)
        m_vanished = true;
    return allowed;
}

// Drops partial input and any message being sent or received; the per-link counters, the message
// number and the cradle step are kept.
void TScannerTerminal::Unlink()
{
    m_state = TState::Unlinked;
    m_frame.clear();
    m_history.clear();
    m_outData.clear();
    m_outCount = 0;
    m_receiving = false;
}

// Only a linked terminal drops its partial frame; the handshake window survives a pause.
void TScannerTerminal::LineIdle()
{
    if (m_state == TState::Linked && !m_frame.isEmpty())
        m_frame.clear();
}

QByteArray TScannerTerminal::Feed(char byte)
{
    if (m_state == TState::Linked)
        return FeedLinked(byte);
    return FeedUnlinked(byte);
}

QByteArray TScannerTerminal::FeedUnlinked(char byte)
{
    // The cradle answers below the application, with RTS off; a pseudo-
    // terminal shows no RTS, so its bytes are told apart by value while no
    // link is up.
    if (m_options.Cradle) {
        // The byte after 0x07 is the speed byte: it is reported and swallowed.
        if (m_cradleStep == 1) {
            m_cradleStep = 2;
            if (OnSpeedChange)
                OnSpeedChange(SpeedOfByte(byte));
            return {};
        }
        // After the speed byte, a 'Q' is swallowed; any other byte falls through to handshake
        // matching.
        if (m_cradleStep == 2) {
            m_cradleStep = 0;
            if (byte == 'Q')
                return {};
        } else if (byte == kWake) {
            return QByteArray(1, kWake);
        } else if (byte == kCradleCommand) {
            m_cradleStep = 1;
            return {};
        }
    }

    const QByteArray request = HandshakeRequest();
    const QByteArray answer = HandshakeAnswer();
    // The window keeps the last request-length bytes, so the request is recognised at any point,
    // even in the middle of an answer.
    m_history.append(byte);
    if (m_history.size() > request.size())
        m_history.remove(0, m_history.size() - request.size());
    if (m_history == request) {
        // A new attempt starts over, whatever came before.
        m_history.clear();
        m_answer.clear();
        m_sentThisLink = 0;
        m_framesThisLink = 0;
        m_state = TState::WaitAnswer;
        return Out(answer);
    }
    if (m_state == TState::WaitAnswer) {
        m_answer.append(byte);
        // Nothing is sent until the answer reaches full length; a wrong answer drops back to
        // unlinked without a reply.
        if (m_answer.size() == answer.size()) {
            const bool good = m_answer == answer;
            m_answer.clear();
            if (!good) {
                m_state = TState::Unlinked;
                return {};
            }
            m_state = TState::WaitAccept;
            return Out(QByteArray(1, char(m_options.VersionByte)));
        }
        return {};
    }
    if (m_state == TState::WaitAccept) {
        // The link comes up only when the tool accepts with 1 and VersionByte is also 1; any other
        // byte unlinks.
        if (byte == 1 && m_options.VersionByte == 1) {
            m_state = TState::Linked;
            m_frame.clear();
            // Arms the one-shot corrupted frame for this link.
            m_corruptPending = m_options.CorruptByte;
        } else {
            m_state = TState::Unlinked;
        }
        m_history.clear();
    }
    return {};
}

QByteArray TScannerTerminal::FeedLinked(char byte)
{
    m_frame.append(byte);
    // Once four bytes are in, the length bytes are checked against their checksum, so a handshake
    // or cradle byte arriving while linked is caught early.
    if (m_frame.size() == 4) {
        const TFrameCheck check = FrameChecksum(m_frame.left(2));
        if (check.A != std::uint8_t(m_frame.at(2)) || check.B != std::uint8_t(m_frame.at(3))) {
            // Not a frame: the tool has started over (a new handshake, the
            // cradle). Read these bytes again as an unlinked terminal would.
            const QByteArray again = m_frame;
            Unlink();
            QByteArray out;
            for (char b : again)
                out += FeedUnlinked(b);
            return out;
        }
        return {};
    }
    if (m_frame.size() < 4)
        return {};
    // The length is little-endian; a whole frame is length + 6 bytes, so a length of 10 waits for
    // 16 bytes.
    const int length = std::uint8_t(m_frame.at(0)) + 256 * std::uint8_t(m_frame.at(1));
    if (m_frame.size() < length + 6)
        return {};
    const QByteArray frame = m_frame;
    m_frame.clear();
    const QByteArray payload = frame.mid(4, length);
    // Rebuilding the frame from its payload and comparing checks the trailing bytes.
    if (BuildFrame(payload) != frame)
        return {}; // bad check: the tool times out, as with a real scanner
    return HandleBlock(payload);
}

QByteArray TScannerTerminal::SendBlock(const QByteArray &block)
{
    QByteArray frame = BuildFrame(block);
    // Flips bit 0x20 of the byte at index 5 in the first frame longer than six bytes; shorter
    // frames leave the fault pending.
    if (m_corruptPending && frame.size() > 6) {
        m_corruptPending = false;
        frame[5] = char(frame.at(5) ^ 0x20);
    }
    // The count is at least 1 after the increment, so NoiseBeforeFrame 0 never matches, and noise
    // goes out at most once per link.
    if (++m_framesThisLink == m_options.NoiseBeforeFrame)
        frame.prepend(kNoise);
    return Out(frame);
}

QByteArray TScannerTerminal::StartMessage(int command, const QByteArray &data)
{
    // Message numbers run from 1 to 254 and wrap (254 % 254 + 1 = 1), so 0 and 255 are never used.
    m_messageNumber = m_messageNumber % 254 + 1;
    m_outData = data;
    m_outCommand = command;
    m_outSequence = m_messageNumber;
    m_outIndex = 0;
    m_outOffset = 0;
    // An empty file still takes one block.
    m_outCount = data.isEmpty() ? 1 : BlockCount(data.size(), m_options.BlockSize);
    m_outEndless = m_options.EndlessConfig && command == Command::GetConfig;
    if (m_outEndless)
        m_outCount = kEndlessCount;
    return NextBlock();
}

QByteArray TScannerTerminal::NextBlock()
{
    // The first block carries a larger header, so it holds less data.
    const int room =
        m_outIndex == 0 ? m_options.BlockSize - kFirstBlockHeader : m_options.BlockSize - kLaterBlockHeader;
    QByteArray slice = m_outData.mid(m_outOffset, room);
    m_outOffset += slice.size();
    if (m_outEndless)
        slice.append(QByteArray(room - slice.size(), kFiller));
    const int sequence = (m_options.WrongSequence && m_outIndex > 0) ? m_outSequence + 1 : m_outSequence;
    QByteArray block;
    BuildBlock(block, sequence, m_outCommand, m_outIndex, m_outCount, &slice);
    ++m_outIndex;
    // After the last block, the count drops to 0, so later acks send nothing.
    if (m_outIndex >= m_outCount)
        m_outCount = 0; // all sent; the last ack ends it
    return SendBlock(block);
}

QByteArray TScannerTerminal::HandleBlock(const QByteArray &payload)
{
    TBlockHeader first;
    // The payload is read first as a first block and is read again as a later block if that fails
    // or its index is not 0.
    const bool isFirst = ParseBlock(payload, true, first) && first.Index == 0;
    TBlockHeader header;
    if (isFirst)
        header = first;
    else if (!ParseBlock(payload, false, header))
        return {};
    const QByteArray data = payload.mid(header.DataOffset);

    switch (header.Command) {
    case Command::Ack:
        if (m_outCount > 0 && m_outIndex < m_outCount)
            return NextBlock();
        return {};
    case Command::Disconnect:
        Unlink();
        // The serial index advances once per disconnect and stops at the last serial.
        if (m_serialIndex + 1 < m_options.SerialSequence.size())
            ++m_serialIndex;
        if (OnDisconnect)
            OnDisconnect();
        return {};
    case Command::GetConfig:
    case Command::GetInfos: {
        QByteArray file;
        const QString name = FromAnsi(data);
        // Any other name yields an empty file, which is still sent as a one-block message.
        if (header.Command == Command::GetConfig && name == QLatin1String("TempCfg"))
            file = m_options.AlterConfig ? WithServerPortRaised(m_options.Config) : m_options.Config;
        else if (header.Command == Command::GetInfos && name == QLatin1String("Info"))
            file = m_options.SerialSequence.isEmpty()
                       ? m_options.Info
                       : WithSerial(m_options.Info, m_options.SerialSequence.at(m_serialIndex));
        return StartMessage(header.Command, file);
    }
    case Command::LoadConfig: {
        QByteArray reply;
        // A put starts when nothing is being received, or when a first block with sequence 1
        // arrives, which restarts a put that was cut off. The request is acked with the block size
        // as decimal text.
        if (!m_receiving || (isFirst && header.Sequence == 1)) {
            // The request: answer with the block size, then take the blocks.
            m_receiving = true;
            m_inName = FromAnsi(data);
            m_inData.clear();
            m_inCount = 0;
            QByteArray ack;
            const QByteArray size = QByteArray::number(m_options.BlockSize);
            BuildBlock(ack, header.Sequence, Command::Ack, 0, 1, &size);
            return SendBlock(ack);
        }
        // Until a first block sets the count it stays 0, so a later block arriving first ends the
        // put.
        if (isFirst)
            m_inCount = first.Count;
        m_inData += data;
        if (!m_options.DropAck) {
            QByteArray ack;
            BuildBlock(ack, header.Sequence, Command::Ack, 0, 1, nullptr);
            reply = SendBlock(ack);
        }
        if (header.Index + 1 >= m_inCount) {
            m_receiving = false;
            if (m_inName == QLatin1String("TempCfg")) {
                // The received image is still reported even when it is not kept.
                if (!m_options.ForgetConfig)
                    m_options.Config = m_inData;
                if (OnConfigReceived)
                    OnConfigReceived(m_inData);
            }
        }
        return reply;
    }
    default: return {};
    }
}

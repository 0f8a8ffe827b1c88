// The serial link as the scanner's bytes reach it: the frame receiver of the
// driver and the message receiver of the block protocol, through Get Config,
// Get Infos and Load Config, and the connect handshake before them. The
// scanner is a script on a port with its own clock, so the time-outs cost
// no real time.
//
// Input:
//   byte 0       bits 0-1, the operation: 0 Get Config, 1 Get Infos,
//                2 Load Config, 3 the handshake then Get Infos (0 to 2 start
//                on a link the script has already connected); bit 7: the
//                check bytes of the frames in each chunk are set right here,
//                so that changed frames still pass their checks
//   2 bytes      Load Config only: size of the image sent (modulo 3001)
//   then chunks  2 bytes length, 1 byte delay (units of 40 ms), the bytes.
//                Chunk k is what the scanner answers to the tool's write k
//                (counted from the first write after connecting, or from
//                the handshake request for operation 3), readable from
//                that write plus the delay.

#include "block_protocol.h"
#include "com_cipher.h"
#include "file_commands.h"
#include "fuzz_support.h"
#include "image_format.h"
#include "scanner_info.h"

#include <QList>

namespace {

// How far one wait may move the clock when nothing is due sooner. A
// time-out is then seen at most this late; a byte is never seen early.
constexpr std::uint32_t kClockStepMs = 100;

struct TSegment
{
    std::uint32_t Due;
    QByteArray Bytes;
    qsizetype Read = 0;
};

struct TScriptedScanner
{
    std::uint32_t Now = 1000;
    QList<std::pair<std::uint32_t, QByteArray>> Answers; // delay, bytes; one per write
    qsizetype NextAnswer = 0;
    QList<TSegment> Input;
    QList<QByteArray> Writes;

    void Written(const QByteArray &bytes)
    {
        Writes.append(bytes);
        if (NextAnswer < Answers.size()) {
            const auto &[delay, answer] = Answers.at(NextAnswer++);
            if (!answer.isEmpty())
                Input.append({Now + delay, answer});
        }
    }
    // Whether a byte is readable now: every segment queued has one left.
    bool ByteDue() const { return !Input.isEmpty() && std::int32_t(Input.first().Due - Now) <= 0; }
    // Bytes readable now: those of the leading segments already due.
    qsizetype Waiting() const
    {
        qsizetype count = 0;
        for (const TSegment &segment : Input) {
            if (std::int32_t(segment.Due - Now) > 0)
                break;
            count += segment.Bytes.size() - segment.Read;
        }
        return count;
    }
    void DropDue()
    {
        while (!Input.isEmpty() && std::int32_t(Input.first().Due - Now) <= 0)
            Input.removeFirst();
    }
    void Wait(std::uint32_t ms)
    {
        std::uint32_t step = std::max(ms, kClockStepMs);
        if (!Input.isEmpty())
            step = std::min<std::uint32_t>(step, std::max<std::int32_t>(1, std::int32_t(Input.first().Due - Now)));
        Now += step;
    }
};

class TScriptPort final : public TSerialPort
{
public:
    explicit TScriptPort(TScriptedScanner &scanner) : m_scanner(scanner) {}
    bool Open(const QString &) override { return m_open = true; }
    bool IsOpen() const override { return m_open; }
    bool SetupQueues(std::uint32_t, std::uint32_t) override { return true; }
    bool GetLineSettings(TLineSettings &settings) override
    {
        settings = m_settings;
        return true;
    }
    bool SetLineSettings(const TLineSettings &settings) override
    {
        m_settings = settings;
        return true;
    }
    bool GetTimeouts(TPortTimeouts &) override { return true; }
    bool SetTimeouts(const TPortTimeouts &) override { return true; }
    bool ClearError(std::uint32_t &errorFlags, std::uint32_t &inputQueue) override
    {
        errorFlags = 0;
        inputQueue = std::uint32_t(m_scanner.Waiting());
        return true;
    }
    bool ReadByte(char &byte, bool &got) override
    {
        got = false;
        if (!m_scanner.ByteDue())
            return true;
        TSegment &segment = m_scanner.Input.first();
        byte = segment.Bytes.at(segment.Read++);
        if (segment.Read == segment.Bytes.size())
            m_scanner.Input.removeFirst();
        got = true;
        return true;
    }
    bool Write(const QByteArray &bytes, qint64 &written) override
    {
        written = bytes.size();
        m_scanner.Written(bytes);
        return true;
    }
    bool Purge() override
    {
        m_scanner.DropDue();
        return true;
    }
    bool Close() override
    {
        m_open = false;
        return true;
    }
    bool WaitReadable(int milliseconds) override
    {
        if (m_scanner.ByteDue())
            return true;
        m_scanner.Wait(std::uint32_t(std::max(milliseconds, 0)));
        return m_scanner.ByteDue();
    }

private:
    TScriptedScanner &m_scanner;
    TLineSettings m_settings;
    bool m_open = false;
};

// Sets the check bytes of the frames a chunk holds one after the other (as
// far as their lengths say), leaving a last partial frame as it is.
void FixFrameChecks(QByteArray &chunk)
{
    qsizetype at = 0;
    while (chunk.size() - at >= 4) {
        const int length = std::uint8_t(chunk.at(at)) + 256 * std::uint8_t(chunk.at(at + 1));
        const TFrameCheck header = FrameChecksum(chunk.mid(at, 2));
        chunk[at + 2] = char(header.A);
        chunk[at + 3] = char(header.B);
        if (chunk.size() - at < length + kFrameOverhead)
            return;
        const TFrameCheck payload = FrameChecksum(chunk.mid(at + 4, length));
        chunk[at + 4 + length] = char(payload.A);
        chunk[at + 5 + length] = char(payload.B);
        at += length + kFrameOverhead;
    }
}

// The frames the tool wrote from `first` on: each whole, with a block
// header a receiver accepts.
void CheckToolFrames(const QList<QByteArray> &writes, qsizetype first, int command)
{
    QByteArray all;
    for (qsizetype i = first; i < writes.size(); ++i)
        all += writes.at(i);
    qsizetype at = 0;
    while (at < all.size()) {
        FUZZ_CHECK(all.size() - at >= kFrameOverhead);
        const int length = std::uint8_t(all.at(at)) + 256 * std::uint8_t(all.at(at + 1));
        const QByteArray frame = all.mid(at, length + kFrameOverhead);
        FUZZ_CHECK(frame.size() == length + kFrameOverhead);
        const QByteArray payload = frame.mid(4, length);
        FUZZ_CHECK(BuildFrame(payload) == frame);
        TBlockHeader header;
        FUZZ_CHECK(ParseBlock(payload, true, header) || ParseBlock(payload, false, header));
        FUZZ_CHECK(header.Command == Command::Ack || header.Command == command);
        FUZZ_CHECK(payload.size() <= kMaxBlockSize);
        at += frame.size();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    const std::uint8_t control = input.Byte();
    const int operation = control & 3;
    const int imageSize = operation == 2 ? input.Word() % 3001 : 0;

    TScriptedScanner scanner;
    if (operation != 3) {
        scanner.Answers.append({2, HandshakeAnswer()});
        scanner.Answers.append({2, QByteArray(1, '\x01')});
        scanner.Answers.append({0u, QByteArray()}); // the tool's answer to the version
    }
    while (!input.AtEnd()) {
        const std::uint16_t length = input.Word();
        const std::uint32_t delay = input.Byte() * 40u;
        QByteArray chunk = input.Bytes(length);
        if (control & 0x80)
            FixFrameChecks(chunk);
        scanner.Answers.append({delay, chunk});
    }

    TComCipher80XX driver(
        [&scanner]() -> std::unique_ptr<TSerialPort> { return std::make_unique<TScriptPort>(scanner); },
        [&scanner] { return scanner.Now; });
    driver.SetPortName(QStringLiteral("COM3"));
    FUZZ_CHECK(driver.Open());
    const TLinkTimeouts &timeouts = driver.LinkTimeouts();

    qsizetype firstFrameWrite = 3;
    std::uint32_t start = scanner.Now;
    std::uint32_t allowed = 0;
    if (operation == 3) {
        const bool connected = driver.Connect();
        FUZZ_CHECK(scanner.Now - start <= 2 * (timeouts.HandshakeMs + kClockStepMs));
        if (!connected) {
            FUZZ_CHECK(driver.LastError() == ErrorCodes::Handshake
                       || driver.LastError() == ErrorCodes::ProtocolVersion);
            return 0;
        }
        firstFrameWrite = scanner.Writes.size();
    } else {
        FUZZ_CHECK(driver.Connect() && driver.IsProtocolSupported());
        FUZZ_CHECK(scanner.Writes.size() == 3);
    }

    start = scanner.Now;
    int command = Command::GetInfos;
    if (operation == 2) {
        command = Command::LoadConfig;
        QByteArray image(imageSize, '\0');
        for (int i = 0; i < imageSize; ++i)
            image[i] = char(i * 7);
        PutFile(QString::fromLatin1(FileName::Config), image, command, nullptr, driver);
        // One wait for the answer to the request and one per block, each
        // within its own deadline.
        const qint64 blocks = imageSize == 0 ? 0 : BlockCount(imageSize, kMinBlockSize);
        allowed = std::uint32_t((1 + blocks) * (MessageDeadlineMs(kMaxAckSize, timeouts.FirstBlockMs) + kClockStepMs));
    } else if (operation == 0) {
        command = Command::GetConfig;
        QByteArray file;
        GetFile(QString::fromLatin1(FileName::Config), file, command, nullptr, driver, kImageMaxSize);
        FUZZ_CHECK(file.size() <= kImageMaxSize);
        allowed = MessageDeadlineMs(kImageMaxSize, timeouts.FirstBlockMs) + kClockStepMs;
    } else {
        QStringList lines;
        TScannerValues values;
        const bool got = GetScannerInfos(driver, lines, values, nullptr);
        FUZZ_CHECK(got || lines.isEmpty());
        FUZZ_CHECK(lines.size() <= kMaxInfoSize);
        allowed = MessageDeadlineMs(kMaxInfoSize, timeouts.FirstBlockMs) + kClockStepMs;
    }
    // No exchange outlasts its deadline, whatever the scanner sends.
    FUZZ_CHECK(scanner.Now - start <= allowed);
    if (driver.IsProtocolSupported())
        CheckToolFrames(scanner.Writes, firstFrameWrite, command);
    else
        FUZZ_CHECK(scanner.Writes.size() == firstFrameWrite); // nothing framed on an unsupported link
    driver.Close();
    return 0;
}

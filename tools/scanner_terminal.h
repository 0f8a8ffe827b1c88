#pragma once
// The scanner's side of the link, byte in, bytes out: the cradle's wake and
// speed bytes, the connect handshake, and the ticket application's file
// commands over frames. No I/O here; the simulator's main loop moves the
// bytes and paces them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

struct TTerminalOptions
{
    QByteArray Config; // the last "TempCfg" received (or given at start)
    QByteArray Info;   // the information block, ANSI
    bool Cradle = false;
    int BlockSize = 1024;
    // Faults, for tests of the tool's error paths.
    bool DropAck = false;       // data blocks of a put go unacknowledged
    bool CorruptByte = false;   // the first frame of each link has a bad byte
    bool WrongSequence = false; // later blocks of a message carry another sequence byte
    qint64 SilenceAfter = -1;   // bytes a link may send before the terminal goes silent
    // Bytes a link may send before the terminal disappears from the line
    // (its pseudo-terminal closed, as an unplugged adapter).
    qint64 VanishAfter = -1;
    // Line noise (a few bytes no frame starts with) goes out before the
    // frame of this number on each link, counting from 1; 0: none.
    int NoiseBeforeFrame = 0;
    int VersionByte = 1;
    // "TempCfg" is served as a message that never ends: the largest block
    // count, then filler after the image for as long as blocks are
    // acknowledged.
    bool EndlessConfig = false;
    // "TempCfg" is served with its server port raised by one (trailer made
    // again), as a scanner that changed what it was given would.
    bool AlterConfig = false;
    // A "TempCfg" received is acknowledged (and saved) but not kept: Get
    // Config goes on serving the one from before.
    bool ForgetConfig = false;
    // One scanner after another on the same line: the information block's
    // serial number "se" is the first of these, and the next one after each
    // link the tool ends (command 4); the last one stays.
    QStringList SerialSequence;
};

// The image with the value of its server port record raised by one and its
// trailer made again; an image without that record, or bytes that are no
// image, come back unchanged.
QByteArray WithServerPortRaised(const QByteArray &image);

// The information block with the value of its "se" entry replaced by
// serial (ANSI), or with "se=<serial>" added when it has none.
QByteArray WithSerial(const QByteArray &info, const QString &serial);

class TScannerTerminal
{
public:
    explicit TScannerTerminal(TTerminalOptions options);

    // Feeds one received byte; returns what the terminal sends back.
    QByteArray Feed(char byte);
    // A pause on the line: a frame left half-way is dropped.
    void LineIdle();

    const QByteArray &Config() const { return m_options.Config; }
    // Called when a complete "TempCfg" arrived.
    std::function<void(const QByteArray &)> OnConfigReceived;
    // Called when the tool ends the link (command 4).
    std::function<void()> OnDisconnect;
    // Called when the cradle is asked to switch to another line speed.
    std::function<void(std::uint32_t)> OnSpeedChange;
    bool Linked() const { return m_state == TState::Linked; }
    // VanishAfter bytes have gone out: the simulator leaves the line now.
    bool Vanished() const { return m_vanished; }
    bool MidFrame() const { return !m_frame.isEmpty(); }

private:
    enum class TState { Unlinked, WaitAnswer, WaitAccept, Linked };

    QByteArray FeedUnlinked(char byte);
    QByteArray FeedLinked(char byte);
    QByteArray HandleBlock(const QByteArray &payload);
    QByteArray SendBlock(const QByteArray &block);
    QByteArray StartMessage(int command, const QByteArray &data);
    QByteArray NextBlock();
    QByteArray Out(const QByteArray &bytes);
    void Unlink();

    TTerminalOptions m_options;
    TState m_state = TState::Unlinked;
    QByteArray m_history; // last bytes seen while not linked
    QByteArray m_answer;  // handshake answer being collected
    int m_cradleStep = 0; // 1 after 0x07, 2 after the speed byte
    QByteArray m_frame;   // frame being received
    qint64 m_sentThisLink = 0;
    int m_framesThisLink = 0;
    bool m_vanished = false;
    bool m_corruptPending = false;
    int m_messageNumber = 0;
    qsizetype m_serialIndex = 0; // in SerialSequence

    // Message being sent: blocks go one by one, each after the tool's ack.
    QByteArray m_outData;
    int m_outCommand = 0;
    int m_outSequence = 0;
    int m_outIndex = 0;
    int m_outCount = 0;
    qint64 m_outOffset = 0;
    bool m_outEndless = false;

    // File being received (a put).
    bool m_receiving = false;
    QString m_inName;
    QByteArray m_inData;
    int m_inCount = 0;
};

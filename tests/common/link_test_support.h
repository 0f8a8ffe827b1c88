#pragma once
// Helpers shared by the scanner tests: a driver on a fake line, the log of
// the run, and frames cut out of what the driver wrote.

#include "appinfo.h"
#include "block_protocol.h"
#include "codepage.h"
#include "com_cipher.h"
#include "fake_serial_port.h"
#include "link_settings.h"
#include "log.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// Logging into a private folder for the life of the object.
class TLogCapture
{
public:
    TLogCapture()
    {
        SetAppDir(m_dir.path() + QLatin1Char('/'));
        LogMode = true;
    }
    ~TLogCapture() { LogMode = false; }
    QString Text() const
    {
        QFile file(LogFilePath(QDateTime::currentDateTime()));
        return file.open(QIODevice::ReadOnly) ? FromAnsi(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
};

inline std::unique_ptr<TComCipher80XX> MakeDriver(TFakeLine &line, int *processed = nullptr)
{
    auto driver = std::make_unique<TComCipher80XX>(
        FakePortFactory(line), [&line] { return line.Now; },
        [processed] {
            if (processed)
                ++*processed;
        });
    driver->SetPortName(QStringLiteral("COM3"));
    return driver;
}

// A scanner application that answers the handshake with the given version.
inline void AnswerHandshake(TFakeLine &line, char version)
{
    line.Peer = [version](TFakeLine &l, const QByteArray &bytes) {
        if (bytes == HandshakeRequest())
            l.Queue(HandshakeAnswer(), 2);
        else if (bytes == HandshakeAnswer())
            l.Queue(QByteArray(1, version), 2);
    };
}

// A driver whose link is up with the given protocol version; the handshake's
// writes are forgotten.
inline std::unique_ptr<TComCipher80XX> MakeLinkedDriver(TFakeLine &line, char version = 1)
{
    auto driver = MakeDriver(line);
    AnswerHandshake(line, version);
    if (!driver->Open() || !driver->Connect())
        return nullptr;
    line.Peer = nullptr;
    line.Writes.clear();
    return driver;
}

// The payloads of the frames in bytes; stops at the first broken frame.
inline QList<QByteArray> SplitFrames(const QByteArray &bytes, bool *clean = nullptr)
{
    QList<QByteArray> payloads;
    qsizetype at = 0;
    bool ok = true;
    while (at < bytes.size()) {
        if (bytes.size() - at < 6) {
            ok = false;
            break;
        }
        const int length = std::uint8_t(bytes.at(at)) + 256 * std::uint8_t(bytes.at(at + 1));
        const QByteArray frame = bytes.mid(at, length + 6);
        if (frame.size() != length + 6 || BuildFrame(frame.mid(4, length)) != frame) {
            ok = false;
            break;
        }
        payloads.append(frame.mid(4, length));
        at += length + 6;
    }
    if (clean)
        *clean = ok;
    return payloads;
}

inline QByteArray Block(int sequence, int command, int index, int count, const QByteArray &data = {})
{
    QByteArray block;
    BuildBlock(block, sequence, command, index, count, &data);
    return block;
}

#pragma once
// A scripted serial line with its own millisecond clock. The driver's tick
// reads the clock and every wait advances it, so time-outs, tick wraps and
// the cradle's speeds and RTS changes can be checked without hardware and
// without real waiting. The line outlives the port objects the driver
// creates and destroys.

#include "serial_port.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

struct TFakeWrite
{
    QByteArray Bytes;
    TLineSettings Settings; // in force when the bytes went out
};

struct TFakeLine
{
    std::uint32_t Now = 1000;

    // The system's settings of the port before the driver touches it.
    TLineSettings Settings{9600, LineFlags::Binary | LineFlags::DtrControlEnable, 7, LineParity::Even,
                           LineStopBits::Two};
    TPortTimeouts Timeouts;
    bool Exists = true;
    // What the port says when it cannot be opened (OpenFailure).
    QString OpenFailure;
    // Ports that cannot be opened, by name (the port search tries many).
    std::function<bool(const QString &)> NameExists;
    QStringList OpenedNames; // every attempt, in order
    QString CurrentName;
    // Refuses SetLineSettings when this returns false.
    std::function<bool(const TLineSettings &)> AcceptSettings;
    // Called with each write; may queue an answer.
    std::function<void(TFakeLine &, const QByteArray &)> Peer;
    std::uint32_t ErrorFlags = 0;
    int FailReadAfter = -1; // reads that succeed before one fails
    qint64 WriteLimit = -1; // bytes accepted per write (-1: all)
    // From this moment of the clock on, the device is gone (unplugged): the
    // port reports GoneError, reads and writes fail, waits return at once.
    std::optional<std::uint32_t> GoneAt;
    std::uint32_t GoneErrorCode = 5; // EIO
    // The device goes as the write after this many is attempted (-1: never).
    int WritesBeforeGone = -1;

    bool Gone() const { return GoneAt && std::int32_t(Now - *GoneAt) >= 0; }

    QList<TFakeWrite> Writes;
    QList<TLineSettings> Applied;
    int Opens = 0;
    int Closes = 0;
    int Purges = 0;
    int Waits = 0; // sleeps of the driver while nothing was readable
    bool IsOpen = false;

    struct TPending
    {
        std::uint32_t Due;
        char Byte;
    };
    std::deque<TPending> Input;

    // Bytes become readable delayMs from now, then one every gapMs.
    void Queue(const QByteArray &bytes, std::uint32_t delayMs = 0, std::uint32_t gapMs = 0)
    {
        std::uint32_t due = Now + delayMs;
        for (char byte : bytes) {
            Input.push_back({due, byte});
            due += gapMs;
        }
    }
    // Everything written, in one piece.
    QByteArray Written() const
    {
        QByteArray all;
        for (const TFakeWrite &write : Writes)
            all += write.Bytes;
        return all;
    }
    std::uint32_t Waiting() const
    {
        std::uint32_t n = 0;
        for (const TPending &p : Input)
            if (std::int32_t(p.Due - Now) <= 0)
                ++n;
            else
                break;
        return n;
    }
};

class TFakeSerialPort final : public TSerialPort
{
public:
    explicit TFakeSerialPort(TFakeLine &line) : m_line(line) {}

    bool Open(const QString &name) override
    {
        m_line.OpenedNames.append(name);
        if (!m_line.Exists || m_line.IsOpen || (m_line.NameExists && !m_line.NameExists(name)))
            return false;
        m_line.CurrentName = name;
        ++m_line.Opens;
        m_line.IsOpen = m_open = true;
        return true;
    }
    bool IsOpen() const override { return m_open; }
    bool SetupQueues(std::uint32_t, std::uint32_t) override { return m_open; }
    bool GetLineSettings(TLineSettings &settings) override
    {
        settings = m_line.Settings;
        return m_open;
    }
    bool SetLineSettings(const TLineSettings &settings) override
    {
        if (!m_open || (m_line.AcceptSettings && !m_line.AcceptSettings(settings)))
            return false;
        m_line.Settings = settings;
        m_line.Applied.append(settings);
        return true;
    }
    bool GetTimeouts(TPortTimeouts &timeouts) override
    {
        timeouts = m_line.Timeouts;
        return m_open;
    }
    bool SetTimeouts(const TPortTimeouts &timeouts) override
    {
        m_line.Timeouts = timeouts;
        return m_open;
    }
    bool ClearError(std::uint32_t &errorFlags, std::uint32_t &inputQueue) override
    {
        errorFlags = m_open ? m_line.ErrorFlags : 0;
        inputQueue = m_open && !m_line.Gone() ? m_line.Waiting() : 0;
        return m_open && !m_line.Gone();
    }
    bool ReadByte(char &byte, bool &got) override
    {
        got = false;
        if (!m_open)
            return false;
        if (m_line.FailReadAfter == 0 || m_line.Gone())
            return false;
        if (m_line.Waiting() == 0)
            return true;
        if (m_line.FailReadAfter > 0)
            --m_line.FailReadAfter;
        byte = m_line.Input.front().Byte;
        m_line.Input.pop_front();
        got = true;
        return true;
    }
    bool Write(const QByteArray &bytes, qint64 &written) override
    {
        written = 0;
        if (m_line.WritesBeforeGone >= 0 && m_line.Writes.size() >= m_line.WritesBeforeGone && !m_line.GoneAt)
            m_line.GoneAt = m_line.Now;
        if (!m_open || m_line.Gone())
            return false;
        const QByteArray sent = m_line.WriteLimit >= 0 ? bytes.left(m_line.WriteLimit) : bytes;
        written = sent.size();
        m_line.Writes.append({sent, m_line.Settings});
        if (m_line.Peer)
            m_line.Peer(m_line, sent);
        return true;
    }
    bool Purge() override
    {
        ++m_line.Purges;
        std::erase_if(m_line.Input,
                      [this](const TFakeLine::TPending &p) { return std::int32_t(p.Due - m_line.Now) <= 0; });
        return m_open;
    }
    bool Close() override
    {
        if (!m_open)
            return false;
        ++m_line.Closes;
        m_line.IsOpen = m_open = false;
        return true;
    }
    // As poll does: the wait ends when the next byte is due, or after
    // milliseconds; the clock advances by what was waited.
    bool WaitReadable(int milliseconds) override
    {
        if (m_line.Gone()) {
            m_line.Now += std::uint32_t(milliseconds); // time goes on all the same
            return false;
        }
        if (m_line.Waiting() > 0)
            return true;
        std::uint32_t step = std::uint32_t(std::max(milliseconds, 0));
        if (!m_line.Input.empty())
            step = std::min(step, std::uint32_t(m_line.Input.front().Due - m_line.Now));
        // The device going away ends the wait too, as poll's hang-up does.
        if (m_line.GoneAt)
            step = std::min(step, std::uint32_t(*m_line.GoneAt - m_line.Now));
        m_line.Now += step;
        ++m_line.Waits;
        return m_line.Waiting() > 0 && !m_line.Gone();
    }
    std::uint32_t GoneError() const override { return m_open && m_line.Gone() ? m_line.GoneErrorCode : 0; }
    QString OpenFailure() const override { return m_open ? QString() : m_line.OpenFailure; }

private:
    TFakeLine &m_line;
    bool m_open = false;
};

inline TSerialPortFactory FakePortFactory(TFakeLine &line)
{
    return [&line]() -> std::unique_ptr<TSerialPort> { return std::make_unique<TFakeSerialPort>(line); };
}

/*
 * Wraps the system serial port that CreateSystemSerialPort makes, forwarding every call unchanged.
 * Bytes are added to two counters owned by the caller: one per ReadByte that got a byte, and
 * whatever count Write reports. The counters are references, so the caller reads the totals after
 * the port is destroyed, and they must outlive the port.
 */
#pragma once
// The system's serial port, counting the bytes that cross it each way: the
// simulator tests and the link benchmark set what they measure against it.

#include "serial_port.h"

#include <memory>

class TCountingPort final : public TSerialPort
{
public:
    TCountingPort(qint64 &read, qint64 &written) : m_port(CreateSystemSerialPort()), m_read(read), m_written(written) {}
    bool Open(const QString &name) override { return m_port->Open(name); }
    bool IsOpen() const override { return m_port->IsOpen(); }
    bool SetupQueues(std::uint32_t i, std::uint32_t o) override { return m_port->SetupQueues(i, o); }
    bool GetLineSettings(TLineSettings &s) override { return m_port->GetLineSettings(s); }
    bool SetLineSettings(const TLineSettings &s) override { return m_port->SetLineSettings(s); }
    bool GetTimeouts(TPortTimeouts &t) override { return m_port->GetTimeouts(t); }
    bool SetTimeouts(const TPortTimeouts &t) override { return m_port->SetTimeouts(t); }
    bool ClearError(std::uint32_t &f, std::uint32_t &q) override { return m_port->ClearError(f, q); }
    bool ReadByte(char &byte, bool &got) override
    {
        const bool ok = m_port->ReadByte(byte, got);
        // got, not ok, decides the count. A read that succeeds with nothing waiting adds zero.
        m_read += got ? 1 : 0;
        return ok;
    }
    bool Write(const QByteArray &bytes, qint64 &written) override
    {
        const bool ok = m_port->Write(bytes, written);
        // written is added whatever ok is, so bytes from a partial write still count.
        m_written += written;
        return ok;
    }
    bool Purge() override { return m_port->Purge(); }
    bool Close() override { return m_port->Close(); }
    bool WaitReadable(int ms) override { return m_port->WaitReadable(ms); }

private:
    std::unique_ptr<TSerialPort> m_port;
    qint64 &m_read;
    qint64 &m_written;
};

// The serial port over the Windows communications API, synchronous I/O.

#include "serial_port.h"

#include "system_error.h"

#include <algorithm>
#include <windows.h>

namespace {

// How long a wait reads before it asks whether the line is still there.
constexpr ULONGLONG kGoneCheckMs = 100;

// What the communications API answers once the device under an open handle
// has gone (a USB adapter unplugged, its driver stopped): the handle stays
// dead even if the device comes back.
bool DeviceGoneError(DWORD error)
{
    // ERROR_NOT_READY: the far end of the line is gone (Wine answers so
    // for a pseudo-terminal whose other side closed).
    return error == ERROR_ACCESS_DENIED || error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_REMOVED
           || error == ERROR_OPERATION_ABORTED || error == ERROR_NOT_READY;
}

class TWin32SerialPort final : public TSerialPort
{
public:
    ~TWin32SerialPort() override { Close(); }

    bool Open(const QString &name) override
    {
        m_openFailure.clear();
        if (m_handle != INVALID_HANDLE_VALUE || name.isEmpty())
            return false;
        const std::wstring path = QString(QStringLiteral("\\\\.\\") + name).toStdWString();
        m_handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        m_gone = 0;
        if (m_handle == INVALID_HANDLE_VALUE) {
            // A COM port is opened unshared: another program holding it is
            // what "access denied" means here.
            const DWORD error = GetLastError();
            m_openFailure = error == ERROR_ACCESS_DENIED
                                ? QStringLiteral("le port est déjà utilisé par un autre programme")
                            : error == ERROR_FILE_NOT_FOUND ? QStringLiteral("ce port n'existe pas")
                                                            : SystemErrorMessage(error);
            return false;
        }
        // What a wait's time-outs are replaced by until the driver sets its
        // own.
        GetCommTimeouts(m_handle, &m_timeouts);
        return true;
    }

    bool IsOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }

    bool SetupQueues(std::uint32_t inputSize, std::uint32_t outputSize) override
    {
        return SetupComm(m_handle, inputSize, outputSize) != 0;
    }

    bool GetLineSettings(TLineSettings &settings) override
    {
        DCB dcb{};
        dcb.DCBlength = sizeof(DCB);
        if (!GetCommState(m_handle, &dcb))
            return false;
        m_dcb = dcb;
        settings.BaudRate = dcb.BaudRate;
        settings.ByteSize = dcb.ByteSize;
        settings.Parity = dcb.Parity;
        settings.StopBits = dcb.StopBits;
        std::uint32_t flags = 0;
        flags |= dcb.fBinary ? LineFlags::Binary : 0;
        flags |= dcb.fParity ? LineFlags::ParityCheck : 0;
        flags |= dcb.fOutxCtsFlow ? LineFlags::OutxCtsFlow : 0;
        flags |= dcb.fOutxDsrFlow ? LineFlags::OutxDsrFlow : 0;
        flags |= std::uint32_t(dcb.fDtrControl) << 4;
        flags |= dcb.fDsrSensitivity ? LineFlags::DsrSensitivity : 0;
        flags |= dcb.fTXContinueOnXoff ? LineFlags::TxContinueOnXoff : 0;
        flags |= dcb.fOutX ? LineFlags::OutX : 0;
        flags |= dcb.fInX ? LineFlags::InX : 0;
        flags |= dcb.fErrorChar ? 0x0400u : 0;
        flags |= dcb.fNull ? 0x0800u : 0;
        flags |= std::uint32_t(dcb.fRtsControl) << 12;
        flags |= dcb.fAbortOnError ? 0x4000u : 0;
        settings.Flags = flags;
        return true;
    }

    bool SetLineSettings(const TLineSettings &settings) override
    {
        // The characters and limits the driver does not handle stay as the
        // system last reported them.
        DCB dcb = m_dcb;
        dcb.DCBlength = sizeof(DCB);
        dcb.BaudRate = settings.BaudRate;
        dcb.ByteSize = settings.ByteSize;
        dcb.Parity = settings.Parity;
        dcb.StopBits = settings.StopBits;
        const std::uint32_t f = settings.Flags;
        dcb.fBinary = (f & LineFlags::Binary) ? 1 : 0;
        dcb.fParity = (f & LineFlags::ParityCheck) ? 1 : 0;
        dcb.fOutxCtsFlow = (f & LineFlags::OutxCtsFlow) ? 1 : 0;
        dcb.fOutxDsrFlow = (f & LineFlags::OutxDsrFlow) ? 1 : 0;
        dcb.fDtrControl = (f >> 4) & 3;
        dcb.fDsrSensitivity = (f & LineFlags::DsrSensitivity) ? 1 : 0;
        dcb.fTXContinueOnXoff = (f & LineFlags::TxContinueOnXoff) ? 1 : 0;
        dcb.fOutX = (f & LineFlags::OutX) ? 1 : 0;
        dcb.fInX = (f & LineFlags::InX) ? 1 : 0;
        dcb.fErrorChar = (f & 0x0400u) ? 1 : 0;
        dcb.fNull = (f & 0x0800u) ? 1 : 0;
        dcb.fRtsControl = (f >> 12) & 3;
        dcb.fAbortOnError = (f & 0x4000u) ? 1 : 0;
        if (!SetCommState(m_handle, &dcb))
            return false;
        m_dcb = dcb;
        return true;
    }

    bool GetTimeouts(TPortTimeouts &timeouts) override
    {
        if (!RestoreTimeouts())
            return false;
        COMMTIMEOUTS t{};
        if (!GetCommTimeouts(m_handle, &t))
            return false;
        timeouts = {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                    t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
        return true;
    }

    bool SetTimeouts(const TPortTimeouts &timeouts) override
    {
        COMMTIMEOUTS t{timeouts.ReadInterval, timeouts.ReadTotalMultiplier, timeouts.ReadTotalConstant,
                       timeouts.WriteTotalMultiplier, timeouts.WriteTotalConstant};
        if (!SetCommTimeouts(m_handle, &t))
            return false;
        m_timeouts = t;
        m_waitTimeoutMs = 0;
        return true;
    }

    bool ClearError(std::uint32_t &errorFlags, std::uint32_t &inputQueue) override
    {
        DWORD errors = 0;
        COMSTAT status{};
        const BOOL ok = ClearCommError(m_handle, &errors, &status);
        if (!ok)
            NoteLastError();
        errorFlags = errors;
        // The byte a wait read ahead is still input waiting to be read.
        inputQueue = ok ? status.cbInQue + (m_hasAhead ? 1 : 0) : 0;
        return ok != 0;
    }

    bool ReadByte(char &byte, bool &got) override
    {
        if (m_hasAhead) {
            byte = m_ahead;
            got = true;
            m_hasAhead = false;
            return true;
        }
        DWORD read = 0;
        got = false;
        if (!RestoreTimeouts())
            return false;
        if (!ReadFile(m_handle, &byte, 1, &read, nullptr)) {
            NoteLastError();
            return false;
        }
        got = read == 1;
        return true;
    }

    bool Write(const QByteArray &bytes, qint64 &written) override
    {
        DWORD done = 0;
        const BOOL ok = WriteFile(m_handle, bytes.constData(), DWORD(bytes.size()), &done, nullptr);
        if (!ok)
            NoteLastError();
        written = done;
        return ok != 0 && qint64(done) == bytes.size();
    }

    bool Purge() override
    {
        m_hasAhead = false;
        return PurgeComm(m_handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR) != 0;
    }

    bool Close() override
    {
        if (m_handle == INVALID_HANDLE_VALUE || !CloseHandle(m_handle))
            return false;
        m_handle = INVALID_HANDLE_VALUE;
        m_gone = 0;
        m_hasAhead = false;
        m_waitTimeoutMs = 0;
        return true;
    }

    std::uint32_t GoneError() const override { return m_gone; }
    QString OpenFailure() const override { return m_openFailure; }

    bool WaitReadable(int milliseconds) override
    {
        if (m_gone != 0)
            return false;
        if (m_hasAhead)
            return true;
        if (milliseconds <= 0) {
            DWORD errors = 0;
            COMSTAT status{};
            if (ClearCommError(m_handle, &errors, &status))
                return status.cbInQue > 0;
            NoteLastError();
            return false;
        }
        // Synchronous handles offer no wait with a time-out but a read's:
        // with these time-outs ReadFile returns as soon as one byte is there,
        // or empty after the time given. Asking the queue every millisecond
        // instead costs a system call each time (a wineserver round trip
        // under Wine), which a connect nobody answers makes for 10 s. The
        // byte read goes to the next ReadByte. A read that ends empty says
        // nothing of a line whose far end has gone, so a long wait is read
        // in slices with the line's state asked between them.
        const ULONGLONG deadline = GetTickCount64() + ULONGLONG(milliseconds);
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return false;
            const DWORD slice = DWORD(std::min<ULONGLONG>(deadline - now, kGoneCheckMs));
            if (m_waitTimeoutMs != slice) {
                COMMTIMEOUTS wait = m_timeouts;
                wait.ReadIntervalTimeout = MAXDWORD;
                wait.ReadTotalTimeoutMultiplier = MAXDWORD;
                wait.ReadTotalTimeoutConstant = slice;
                if (!SetCommTimeouts(m_handle, &wait)) {
                    NoteLastError();
                    return false;
                }
                m_waitTimeoutMs = slice;
            }
            DWORD read = 0;
            DWORD errors = 0;
            COMSTAT status{};
            if (!ReadFile(m_handle, &m_ahead, 1, &read, nullptr)) {
                NoteLastError();
                if (m_gone != 0)
                    return false;
                // A line error aborted the read (abort-on-error) and has been
                // cleared: what waits can be read now.
                return ClearCommError(m_handle, &errors, &status) && status.cbInQue > 0;
            }
            if (read == 1) {
                m_hasAhead = true;
                return true;
            }
            if (!ClearCommError(m_handle, &errors, &status)) {
                NoteLastError();
                if (m_gone != 0)
                    return false;
            }
        }
    }

private:
    void NoteLastError()
    {
        const DWORD error = GetLastError();
        if (!DeviceGoneError(error))
            return;
        // With abort-on-error a line error (framing, parity) also aborts
        // reads until the error state is cleared: only a handle that cannot
        // even clear it has lost its device.
        if (error == ERROR_OPERATION_ABORTED) {
            DWORD errors = 0;
            COMSTAT status{};
            if (ClearCommError(m_handle, &errors, &status))
                return;
        }
        m_gone = error;
    }

    // The driver's time-outs are back on the handle before anything else
    // reads from it.
    bool RestoreTimeouts()
    {
        if (m_waitTimeoutMs == 0)
            return true;
        if (!SetCommTimeouts(m_handle, &m_timeouts)) {
            NoteLastError();
            return false;
        }
        m_waitTimeoutMs = 0;
        return true;
    }

    std::uint32_t m_gone = 0; // GoneError
    QString m_openFailure;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    DCB m_dcb{};
    // The time-outs last set for the driver (or found on opening), and the
    // one of the wait now on the handle instead (0: the driver's are on).
    COMMTIMEOUTS m_timeouts{MAXDWORD, 0, 0, 0, 0};
    DWORD m_waitTimeoutMs = 0;
    // The byte a wait read.
    char m_ahead = 0;
    bool m_hasAhead = false;
};

} // namespace

std::unique_ptr<TSerialPort> CreateSystemSerialPort()
{
    return std::make_unique<TWin32SerialPort>();
}

QStringList SerialPortCandidates()
{
    QStringList names;
    for (int n = 1; n <= 255; ++n)
        names.append(QStringLiteral("COM") + QString::number(n));
    return names;
}

QString SerialPortLabel(const QString &, const QString &)
{
    return {};
}

std::uint32_t SystemTickCount()
{
    return GetTickCount();
}

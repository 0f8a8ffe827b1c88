/*
 * Gives Windows' text for an error code through FormatMessageW, and reads or resets the thread's
 * last-error value.
 */
#include "system_error.h"

#include <windows.h>

QString SystemErrorMessage(std::uint32_t code)
{
    wchar_t buffer[256];
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                       nullptr, code, 0, buffer, 256, nullptr);
    // A code Windows has no text for, or text longer than the 256-character buffer, gives the
    // empty text.
    if (length == 0)
        return {};
    return QString::fromWCharArray(buffer, int(length));
}

std::uint32_t LastSystemError()
{
    return GetLastError();
}

void ClearLastSystemError()
{
    SetLastError(ERROR_SUCCESS);
}

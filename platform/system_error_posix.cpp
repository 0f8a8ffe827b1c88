#include "system_error.h"

#include <climits>
#include <cstring>

QString SystemErrorMessage(std::uint32_t code)
{
    if (code > std::uint32_t(INT_MAX))
        return {};
    // strerrordesc_np tells whether the C library knows the number at all;
    // strerror_r then gives its message in the current locale.
    if (strerrordesc_np(int(code)) == nullptr)
        return {};
    char buffer[256];
    const char *text = strerror_r(int(code), buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

#pragma once
#include <QString>
#include <cstdint>

// The operating system's own message for an error code, or the empty text
// when the system does not know the code. Untrimmed. On POSIX systems the
// common numbers read in French whatever the process locale.
QString SystemErrorMessage(std::uint32_t code);

#pragma once
#include <QString>
#include <cstdint>

// The operating system's own message for an error code, or the empty text
// when the system does not know the code. Untrimmed. On POSIX systems the
// common numbers read in French whatever the process locale.
QString SystemErrorMessage(std::uint32_t code);

// The code of the last failed system call of this thread (errno on POSIX
// systems, GetLastError on Windows, where the C library's errno is not set
// by the system's file calls), and clearing it before a call whose failure
// is to be explained.
std::uint32_t LastSystemError();
void ClearLastSystemError();

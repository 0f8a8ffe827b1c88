#include "link_settings.h"

#include <QtGlobal>
#include <algorithm>

namespace {
QByteArray Setting(const char *variable, const char *fallback, int size)
{
    const QByteArray value = qgetenv(variable);
    const bool printable = std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (value.size() == size && printable)
        return value;
    return QByteArray(fallback);
}
} // namespace

QByteArray HandshakeRequest()
{
    return Setting("ORVANDEL_HANDSHAKE_REQUEST", "CFG-HELO", kHandshakeRequestSize);
}

QByteArray HandshakeAnswer()
{
    return Setting("ORVANDEL_HANDSHAKE_ANSWER", "CFG-OK!", kHandshakeAnswerSize);
}

/*
 * Builds the handshake strings and the link time-outs from environment variables, falling back to
 * fixed defaults when a variable is unset or malformed.
 */
#include "link_settings.h"

#include <QList>
#include <QtGlobal>
#include <algorithm>

namespace {
QByteArray Setting(const char *variable, const char *fallback, int size)
{
    const QByteArray value = qgetenv(variable);
    const bool printable = std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    // The length must match exactly; an unset variable gives an empty value, which fails this test
    // for the nonzero sizes passed here.
    if (value.size() == size && printable)
        return value;
    return QByteArray(fallback);
}

// Decimal digits only (no sign, no spaces), 1..kMaxLinkTimeoutMs.
bool ParseMilliseconds(const QByteArray &text, std::uint32_t &value)
{
    // At most six digits, checked before the range test: "600000" passes, while "600001" fails the
    // range.
    if (text.isEmpty() || text.size() > 6
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::uint32_t number = text.toUInt();
    if (number < 1 || number > kMaxLinkTimeoutMs)
        return false;
    value = number;
    return true;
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

bool ParseLinkTimeouts(const QByteArray &text, TLinkTimeouts &timeouts)
{
    const QList<QByteArray> parts = text.split(',');
    // The fields are parsed into a copy, so a bad third field leaves timeouts untouched.
    TLinkTimeouts parsed;
    if (parts.size() != 3 || !ParseMilliseconds(parts.at(0), parsed.HandshakeMs)
        || !ParseMilliseconds(parts.at(1), parsed.FirstBlockMs) || !ParseMilliseconds(parts.at(2), parsed.LaterBlockMs))
        return false;
    timeouts = parsed;
    return true;
}

TLinkTimeouts ConfiguredLinkTimeouts()
{
    TLinkTimeouts timeouts;
    // The result is ignored: on failure, the defaults of TLinkTimeouts stand.
    ParseLinkTimeouts(qgetenv("ORVANDEL_LINK_TIMEOUTS"), timeouts);
    return timeouts;
}

#pragma once
// Settings of the link shared with the scanner application.
//
// The two fixed strings of the connect handshake: defaults "CFG-HELO" (8
// bytes) and "CFG-OK!" (7 bytes); the environment variables
// ORVANDEL_HANDSHAKE_REQUEST and ORVANDEL_HANDSHAKE_ANSWER override them
// when they hold printable ASCII of the right length (anything else would
// never match a scanner and is ignored).
//
// The link's waits: each read of the handshake, the first block of a
// message (an acknowledgement included) and each later block. The driver
// takes them at construction from ORVANDEL_LINK_TIMEOUTS when it holds
// "HANDSHAKE,FIRST,LATER", three whole numbers of milliseconds from 1 to
// 600000 (so the tool's own end-to-end tests can cut the waits short);
// anything else is ignored and the scanner application's values stand.

#include <QByteArray>
#include <cstdint>

constexpr int kHandshakeRequestSize = 8;
constexpr int kHandshakeAnswerSize = 7;

QByteArray HandshakeRequest();
QByteArray HandshakeAnswer();

constexpr std::uint32_t kHandshakeTimeoutMs = 100;
constexpr std::uint32_t kFirstBlockTimeoutMs = 5000;
constexpr std::uint32_t kLaterBlockTimeoutMs = 1000;
constexpr std::uint32_t kMaxLinkTimeoutMs = 600000;

struct TLinkTimeouts
{
    std::uint32_t HandshakeMs = kHandshakeTimeoutMs;
    std::uint32_t FirstBlockMs = kFirstBlockTimeoutMs;
    std::uint32_t LaterBlockMs = kLaterBlockTimeoutMs;

    bool operator==(const TLinkTimeouts &) const = default;
};

// Reads "HANDSHAKE,FIRST,LATER"; false, with timeouts untouched, for
// anything else.
bool ParseLinkTimeouts(const QByteArray &text, TLinkTimeouts &timeouts);

// The defaults, or ORVANDEL_LINK_TIMEOUTS when it is well formed.
TLinkTimeouts ConfiguredLinkTimeouts();

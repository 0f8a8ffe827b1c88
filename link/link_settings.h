#pragma once
// The two fixed strings of the connect handshake, shared with the scanner
// application. Defaults "CFG-HELO" (8 bytes) and "CFG-OK!" (7 bytes); the
// environment variables ORVANDEL_HANDSHAKE_REQUEST and
// ORVANDEL_HANDSHAKE_ANSWER override them when they hold printable ASCII of
// the right length (anything else would never match a scanner and is
// ignored).

#include <QByteArray>

constexpr int kHandshakeRequestSize = 8;
constexpr int kHandshakeAnswerSize = 7;

QByteArray HandshakeRequest();
QByteArray HandshakeAnswer();

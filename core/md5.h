#pragma once
// MD5 (RFC 1321). Kept in our own code: the digest closes every scanner
// configuration image and checks every web reply, so its exact text form
// (lower-case hexadecimal) is part of two wire formats.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

using TMd5Digest = std::array<std::uint8_t, 16>;

struct TMd5Context
{
    std::uint32_t State[4];
    std::uint32_t Count[2]; // bytes fed so far, low half first
    std::uint8_t Buffer[64];
};

void Md5Init(TMd5Context &context);
void Md5Update(TMd5Context &context, const void *bytes, std::size_t length);
TMd5Digest Md5Final(TMd5Context &context);
TMd5Digest Md5Digest(const void *bytes, std::size_t length);
QString Md5Hex(const void *bytes, std::size_t length);
QString Md5Hex(const QByteArray &bytes);
QString DigestToHex(const TMd5Digest &digest);

// A text as the scanner and the web service take it: one byte per UTF-16
// unit, its low eight bits.
QByteArray LowBytes(const QString &text);
// Md5Hex of LowBytes(password): the password digest that the configuration
// image carries and the web request sends.
QString PasswordDigest(const QString &password);

/*
 * Computes MD5 digests. Md5Init seeds a context, and Md5Update feeds bytes through a 64-byte
 * buffer, running Transform on each full block. Md5Final pads, appends the bit length, reads out
 * the digest and wipes the context. Md5Digest runs the three in order. Md5Hex and DigestToHex
 * render the 16 bytes as 32 lower-case hex digits, and PasswordDigest hashes the low byte of each
 * UTF-16 unit.
 */
#include "md5.h"

#include <algorithm>
#include <cstring>

namespace {

// Additive constant for each of the 64 steps, indexed by step number.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amount for each step; every value lies between 4 and 23, so RotateLeft never
// shifts by 0 or 32.
constexpr int kShift[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

std::uint32_t RotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Loads the block as 16 little-endian words and runs four rounds of 16 steps, each round with its
// own mixing function f and message index g, then adds the result into state. With g = (5i+1) %
// 16, step 16 reads word 1.
void Transform(std::uint32_t state[4], const std::uint8_t block[64])
{
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[i * 4]) | (std::uint32_t(block[i * 4 + 1]) << 8)
               | (std::uint32_t(block[i * 4 + 2]) << 16) | (std::uint32_t(block[i * 4 + 3]) << 24);

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void Md5Init(TMd5Context &context)
{
    context.State[0] = 0x67452301;
    context.State[1] = 0xefcdab89;
    context.State[2] = 0x98badcfe;
    context.State[3] = 0x10325476;
    context.Count[0] = context.Count[1] = 0;
    std::memset(context.Buffer, 0, sizeof context.Buffer);
}

void Md5Update(TMd5Context &context, const void *bytes, std::size_t length)
{
    const auto *input = static_cast<const std::uint8_t *>(bytes);
    // Bytes already buffered; the low half of the count suffices because 2^32 is a multiple of 64.
    // After 100 bytes in total, used is 36.
    std::size_t used = context.Count[0] % 64;

    // 64-bit byte count in two halves; the carry is propagated by hand.
    const std::uint32_t low = context.Count[0];
    // Counts bytes, not bits; Md5Final multiplies by 8.
    context.Count[0] = low + std::uint32_t(length);
    if (context.Count[0] < low)
        ++context.Count[1];
    context.Count[1] += std::uint32_t(std::uint64_t(length) >> 32);

    while (length > 0) {
        const std::size_t take = std::min<std::size_t>(64 - used, length);
        std::memcpy(context.Buffer + used, input, take);
        used += take;
        input += take;
        length -= take;
        if (used == 64) {
            Transform(context.State, context.Buffer);
            used = 0;
        }
    }
}

TMd5Digest Md5Final(TMd5Context &context)
{
    // Read before padding, because the padding's own Md5Update calls also raise Count.
    const std::uint64_t bits = ((std::uint64_t(context.Count[1]) << 32) | context.Count[0]) << 3;
    std::uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = std::uint8_t(bits >> (8 * i));

    const std::size_t used = context.Count[0] % 64;
    static const std::uint8_t padding[64] = {0x80};
    // Pads up to 56 mod 64 so the 8 length bytes end a block. Used 36 gives 20 bytes of padding;
    // used 60 gives 60 bytes (120 in all, one extra block).
    const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    Md5Update(context, padding, padLength);
    Md5Update(context, lengthBytes, 8);

    TMd5Digest digest{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[std::size_t(i * 4 + j)] = std::uint8_t(context.State[i] >> (8 * j));
    // Wipes the context, which must go through Md5Init again before reuse.
    std::memset(&context, 0, sizeof context);
    return digest;
}

TMd5Digest Md5Digest(const void *bytes, std::size_t length)
{
    TMd5Context context;
    Md5Init(context);
    Md5Update(context, bytes, length);
    return Md5Final(context);
}

QString DigestToHex(const TMd5Digest &digest)
{
    static const char kHex[] = "0123456789abcdef";
    QString text;
    text.reserve(32);
    for (std::uint8_t byte : digest) {
        text.append(QLatin1Char(kHex[byte >> 4]));
        text.append(QLatin1Char(kHex[byte & 0x0F]));
    }
    return text;
}

QString Md5Hex(const void *bytes, std::size_t length)
{
    return DigestToHex(Md5Digest(bytes, length));
}

QString Md5Hex(const QByteArray &bytes)
{
    return Md5Hex(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray LowBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Keeps only the low 8 bits of each UTF-16 unit, so U+00E9 becomes 0xE9 and U+20AC becomes
    // 0xAC.
    for (const QChar unit : text)
        bytes.append(char(unit.unicode() & 0xFF));
    return bytes;
}

QString PasswordDigest(const QString &password)
{
    return Md5Hex(LowBytes(password));
}

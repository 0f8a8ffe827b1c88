#pragma once
// Error codes and their French texts. 20201..20231: scanner, configuration
// and field checks; 20101/20102: web service; anything else is an operating
// system or HTTP client number passed through unchanged.

#include <QString>
#include <cstdint>

using TErrorCode = std::uint32_t;

// A name (a file, an element) inside a French message: between « and »,
// with a blank inside each mark.
QString Quoted(const QString &text);

namespace ErrorCodes {
constexpr TErrorCode OpenPort = 20201;
constexpr TErrorCode CradleSetup = 20202;
constexpr TErrorCode PortSetup = 20203;
constexpr TErrorCode Handshake = 20204;
constexpr TErrorCode ProtocolVersion = 20205;
constexpr TErrorCode GetConfig = 20210;
constexpr TErrorCode LoadConfig = 20211;
constexpr TErrorCode ConfigVersion = 20212;
constexpr TErrorCode BadMd5 = 20213;
constexpr TErrorCode PasswordLength = 20215;
constexpr TErrorCode PasswordHex = 20216;
constexpr TErrorCode ServerPort = 20217;
constexpr TErrorCode ServerIp = 20218;
constexpr TErrorCode LocalIp = 20219;
constexpr TErrorCode DnsIp = 20220;
constexpr TErrorCode GatewayIp = 20221;
constexpr TErrorCode SubnetMask = 20222;
constexpr TErrorCode WepKey1Length = 20223; // key N: 20223 + 2(N-1), hex: +1
constexpr TErrorCode TimeOut = 20231;
constexpr TErrorCode WebLogin = 20101;
constexpr TErrorCode WebMd5 = 20102;

// The numbers the HTTP client reports, the same on every platform (they are
// the Windows HTTP client's), so that a logged code means one thing.
constexpr TErrorCode HttpTimeout = 12002;
constexpr TErrorCode HttpInternalError = 12004; // a client failure without a number of its own
constexpr TErrorCode HttpInvalidUrl = 12005;
constexpr TErrorCode HttpCancelled = 12017;
constexpr TErrorCode HttpNameNotResolved = 12007;
constexpr TErrorCode HttpCannotConnect = 12029;
constexpr TErrorCode HttpConnectionAborted = 12030;
constexpr TErrorCode HttpHeaderNotFound = 12150;
constexpr TErrorCode HttpInvalidResponse = 12152;
constexpr TErrorCode HttpSecureFailure = 12157;
constexpr TErrorCode HttpSecureChannel = 12175;
constexpr TErrorCode HttpInvalidCa = 12045;
constexpr TErrorCode HttpValueTooLong = 122;
} // namespace ErrorCodes

class TError
{
public:
    QString ErrorText(TErrorCode code) const;
    QString WebErrorText(TErrorCode code) const;

    // The system's text of a code, trailing blanks, control characters and
    // full stops removed; empty when nobody knows the code.
    static QString SystemText(TErrorCode code);
    // What a web request's code means: the HTTP client's numbers with our
    // own texts (the same on every system), any other code the system's.
    static QString WebClientText(TErrorCode code);
    // The trimming alone: blanks, control characters and full stops off the end.
    static QString TrimSystemText(QString text);
};

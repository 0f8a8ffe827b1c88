#pragma once
// The tool's one call to the firm's web service: an HTTP/1.0 GET whose query
// carries an action, the session context and the credentials; three reply
// headers judged; the body digested as it arrives and checked against the
// announced MD5. The URL, the header checks and the digest check are plain
// functions below, so they are tested without a network; SendWebRequest
// runs them over libcurl.

#include "endpoints.h"
#include "error.h"
#include "md5.h"
#include "net_config.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

// ---- The request ----------------------------------------------------------

// "Orvandel" + the version with the prefix "Ver ", no blank in between.
QString UserAgent();

// RFC 3986 query component of the value's UTF-8 bytes: only the unreserved
// characters (letters, digits, - . _ ~) stay as they are.
QString EncodeQueryValue(const QString &value);

// endpoint + "?pa=..&si=.." then se, lg, pw, fv, id, dt, da when not empty,
// then "&" + extra as it is. Without `withPassword` the pw pair is left out,
// which is the form the log shows.
QString BuildRequestUrl(const QString &endpoint, const QString &action, const QString &repId, const QString &extra,
                        const TNetFields &fields, bool withPassword = true);

// ---- The reply ------------------------------------------------------------

constexpr int kMaxHeaderValueLength = 511; // UTF-16 units; the client's buffer holds one more
constexpr qsizetype kBodyChunk = 1024;     // the body is read and digested in pieces of at most this
// A reply body beyond this is not one of the service's (they are a few
// bytes): the request stops there instead of holding ever more memory.
constexpr qsizetype kMaxBodySize = 16 * 1024 * 1024;

// The first occurrence of a reply header as the client found it, or none.
struct THeaderField
{
    bool Found = false;
    QByteArray Value;
};
using THeaderSource = std::function<THeaderField(const char *name)>;

struct THeaderRead
{
    TErrorCode Code = 0; // 0, 12150 (no such header) or 122 (value too long)
    QString Value;
};
// The first occurrence of `name`, read as the Windows client does: bytes in
// the 8-bit code page, at most kMaxHeaderValueLength characters.
THeaderRead ReadReplyHeader(const THeaderSource &source, const char *name);

// 0 when the digest computed from the body equals the announced one,
// exactly (case included); 20102 otherwise.
TErrorCode CheckBodyDigest(const QString &computed, const QString &announced);

// One reply as it arrives: the headers once they are complete, then the
// body in pieces, then the end. Holds the result; writes nothing but the
// session's Context, under its lock.
class TReplyReader
{
public:
    TReplyReader(TNetConfig &session, QByteArray &body);

    // Judges the three headers. False when the body is not to be read (the
    // result is then set: refused credentials or a header failure).
    bool HeadersComplete(const THeaderSource &source);
    // Appends and digests a piece of the body, in chunks of at most
    // kBodyChunk. False when the body passes kMaxBodySize (result set).
    bool BodyPiece(const char *bytes, qsizetype size);
    // The transfer ended: `transportError` is the client's code of the
    // failure that ended it, or 0. Returns the request's result.
    TErrorCode Finish(TErrorCode transportError);

    bool HeadersJudged() const { return m_judged; }
    TErrorCode Result() const { return m_result; }

private:
    TNetConfig &m_session;
    QByteArray &m_body;
    TMd5Context m_digest;
    QString m_announced;
    TErrorCode m_result = 0;
    bool m_judged = false;
    bool m_readBody = false;
};

// ---- The client -----------------------------------------------------------

// What the TLS library said of a certificate it refused. OpenSSL gives its
// verification number; Schannel gives none, only the message libcurl wrote
// (CURLOPT_ERRORBUFFER), whose system part is in the user's language.
struct TCertificateRefusal
{
    long VerifyResult = 0;
    bool Schannel = false;
    QByteArray ErrorText;
};

// libcurl's result code (and, for a refused certificate, what the TLS
// library said) as the HTTP client number the rest of the tool knows, the
// same whichever TLS library libcurl has: an issuer not trusted is 12045,
// another refused certificate 12175. Any code not listed gives
// HttpInternalError.
TErrorCode MapCurlError(int curlCode, const TCertificateRefusal &refusal);
inline TErrorCode MapCurlError(int curlCode, long verifyResult = 0)
{
    return MapCurlError(curlCode, TCertificateRefusal{verifyResult, false, {}});
}

// True when libcurl's TLS library version text names Schannel as the one in
// use: "Schannel", or with several built in, the one not in parentheses
// ("(OpenSSL/3.0.8) Schannel").
bool SchannelInUse(const char *sslVersion);

// Cuts a request in progress from another thread, at once: the request
// returns HttpCancelled. Once stopped it stays stopped, so a request started
// afterwards returns at once too.
class TWebStop
{
public:
    void Stop();
    bool Stopped() const { return m_stopped.load(); }

    // Used by the request: the client handle to wake while it waits.
    bool Attach(void *multi);
    void Detach();

private:
    std::atomic<bool> m_stopped{false};
    std::mutex m_lock;
    void *m_multi = nullptr;
};

struct TWebRequestOptions
{
    // The Windows client's defaults: 60 s to connect (TLS included), and a
    // reply that sends no byte for 30 s ends the request with 12002.
    int ConnectTimeoutMs = 60000;
    int IdleTimeoutMs = 30000;
    TWebStop *Stop = nullptr;
};

// Sends one request to `service` and judges the reply; a service whose
// endpoint or authorities are refused gets nothing sent (the log says why).
// `replyBody` is emptied first and holds the body bytes read.
// Returns 0, 20101 (credentials refused), 20102 (body digest wrong) or the
// HTTP client's number of the failing step. Writes the line
// "InternetOpenUrl : " + the URL without pw to the log. Any thread; blocks
// until the reply is read, a time-out passes or the stop is used.
TErrorCode SendWebRequest(const QString &action, const QString &repId, const QString &extra, QByteArray &replyBody,
                          TNetConfig &session, const TWebService &service, const TWebRequestOptions &options = {});

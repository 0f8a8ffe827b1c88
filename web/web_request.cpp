/*
 * Builds a request's query URL and judges the reply. The HTTP client feeds TReplyReader the header
 * block once through HeadersComplete, then body pieces through BodyPiece, and takes the single
 * outcome from Finish. The headers supply the session's new context, the body's announced MD5 and
 * the password verdict. The body is stored and hashed as it arrives, and Finish compares its hex
 * digest with the announced one. The first error stored in m_result outlives any later one.
 */
#include "web_request.h"

#include "appinfo.h"
#include "codepage.h"

namespace {
const char *const kContextHeader = "X-Vorlenta-Context";
const char *const kDigestHeader = "X-Vorlenta-MD5";
const char *const kPasswdHeader = "X-Vorlenta-Passwd";

void AppendPair(QString &url, const char *key, const QString &value)
{
    // Each pair starts with '&' because "?pa=" always comes first.
    url += QLatin1Char('&') + QLatin1String(key) + QLatin1Char('=') + EncodeQueryValue(value);
}
} // namespace

QString UserAgent()
{
    return QStringLiteral("Orvandel") + VersionText(QStringLiteral("Ver "));
}

// The text is encoded as UTF-8 first, so "é" becomes "%C3%A9".
QString EncodeQueryValue(const QString &value)
{
    // toPercentEncoding keeps exactly RFC 3986's unreserved set by default.
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QString BuildRequestUrl(const QString &endpoint, const QString &action, const QString &repId, const QString &extra,
                        const TNetFields &fields, bool withPassword)
{
    // si is always sent, as "si=" when there is no context yet.
    QString url = endpoint + QStringLiteral("?pa=") + EncodeQueryValue(action);
    AppendPair(url, "si", fields.Context);
    if (!fields.QuerySe.isEmpty())
        AppendPair(url, "se", fields.QuerySe);
    if (!fields.WebLogin.isEmpty())
        AppendPair(url, "lg", fields.WebLogin);
    // withPassword false gives the form written to the log, without pw.
    if (withPassword && !fields.WebPassword.isEmpty())
        AppendPair(url, "pw", PasswordDigest(fields.WebPassword));
    if (!fields.QueryFv.isEmpty())
        AppendPair(url, "fv", fields.QueryFv);
    if (!repId.isEmpty())
        AppendPair(url, "id", repId);
    if (!fields.QueryDt.isEmpty())
        AppendPair(url, "dt", fields.QueryDt);
    if (!fields.QueryDa.isEmpty())
        AppendPair(url, "da", fields.QueryDa);
    // extra goes in unencoded, so the caller must pass ready query text.
    if (!extra.isEmpty())
        url += QLatin1Char('&') + extra;
    return url;
}

THeaderRead ReadReplyHeader(const THeaderSource &source, const char *name)
{
    THeaderRead read;
    const THeaderField field = source(name);
    if (!field.Found) {
        read.Code = ErrorCodes::HttpHeaderNotFound;
        return read;
    }
    const QString value = FromAnsi(field.Value);
    // The limit applies to the converted characters, not the raw bytes.
    if (value.size() > kMaxHeaderValueLength) {
        read.Code = ErrorCodes::HttpValueTooLong;
        return read;
    }
    read.Value = value;
    return read;
}

TErrorCode CheckBodyDigest(const QString &computed, const QString &announced)
{
    // The texts must match exactly, letter case included.
    return computed == announced ? 0 : ErrorCodes::WebMd5;
}

TReplyReader::TReplyReader(TNetConfig &session, QByteArray &body) : m_session(session), m_body(body)
{
    Md5Init(m_digest);
}

bool TReplyReader::HeadersComplete(const THeaderSource &source)
{
    // Set first, so that Finish can tell a refused header block from one that never arrived.
    m_judged = true;

    // The context is taken over before anything is judged, so that a refused
    // login or a later failure still leaves the server's new context.
    const THeaderRead context = ReadReplyHeader(source, kContextHeader);
    // A missing context header clears the old context. A context that cannot be read refuses the
    // whole reply.
    if (context.Code == 0)
        m_session.SetContext(context.Value);
    else if (context.Code == ErrorCodes::HttpHeaderNotFound)
        m_session.SetContext(QString());
    else {
        m_result = context.Code;
        return false;
    }

    // The digest header is required: without it the reply fails with HttpHeaderNotFound.
    const THeaderRead digest = ReadReplyHeader(source, kDigestHeader);
    if (digest.Code != 0) {
        m_result = digest.Code;
        return false;
    }
    m_announced = digest.Value;

    const THeaderRead passwd = ReadReplyHeader(source, kPasswdHeader);
    // The password header is optional. If it is present it must read exactly "1"; "0", for
    // example, gives WebLogin.
    if (passwd.Code == 0 && passwd.Value != QLatin1String("1")) {
        m_result = ErrorCodes::WebLogin;
        return false;
    }
    if (passwd.Code != 0 && passwd.Code != ErrorCodes::HttpHeaderNotFound) {
        m_result = passwd.Code;
        return false;
    }
    m_readBody = true;
    return true;
}

bool TReplyReader::BodyPiece(const char *bytes, qsizetype size)
{
    if (!m_readBody)
        return false;
    // An oversized reply is refused as a whole. Clearing m_readBody rejects every later piece too.
    if (m_body.size() + size > kMaxBodySize) {
        m_result = ErrorCodes::HttpInvalidResponse;
        m_readBody = false;
        return false;
    }
    for (qsizetype at = 0; at < size; at += kBodyChunk) {
        const qsizetype chunk = std::min(kBodyChunk, size - at);
        m_body.append(bytes + at, chunk);
        Md5Update(m_digest, bytes + at, std::size_t(chunk));
    }
    return true;
}

TErrorCode TReplyReader::Finish(TErrorCode transportError)
{
    // A refusal from the headers or the body wins over the transport error the client reports
    // after its callback failed.
    if (m_result != 0)
        return m_result;
    if (transportError != 0) {
        m_result = transportError;
        return m_result;
    }
    if (!m_judged) {
        // The client ended the transfer without reporting the headers' end.
        m_result = ErrorCodes::HttpInvalidResponse;
        return m_result;
    }
    // The digest is checked only when nothing else failed.
    m_result = CheckBodyDigest(DigestToHex(Md5Final(m_digest)), m_announced);
    return m_result;
}

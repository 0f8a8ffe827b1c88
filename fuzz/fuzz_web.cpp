// The web service's reply as the request judges it: the header block, then
// the body in pieces, then the end of the transfer, fed to TReplyReader in
// the order the HTTP client delivers them (a scripted client, as in the
// web tests). Checked against what the request promises its callers.
//
// Input: one byte (bits 0-1: how the transfer ends; bits 2-7: size of the
// body pieces, 0 for one piece), then header lines "Name: value" up to an
// empty line, then the body. Without an empty line the transfer ends before
// the headers are complete.

#include "codepage.h"
#include "fuzz_support.h"
#include "md5.h"
#include "web_request.h"

#include <QList>
#include <utility>

namespace {

// The header block as the client hands it over: the first occurrence of a
// name, compared ignoring case, its value without surrounding blanks.
struct THeaderBlock
{
    QList<std::pair<QByteArray, QByteArray>> Fields;

    THeaderField Find(const char *name) const
    {
        for (const auto &[fieldName, value] : Fields)
            if (fieldName.compare(name, Qt::CaseInsensitive) == 0)
                return {true, value};
        return {};
    }
};

// Splits the headers from the body; false when no empty line ends them.
bool SplitReply(const QByteArray &reply, THeaderBlock &headers, QByteArray &body)
{
    qsizetype at = 0;
    while (at < reply.size()) {
        const qsizetype end = reply.indexOf('\n', at);
        if (end < 0)
            return false;
        QByteArray line = reply.mid(at, end - at);
        at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty()) {
            body = reply.mid(at);
            return true;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.Fields.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return false;
}

const TErrorCode kTransportEnds[] = {0, ErrorCodes::HttpConnectionAborted, ErrorCodes::HttpTimeout, 0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    const std::uint8_t control = input.Byte();
    const TErrorCode transportEnd = kTransportEnds[control & 3];
    const qsizetype pieceSize = control >> 2;
    THeaderBlock headers;
    QByteArray body;
    const bool complete = SplitReply(input.Rest(), headers, body);

    TNetConfig session;
    session.SetContext(QStringLiteral("précédent"));
    QByteArray replyBody;
    TReplyReader reader(session, replyBody);

    // What the client does: judge the headers once complete, hand over the
    // body piece by piece until refused, and end with its own result (a
    // refused piece makes it fail with an error of its own).
    bool refused = false;
    if (complete) {
        refused = !reader.HeadersComplete([&headers](const char *name) { return headers.Find(name); });
        for (qsizetype at = 0; !refused && at < body.size();) {
            const qsizetype piece = pieceSize == 0 ? body.size() : std::min(pieceSize, body.size() - at);
            refused = !reader.BodyPiece(body.constData() + at, piece);
            at += piece;
        }
    }
    const TErrorCode result = reader.Finish(refused ? ErrorCodes::HttpInternalError : transportEnd);

    FUZZ_CHECK(body.startsWith(replyBody));
    if (!complete) {
        FUZZ_CHECK(result == (transportEnd ? transportEnd : ErrorCodes::HttpInvalidResponse));
        FUZZ_CHECK(session.Context() == QStringLiteral("précédent") && replyBody.isEmpty());
        return 0;
    }

    const THeaderField context = headers.Find("X-Vorlenta-Context");
    const THeaderField digest = headers.Find("X-Vorlenta-MD5");
    const THeaderField passwd = headers.Find("X-Vorlenta-Passwd");
    auto tooLong = [](const THeaderField &field) {
        return field.Found && FromAnsi(field.Value).size() > kMaxHeaderValueLength;
    };

    // The context is taken over before anything else is judged.
    if (!context.Found)
        FUZZ_CHECK(session.Context().isEmpty());
    else if (tooLong(context))
        FUZZ_CHECK(result == ErrorCodes::HttpValueTooLong && session.Context() == QStringLiteral("précédent"));
    else
        FUZZ_CHECK(session.Context() == FromAnsi(context.Value));

    const bool headersFine = !tooLong(context) && digest.Found && !tooLong(digest) && !tooLong(passwd);
    if (headersFine && passwd.Found && FromAnsi(passwd.Value) != QLatin1String("1")) {
        // Refused credentials: the body is left unread.
        FUZZ_CHECK(result == ErrorCodes::WebLogin && replyBody.isEmpty());
        return 0;
    }
    if (!digest.Found && !tooLong(context))
        FUZZ_CHECK(result == ErrorCodes::HttpHeaderNotFound);
    if (result == 0) {
        // Success means the whole body arrived and matches its digest.
        FUZZ_CHECK(headersFine && transportEnd == 0 && replyBody == body);
        FUZZ_CHECK(Md5Hex(replyBody) == FromAnsi(digest.Value));
    }
    if (headersFine && transportEnd == 0 && !refused)
        FUZZ_CHECK(result == (Md5Hex(body) == FromAnsi(digest.Value) ? 0 : ErrorCodes::WebMd5));
    return 0;
}

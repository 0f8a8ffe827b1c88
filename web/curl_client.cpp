// SendWebRequest over libcurl, the HTTP client of every build (Windows too).
// The multi interface drives one transfer so that the caller's thread can
// be woken at once from another thread, and so that the Windows client's
// time-outs, which libcurl does not have in that form, are kept here: no
// byte received for IdleTimeoutMs after the request went out ends it.

#include "web_request.h"

#include "appinfo.h"
#include "endpoints.h"
#include "log.h"
#include "system_proxy.h"

#include <chrono>
#include <curl/curl.h>
#include <initializer_list>
#include <memory>

namespace {

using TClock = std::chrono::steady_clock;

bool CurlReady()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Only once libcurl is initialised: a build with several TLS libraries
// chooses one then.
bool SchannelBackend()
{
    static const bool schannel = [] {
        const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
        return info && SchannelInUse(info->ssl_version);
    }();
    return schannel;
}

struct TEasyDeleter
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct TMultiDeleter
{
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct TListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

struct TTransfer
{
    CURL *Easy = nullptr;
    TReplyReader *Reader = nullptr;
    bool RequestSent = false;
    TClock::time_point LastReceived = TClock::now();
};

THeaderField FirstHeader(CURL *easy, const char *name)
{
    curl_header *header = nullptr;
    // Index 0 of the last response: the first occurrence, as the Windows
    // client reads a custom header.
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header)
        return {};
    return {true, QByteArray(header->value)};
}

size_t HeaderLine(char *line, size_t, size_t size, void *user)
{
    auto *transfer = static_cast<TTransfer *>(user);
    const bool blank = (size == 2 && line[0] == '\r' && line[1] == '\n') || (size == 1 && line[0] == '\n');
    // Once judged, later lines (trailers of a chunked body) change nothing.
    if (!blank || transfer->Reader->HeadersJudged())
        return size;
    // The header block of a response is complete: judge it before any body
    // byte is read, so that refused credentials leave the body unread.
    long status = 0;
    curl_easy_getinfo(transfer->Easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200)
        return size; // an interim response; the real one follows
    CURL *easy = transfer->Easy;
    const bool goOn = transfer->Reader->HeadersComplete([easy](const char *name) { return FirstHeader(easy, name); });
    return goOn ? size : CURL_WRITEFUNC_ERROR;
}

size_t BodyBytes(char *bytes, size_t, size_t size, void *user)
{
    auto *transfer = static_cast<TTransfer *>(user);
    if (!transfer->Reader->HeadersJudged())
        return CURL_WRITEFUNC_ERROR;
    return transfer->Reader->BodyPiece(bytes, qsizetype(size)) ? size : CURL_WRITEFUNC_ERROR;
}

// Sees every byte that comes in, which is what the idle time-out counts.
int Traffic(CURL *, curl_infotype type, char *, size_t, void *user)
{
    auto *transfer = static_cast<TTransfer *>(user);
    switch (type) {
    case CURLINFO_HEADER_OUT:
        transfer->RequestSent = true;
        transfer->LastReceived = TClock::now();
        break;
    case CURLINFO_HEADER_IN:
    case CURLINFO_DATA_IN:
    case CURLINFO_SSL_DATA_IN: transfer->LastReceived = TClock::now(); break;
    default: break;
    }
    return 0;
}

// X.509 verification results that mean "issued by an authority we do not
// trust" (OpenSSL's numbers, which libcurl passes on).
bool UntrustedIssuer(long verifyResult)
{
    switch (verifyResult) {
    case 2:  // unable to get issuer certificate
    case 18: // self-signed certificate
    case 19: // self-signed certificate in chain
    case 20: // unable to get local issuer certificate
    case 21: // unable to verify the first certificate
    case 27: // certificate not trusted
        return true;
    default: return false;
    }
}

// Whether libcurl's message names one of `marks` (lower case), whatever
// the case it was written in.
bool MentionsAny(const QByteArray &errorText, std::initializer_list<const char *> marks)
{
    const QByteArray text = errorText.toLower();
    for (const char *mark : marks)
        if (text.contains(mark))
            return true;
    return false;
}

// What libcurl writes under Schannel when the chain ends at an authority
// that is not trusted (the system's, or ORVANDEL_CA_BUNDLE's when given) or
// cannot be built up to one: the handshake's SEC_E_UNTRUSTED_ROOT, or the
// CERT_TRUST_* name its own chain check found, in words since libcurl 8.
// The system's explanation that follows a name is in the user's language,
// so only names, numbers and libcurl's own words count.
bool SchannelUntrustedIssuer(const QByteArray &errorText)
{
    return MentionsAny(errorText,
                       {"sec_e_untrusted_root", "0x80090325", "cert_e_untrustedroot", "0x800b0109", "cert_e_chaining",
                        "0x800b010a", "cert_trust_is_untrusted_root", "cert_trust_is_partial_chain",
                        "based on an untrusted root", "certificate chain is incomplete"});
}

// A certificate the system refused during the handshake (expired, revoked,
// revocation not checkable), which libcurl reports as a failed handshake
// where OpenSSL's check gives a refused certificate. libcurl names only some
// codes; the others come as "Unknown error (0x...)".
bool SchannelRefusedInHandshake(const QByteArray &errorText)
{
    return MentionsAny(errorText,
                       {"sec_e_cert_expired", "0x80090328", "crypt_e_revoked", "0x80092010",
                        "crypt_e_no_revocation_check", "0x80092012", "crypt_e_revocation_offline", "0x80092013"});
}

// Sets a request's options one by one and keeps the first refusal with
// libcurl's own code: a request that lacks one of them (the certificate
// checks, HTTP/1.0, no redirects) is not the tool's request and is not sent.
class TOptionSetter
{
public:
    explicit TOptionSetter(CURL *easy) : m_easy(easy) {}

    template <typename T> void operator()(CURLoption option, T value)
    {
        if (m_failed != CURLE_OK)
            return;
        m_failed = curl_easy_setopt(m_easy, option, value);
        if (m_failed != CURLE_OK)
            m_option = option;
    }

    CURLcode Failed() const { return m_failed; }
    int Option() const { return int(m_option); }

private:
    CURL *m_easy;
    CURLcode m_failed = CURLE_OK;
    CURLoption m_option{};
};

// A call into libcurl that failed outside the transfer itself: the log
// keeps which one and libcurl's number, which no client number says.
void LogClientFailure(const QString &step, int code)
{
    WriteLog(QStringLiteral("Erreur du client HTTP : %1 a échoué (code libcurl %2)").arg(step, QString::number(code)));
}

} // namespace

TErrorCode MapCurlError(int curlCode, const TCertificateRefusal &refusal)
{
    if (refusal.Schannel && (curlCode == CURLE_PEER_FAILED_VERIFICATION || curlCode == CURLE_SSL_CONNECT_ERROR)) {
        if (SchannelUntrustedIssuer(refusal.ErrorText))
            return ErrorCodes::HttpInvalidCa;
        if (curlCode == CURLE_PEER_FAILED_VERIFICATION || SchannelRefusedInHandshake(refusal.ErrorText))
            return ErrorCodes::HttpSecureChannel;
    }
    switch (curlCode) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT: return ErrorCodes::HttpTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ErrorCodes::HttpNameNotResolved;
    case CURLE_COULDNT_CONNECT: return ErrorCodes::HttpCannotConnect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return ErrorCodes::HttpConnectionAborted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE: return ErrorCodes::HttpSecureFailure;
    case CURLE_PEER_FAILED_VERIFICATION:
        return UntrustedIssuer(refusal.VerifyResult) ? ErrorCodes::HttpInvalidCa : ErrorCodes::HttpSecureChannel;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return ErrorCodes::HttpInvalidUrl;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_BAD_CONTENT_ENCODING: return ErrorCodes::HttpInvalidResponse;
    default: return ErrorCodes::HttpInternalError;
    }
}

bool SchannelInUse(const char *sslVersion)
{
    if (!sslVersion)
        return false;
    // The TLS libraries built in but not in use are in parentheses.
    for (const QByteArray &name : QByteArray(sslVersion).split(' '))
        if (!name.isEmpty() && !name.startsWith('('))
            return name.toLower().startsWith("schannel");
    return false;
}

void TWebStop::Stop()
{
    m_stopped = true;
    std::lock_guard lock(m_lock);
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM *>(m_multi));
}

bool TWebStop::Attach(void *multi)
{
    std::lock_guard lock(m_lock);
    if (m_stopped)
        return false;
    m_multi = multi;
    return true;
}

void TWebStop::Detach()
{
    std::lock_guard lock(m_lock);
    m_multi = nullptr;
}

TErrorCode SendWebRequest(const QString &action, const QString &repId, const QString &extra, QByteArray &replyBody,
                          TNetConfig &session, const TWebService &service, const TWebRequestOptions &options)
{
    replyBody.clear();
    if (options.Stop && options.Stop->Stopped())
        return ErrorCodes::HttpCancelled;
    const QString &endpoint = service.Endpoint;
    const QString &caBundle = service.CaBundle;
    QString reason;
    // A refused setting sends nothing: the log says why.
    if (!CheckWebEndpoint(service, reason)) {
        WriteLog(reason);
        return ErrorCodes::HttpInvalidUrl;
    }
    if (!CheckCaBundle(service, reason)) {
        WriteLog(reason);
        return ErrorCodes::HttpSecureFailure;
    }
    if (!CurlReady())
        return ErrorCodes::HttpInternalError;
    const bool schannel = SchannelBackend();

    // Asked for the endpoint alone: a configuration script has no business
    // seeing the query, which carries the password's digest.
    const TProxyChoice proxy = SystemProxyFor(endpoint, [&options] { return options.Stop && options.Stop->Stopped(); });
    if (options.Stop && options.Stop->Stopped())
        return ErrorCodes::HttpCancelled;
    const QByteArray proxyUrl = proxy.Proxy.toUtf8();

    const TNetFields fields = session.Copy();
    const QByteArray url = BuildRequestUrl(endpoint, action, repId, extra, fields).toUtf8();
    const QByteArray userAgent = UserAgent().toUtf8();
    const QByteArray caFile = caBundle.toLocal8Bit();
    WriteLog(QStringLiteral("InternetOpenUrl : ") + BuildRequestUrl(endpoint, action, repId, extra, fields, false));
    // Never the proxy's address: it may carry a login.
    if (proxy.Kind == TProxyChoice::TKind::Proxy)
        WriteLog(QStringLiteral("Requête par le proxy des paramètres du système"));

    // Only what the Windows client sends: User-Agent, Pragma: no-cache and
    // the Host line; libcurl's own Accept line is taken out.
    curl_slist *headers = curl_slist_append(nullptr, "Accept:");
    if (headers)
        headers = curl_slist_append(headers, "Pragma: no-cache");
    const std::unique_ptr<curl_slist, TListDeleter> headerList(headers);
    TReplyReader reader(session, replyBody);
    TTransfer transfer;
    transfer.Reader = &reader;
    char errorText[CURL_ERROR_SIZE] = {};
    // Declared last, so released first: everything the transfer points to
    // outlives the handles.
    const std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, TMultiDeleter> multi(curl_multi_init());
    if (!headers || !easy || !multi)
        return ErrorCodes::HttpInternalError;
    transfer.Easy = easy.get();

    CURL *e = easy.get();
    TOptionSetter set(e);
    set(CURLOPT_URL, url.constData());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    set(CURLOPT_USERAGENT, userAgent.constData());
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) {
        // The named authorities replace the system's; verification stays on.
        set(CURLOPT_CAINFO, caFile.constData());
        // Clears a folder of authorities built into libcurl. A TLS layer
        // without such folders (Schannel) refuses the option: nothing to
        // clear there, so its answer does not stop the request.
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    // Schannel checks revocation and refuses a certificate that names no
    // place to check it (any private authority's, the tests' own); where the
    // certificate does name one, it is still checked.
    if (schannel)
        set(CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_REVOKE_BEST_EFFORT));
    switch (proxy.Kind) {
    case TProxyChoice::TKind::Library: break;
    case TProxyChoice::TKind::Direct:
        // Also overrides a proxy the environment names.
        set(CURLOPT_PROXY, "");
        break;
    case TProxyChoice::TKind::Proxy:
        set(CURLOPT_PROXY, proxyUrl.constData());
        // The system's exceptions were applied already; no_proxy of the
        // environment is not the user's choice here.
        set(CURLOPT_NOPROXY, "");
        break;
    }
    // The proxy's answer to CONNECT is no reply of the service: its header
    // block must not be judged as one.
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A request cut while the host name is being looked up would otherwise
    // wait for the system's resolver to give up (seconds): the lookup is
    // left to end on its own thread, which frees what it holds. Only a help
    // for the shutdown: a libcurl that refuses it still sends the request.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    set(CURLOPT_CONNECTTIMEOUT_MS, long(options.ConnectTimeoutMs));
    set(CURLOPT_BUFFERSIZE, long(kBodyChunk));
    set(CURLOPT_HEADERFUNCTION, HeaderLine);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, BodyBytes);
    set(CURLOPT_WRITEDATA, &transfer);
    set(CURLOPT_DEBUGFUNCTION, Traffic);
    set(CURLOPT_DEBUGDATA, &transfer);
    set(CURLOPT_VERBOSE, 1L);

    if (set.Failed() != CURLE_OK) {
        LogClientFailure(QStringLiteral("curl_easy_setopt (option %1)").arg(set.Option()), set.Failed());
        return MapCurlError(set.Failed());
    }

    const CURLMcode added = curl_multi_add_handle(multi.get(), e);
    if (added != CURLM_OK) {
        LogClientFailure(QStringLiteral("curl_multi_add_handle"), added);
        return ErrorCodes::HttpInternalError;
    }
    const bool attached = !options.Stop || options.Stop->Attach(multi.get());

    bool cancelled = !attached;
    bool idle = false;
    CURLcode code = CURLE_OK;
    // A multi call that fails ends the request: calling it again would only
    // fail again, at once, in a loop that never waits.
    const char *failedCall = nullptr;
    CURLMcode failedMulti = CURLM_OK;
    const auto idleLimit = std::chrono::milliseconds(options.IdleTimeoutMs);
    while (!cancelled) {
        int running = 0;
        const CURLMcode performed = curl_multi_perform(multi.get(), &running);
        if (performed != CURLM_OK) {
            failedCall = "curl_multi_perform";
            failedMulti = performed;
            break;
        }
        int queued = 0;
        bool done = false;
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        int waitMs = 1000;
        if (transfer.RequestSent) {
            const auto left = idleLimit - (TClock::now() - transfer.LastReceived);
            if (left <= TClock::duration::zero()) {
                idle = true;
                break;
            }
            waitMs = int(std::min<std::chrono::milliseconds::rep>(
                waitMs, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        const CURLMcode polled = curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr);
        if (polled != CURLM_OK) {
            failedCall = "curl_multi_poll";
            failedMulti = polled;
            break;
        }
        cancelled = options.Stop && options.Stop->Stopped();
    }
    if (options.Stop && attached)
        options.Stop->Detach();
    curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);

    TCertificateRefusal refusal;
    refusal.Schannel = schannel;
    if (code == CURLE_PEER_FAILED_VERIFICATION)
        curl_easy_getinfo(e, CURLINFO_SSL_VERIFYRESULT, &refusal.VerifyResult);
    long connectCode = 0;
    curl_easy_getinfo(e, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (schannel)
        refusal.ErrorText = QByteArray(errorText);
    curl_multi_remove_handle(multi.get(), e);

    if (cancelled)
        return ErrorCodes::HttpCancelled;
    if (failedCall) {
        LogClientFailure(QString::fromLatin1(failedCall), failedMulti);
        return reader.Finish(ErrorCodes::HttpInternalError);
    }
    TErrorCode transport = idle ? ErrorCodes::HttpTimeout : MapCurlError(code, refusal);
    if (code != CURLE_OK && connectCode >= 300) {
        // The proxy answered the tunnel with a refusal (a login it wants or
        // refuses, a host it will not reach): the service was never asked,
        // whatever number libcurl gives it.
        const QString shown =
            ProxyForDisplay(proxy.Kind == TProxyChoice::TKind::Proxy ? proxy.Proxy : EnvironmentHttpsProxy());
        // Put together by hand: a login may hold "%1" once decoded, which
        // a second arg() would fill in.
        WriteLog(QStringLiteral("Le proxy ") + (shown.isEmpty() ? QString() : shown + QLatin1Char(' '))
                 + QStringLiteral("a refusé la connexion au serveur (réponse HTTP ") + QString::number(connectCode)
                 + QLatin1Char(')'));
        transport = ErrorCodes::HttpCannotConnect;
    } else if (transport == ErrorCodes::HttpInternalError && reader.Result() == 0) {
        WriteLog(QStringLiteral("Erreur du client HTTP non répertoriée (libcurl %1)").arg(int(code)));
    }
    return reader.Finish(transport);
}

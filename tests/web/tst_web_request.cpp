// The request's plain logic without a network: the URL, the header checks,
// the digest check, the client's numbers and the endpoints.

#include "endpoints.h"
#include "scoped_environment.h"
#include "test_registry.h"
#include "web_request.h"

#include <QRegularExpression>
#include <QTest>
#include <curl/curl.h>

namespace tst_web_request {
namespace {

namespace {
// Each expected URL in the rows below is this prefix, then "?", then the row's query, because
// BuildRequestUrl puts the query straight after the endpoint it is given.
const QString kEndpoint = QStringLiteral("https://web.example/apps3/");

// Builds the strings for the 511/512-character boundary rows; for example, Repeat('a', 3) gives
// "aaa".
QString Repeat(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

// Headers as a client would give them; a name missing from the map is a
// header the reply did not have.
THeaderSource Source(const QVariantMap &headers)
{
    // The map is captured by value, so the returned source still works after the row's map has
    // gone. The reader passes header names as Latin-1 C strings, which are turned into map keys.
    return [headers](const char *name) -> THeaderField {
        const auto found = headers.constFind(QString::fromLatin1(name));
        if (found == headers.constEnd())
            return {};
        // A found header gives true plus its raw bytes, so the "caf\xe9" row reaches the reader
        // byte for byte.
        return {true, found->toByteArray()};
    };
}

// All three headers are present here. Rows that need a header to be absent remove it from the map
// afterwards, because an empty value would still be a header the reply had.
QVariantMap Reply(const QByteArray &context, const QByteArray &digest, const QByteArray &passwd)
{
    return {{"X-Vorlenta-Context", context}, {"X-Vorlenta-MD5", digest}, {"X-Vorlenta-Passwd", passwd}};
}

// Gives the digest as bytes, the form the header map holds, so the rows can use it as a header
// value directly.
QByteArray Md5Of(const QByteArray &bytes)
{
    return Md5Hex(bytes).toLatin1();
}
} // namespace

// Each test pair is data-driven. The _data slot adds named rows, and the slot of the same name
// runs once per row, fetching each column by name.
class TestWebRequest : public QObject
{
    Q_OBJECT
private slots:
    void url_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("repId");
        QTest::addColumn<QString>("extra");
        // Each row gives zero to seven of these fields. url() pads the list to seven, so any field
        // a row leaves out is empty.
        QTest::addColumn<QStringList>("fields"); // login, password, context, se, fv, dt, da
        QTest::addColumn<QString>("query");

        const auto row = [](const char *name, const char *action, const QStringList &fields, const QString &query,
                            const char *repId = "", const char *extra = "") {
            QTest::newRow(name) << QString::fromUtf8(action) << QString::fromUtf8(repId) << QString::fromUtf8(extra)
                                << fields << query;
        };
        // The expected pw value for the password "secret" in the rows below.
        const QString secret = QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a");
        // Even with no fields, pa and an empty si are always written. lg and pw are left out when
        // their value is empty, as the next three rows show.
        row("first request: si with nothing after it", "13", {}, "pa=13&si=");
        row("no login, no password: pa and si only", "21", {"", "", ""}, "pa=21&si=");
        row("login only", "13", {"jean"}, "pa=13&si=&lg=jean");
        row("password only", "13", {"", "secret"}, "pa=13&si=&pw=" + secret);
        row("action 13 with both: pa, si, lg, pw and nothing else", "13", {"jean", "secret"},
            "pa=13&si=&lg=jean&pw=" + secret);
        row("context sent back", "13", {"jean", "secret", "ctx-1"}, "pa=13&si=ctx-1&lg=jean&pw=" + secret);
        // The order is pa, si, se, lg, pw, fv, id (from repId), dt, da, then the extra string. The
        // "%20" in extra reaches the URL as given and is not encoded a second time.
        row("every value, in order", "21", {"L", "secret", "C", "S", "F", "D", "A"},
            "pa=21&si=C&se=S&lg=L&pw=" + secret + "&fv=F&id=R&dt=D&da=A&x=1&y=%20", "R", "x=1&y=%20");
        // Reserved characters and spaces are percent-encoded, while ~ . _ - stay literal. é
        // becomes its two UTF-8 bytes, %C3%A9. The action "1 3" is encoded in the same way.
        row("values percent-encoded as UTF-8", "1 3", {QStringLiteral("jé an&=+/?#%~._-"), "", "a b/c"},
            "pa=1%203&si=a%20b%2Fc&lg=j%C3%A9%20an%26%3D%2B%2F%3F%23%25~._-");
        // One byte per UTF-16 unit, its low eight bits.
        row("password above ASCII: its Latin-1 byte", "13", {"", QStringLiteral("é")},
            "pa=13&si=&pw=3406877694691ddd1dfb0aca54681407");
        // U+0100 has 0x00 as its low eight bits, so only that one byte is hashed, not the UTF-8
        // form of the character.
        row("password above U+00FF: the low byte only", "13", {"", QStringLiteral("\u0100")},
            "pa=13&si=&pw=93b885adfe0da089cdf634904fd59f71");
    }
    void url()
    {
        QFETCH(QString, action);
        QFETCH(QString, repId);
        QFETCH(QString, extra);
        QFETCH(QStringList, fields);
        QFETCH(QString, query);
        // Pads with empty strings so that indexes 0 to 6 are always valid, whatever the row
        // supplied.
        fields.resize(7);
        TNetFields record;
        record.WebLogin = fields[0];
        record.WebPassword = fields[1];
        record.Context = fields[2];
        record.QuerySe = fields[3];
        record.QueryFv = fields[4];
        record.QueryDt = fields[5];
        record.QueryDa = fields[6];

        // Called without the last argument, the URL includes pw. Passing false gives the form
        // written to the log.
        QCOMPARE(BuildRequestUrl(kEndpoint, action, repId, extra, record), QString(kEndpoint + "?" + query));
        // The log's form: the same URL with the pw pair left out.
        const QString logged = BuildRequestUrl(kEndpoint, action, repId, extra, record, false);
        // The expected log form removes "&pw=" plus 32 hex digits from the expected query. Rows
        // without a password are unchanged by this.
        QCOMPARE(logged, QString(kEndpoint + "?" + QString(query).remove(QRegularExpression("&pw=[0-9a-f]{32}"))));
        QVERIFY(!logged.contains("pw="));
    }

    // The version comes from a build-time macro. tst_web_service checks that this same text is
    // sent as the User-Agent line.
    void userAgent() { QCOMPARE(UserAgent(), QStringLiteral("OrvandelVer " ORVANDEL_PROJECT_VERSION_TEXT)); }

    void reply_data()
    {
        QTest::addColumn<QVariantMap>("headers");
        QTest::addColumn<QByteArray>("body");
        // This is the value handed to Finish, so a row can simulate a transfer that broke after
        // the headers were judged.
        QTest::addColumn<uint>("transportError"); // how the transfer ended
        QTest::addColumn<uint>("result");
        QTest::addColumn<QString>("context"); // the record's context afterwards; it was "old"
        // An empty result here means BodyPiece was never called, because HeadersComplete returned
        // false.
        QTest::addColumn<QByteArray>("kept"); // the body buffer afterwards

        const QByteArray ok = "OK";
        // 3000 bytes is two full 1024-byte chunks plus 952 more.
        const QByteArray big(3000, 'x'); // several 1024-byte chunks and a partial one
        QTest::newRow("accepted") << Reply("c2", Md5Of(ok), "1") << ok << 0u << 0u << "c2" << ok;
        QTest::newRow("body of several chunks") << Reply("c2", Md5Of(big), "1") << big << 0u << 0u << "c2" << big;
        // Passwd "0" refuses: HeadersComplete returns false, so the body is not read and Finish
        // gives 20101. The context is still replaced by c2.
        QTest::newRow("refused: body unread, context renewed")
            << Reply("c2", Md5Of(ok), "0") << ok << 0u << 20101u << "c2" << QByteArray();
        // The leading space and trailing "x" make this a refusal, so the value is not trimmed and
        // must be exactly "1".
        QTest::newRow("Passwd other than exactly 1 refuses")
            << Reply("c2", Md5Of(ok), " 1x") << ok << 0u << 20101u << "c2" << QByteArray();
        QVariantMap noPasswd = Reply("c2", Md5Of(ok), "");
        noPasswd.remove("X-Vorlenta-Passwd");
        QTest::newRow("Passwd missing counts as accepted") << noPasswd << ok << 0u << 0u << "c2" << ok;
        // With no headers at all the context becomes empty. When only MD5 is missing (next row),
        // the context still becomes c2, so the context header is applied on its own before the
        // digest is required.
        QTest::newRow("no header at all: 12150 and the context emptied")
            << QVariantMap() << ok << 0u << 12150u << "" << QByteArray();
        QVariantMap noDigest = Reply("c2", "", "1");
        noDigest.remove("X-Vorlenta-MD5");
        QTest::newRow("MD5 missing") << noDigest << ok << 0u << 12150u << "c2" << QByteArray();
        QTest::newRow("empty body with the digest of nothing")
            << Reply("c2", "d41d8cd98f00b204e9800998ecf8427e", "1") << QByteArray() << 0u << 0u << "c2" << QByteArray();
        // The digest matches only case-sensitively, giving 20102. The body is still kept, because
        // the digest is judged in Finish after the bytes were stored.
        QTest::newRow("right digest in upper case")
            << Reply("c2", Md5Of(ok).toUpper(), "1") << ok << 0u << 20102u << "c2" << ok;
        QTest::newRow("wrong digest") << Reply("c2", Md5Of("KO"), "1") << ok << 0u << 20102u << "c2" << ok;
        // 511 characters is the longest header value accepted. The 512-character rows that follow
        // each give 122 and leave the body unread.
        QTest::newRow("context of 511 characters")
            << Reply(Repeat('a', 511).toLatin1(), Md5Of(ok), "1") << ok << 0u << 0u << Repeat('a', 511) << ok;
        // The length check comes before the context is stored, so the record keeps "old" instead
        // of being emptied.
        QTest::newRow("context of 512 characters: 122, context kept")
            << Reply(Repeat('a', 512).toLatin1(), Md5Of(ok), "1") << ok << 0u << 122u << "old" << QByteArray();
        QTest::newRow("digest header of 512 characters")
            << Reply("c2", Repeat('a', 512).toLatin1(), "1") << ok << 0u << 122u << "c2" << QByteArray();
        QTest::newRow("Passwd header of 512 characters")
            << Reply("c2", Md5Of(ok), Repeat('1', 512).toLatin1()) << ok << 0u << 122u << "c2" << QByteArray();
        // The byte 0xE9 comes back as é, so header bytes are decoded one byte per character, as in
        // Latin-1, not as UTF-8.
        QTest::newRow("header bytes read in the 8-bit code page")
            << Reply("caf\xe9", Md5Of(ok), "1") << ok << 0u << 0u << QStringLiteral("café") << ok;
        // A transport error passed to Finish outweighs the digest check: the result is that code,
        // and the one byte received stays in the buffer.
        QTest::newRow("transfer broken in the body: its code, the bytes read kept")
            << Reply("c2", Md5Of(ok), "1") << QByteArray("O") << 12030u << 12030u << "c2" << QByteArray("O");
    }
    // The record starts with the context "old", so each row can tell a kept context from an
    // emptied or replaced one.
    void reply()
    {
        QFETCH(QVariantMap, headers);
        QFETCH(QByteArray, body);
        QFETCH(uint, transportError);
        QFETCH(uint, result);
        QFETCH(QString, context);
        QFETCH(QByteArray, kept);

        TNetConfig session;
        session.SetContext("old");
        QByteArray buffer;
        TReplyReader reader(session, buffer);
        // As the client does: the body is read only when the headers allow it.
        if (reader.HeadersComplete(Source(headers)))
            QVERIFY(reader.BodyPiece(body.constData(), body.size()));
        // Finish gives the single verdict, combining the transport result with what the headers
        // and body showed.
        QCOMPARE(reader.Finish(transportError), TErrorCode(result));
        QCOMPARE(session.Context(), context);
        QCOMPARE(buffer, kept);
    }

    // A body beyond the limit stops the reading instead of growing the buffer.
    void oversizedBody()
    {
        TNetConfig session;
        QByteArray buffer;
        TReplyReader reader(session, buffer);
        // A body of exactly kMaxBodySize is accepted. One byte more makes BodyPiece return false,
        // Finish then reports HttpInvalidResponse even with a transport result of 0, and the
        // buffer stays at the limit.
        const QByteArray all(kMaxBodySize, 'x');
        QVERIFY(reader.HeadersComplete(Source(Reply("c", Md5Of(all), "1"))));
        QVERIFY(reader.BodyPiece(all.constData(), all.size()));
        QVERIFY(!reader.BodyPiece("y", 1));
        QCOMPARE(reader.Finish(0), ErrorCodes::HttpInvalidResponse);
        QCOMPARE(buffer.size(), kMaxBodySize);
    }

    void clientNumbers_data()
    {
        QTest::addColumn<int>("curlCode");
        QTest::addColumn<long>("verifyResult");
        QTest::addColumn<uint>("code");
        // Several client codes share one number: both name failures give 12007, and the three
        // receive failures give 12030.
        QTest::newRow("ok") << int(CURLE_OK) << 0L << 0u;
        QTest::newRow("time-out") << int(CURLE_OPERATION_TIMEDOUT) << 0L << 12002u;
        QTest::newRow("name") << int(CURLE_COULDNT_RESOLVE_HOST) << 0L << 12007u;
        QTest::newRow("proxy name") << int(CURLE_COULDNT_RESOLVE_PROXY) << 0L << 12007u;
        QTest::newRow("connect") << int(CURLE_COULDNT_CONNECT) << 0L << 12029u;
        QTest::newRow("nothing received") << int(CURLE_GOT_NOTHING) << 0L << 12030u;
        QTest::newRow("receive") << int(CURLE_RECV_ERROR) << 0L << 12030u;
        QTest::newRow("body cut short") << int(CURLE_PARTIAL_FILE) << 0L << 12030u;
        QTest::newRow("TLS handshake") << int(CURLE_SSL_CONNECT_ERROR) << 0L << 12157u;
        // Under the same client code, the verify result decides the number: 20 and 18 give 12045,
        // while 10 and 62 give 12175.
        QTest::newRow("unknown authority") << int(CURLE_PEER_FAILED_VERIFICATION) << 20L << 12045u;
        QTest::newRow("self-signed") << int(CURLE_PEER_FAILED_VERIFICATION) << 18L << 12045u;
        QTest::newRow("expired certificate") << int(CURLE_PEER_FAILED_VERIFICATION) << 10L << 12175u;
        QTest::newRow("host name mismatch") << int(CURLE_PEER_FAILED_VERIFICATION) << 62L << 12175u;
        QTest::newRow("not HTTP") << int(CURLE_WEIRD_SERVER_REPLY) << 0L << 12152u;
        // Any code without a mapping of its own falls back to 12004, as the out-of-memory row
        // shows.
        QTest::newRow("unmapped") << int(CURLE_OUT_OF_MEMORY) << 0L << 12004u;
    }
    void clientNumbers()
    {
        QFETCH(int, curlCode);
        QFETCH(long, verifyResult);
        QFETCH(uint, code);
        // unmappedFailureSaysSo calls this with the client code alone, so the verify result is an
        // optional argument.
        QCOMPARE(MapCurlError(curlCode, verifyResult), TErrorCode(code));
        // Every number a request can give reads as French text of its own.
        if (code != 0)
            QVERIFY(!TError::WebClientText(code).isEmpty());
    }

    void unmappedFailureSaysSo()
    {
        // The text is a fixed French prefix followed by "(number : client text)" for the mapped
        // number.
        QCOMPARE(
            TError().WebErrorText(MapCurlError(CURLE_OUT_OF_MEMORY)),
            QStringLiteral("Erreur de communication avec le serveur (12004 : Erreur du client HTTP non répertoriée)"));
    }

    void endpointChecks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        // The rows show the accepted form: an https scheme, a path ending in /apps3/, no user name
        // and no query. A port and a folder before apps3 are allowed.
        QTest::newRow("https with port") << "https://127.0.0.1:8443/apps3/" << true;
        QTest::newRow("https under a folder") << "https://web.example/preprod/apps3/" << true;
        QTest::newRow("plain http") << "http://web.example/apps3/" << false;
        QTest::newRow("other scheme") << "ftp://web.example/apps3/" << false;
        QTest::newRow("no scheme") << "web.example/apps3/" << false;
        QTest::newRow("other path") << "https://web.example/apps4/" << false;
        QTest::newRow("no trailing separator") << "https://web.example/apps3" << false;
        QTest::newRow("user name") << "https://jean@web.example/apps3/" << false;
        QTest::newRow("query") << "https://web.example/apps3/?pa=1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void endpointChecks()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QString reason;
        QCOMPARE(CheckEndpoint(url, reason), accepted);
        // reason is filled exactly when the address is refused, so callers can log it without
        // testing the result first.
        QCOMPARE(reason.isEmpty(), accepted);
    }

    void endpointChoice()
    {
        TScopedEnvironment environment;
        // All three variables are removed first, so the defaults are what gets read.
        environment.Remove({"ORVANDEL_ENDPOINT", "ORVANDEL_PREPROD_ENDPOINT", "ORVANDEL_CA_BUNDLE"});
        QString reason;
        // The bool picks the mode: false gives the production default and true the development
        // default. With ORVANDEL_CA_BUNDLE unset, CaBundle stays empty and the check still passes.
        TWebService service = WebServiceFromEnvironment(false);
        QVERIFY(CheckWebEndpoint(service, reason));
        QCOMPARE(service.Endpoint, DefaultProductionEndpoint());
        QVERIFY(CheckCaBundle(service, reason));
        QCOMPARE(service.CaBundle, QString());
        service = WebServiceFromEnvironment(true);
        QVERIFY(CheckWebEndpoint(service, reason));
        QCOMPARE(service.Endpoint, DefaultDevelopmentEndpoint());
        QVERIFY(DefaultProductionEndpoint() != DefaultDevelopmentEndpoint());

        // ORVANDEL_PREPROD_ENDPOINT affects only the true mode. The false mode still gives the
        // production default below.
        environment.Set("ORVANDEL_PREPROD_ENDPOINT", "https://pre.example/apps3/");
        service = WebServiceFromEnvironment(true);
        QVERIFY(CheckWebEndpoint(service, reason));
        QCOMPARE(service.Endpoint, QStringLiteral("https://pre.example/apps3/"));
        service = WebServiceFromEnvironment(false);
        QVERIFY(CheckWebEndpoint(service, reason));
        QCOMPARE(service.Endpoint, DefaultProductionEndpoint());

        // A refused value does not fall back to the default. CheckWebEndpoint fails, and reason
        // names the variable and its value.
        environment.Set("ORVANDEL_ENDPOINT", "http://prod.example/apps3/");
        QVERIFY(!CheckWebEndpoint(WebServiceFromEnvironment(false), reason));
        QCOMPARE(reason,
                 QStringLiteral("Adresse du service web refusée (ORVANDEL_ENDPOINT = http://prod.example/apps3/) "
                                ": seules les adresses https:// sont acceptées"));
    }
};

ORVANDEL_TEST_MAIN(TestWebRequest)

} // namespace
} // namespace tst_web_request

#include "tst_web_request.moc"

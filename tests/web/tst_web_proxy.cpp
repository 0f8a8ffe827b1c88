// The proxy rules of the system's settings (the proxy list, the exceptions)
// and the client numbers of refused certificates under Schannel, which
// every system can check as plain text.

#include "system_proxy.h"
#include "test_registry.h"
#include "web_request.h"

#include <QTest>
#include <curl/curl.h>

Q_DECLARE_METATYPE(TProxyChoice::TKind)

namespace tst_web_proxy {
namespace {

namespace {
const QString kService = QStringLiteral("https://billetterie.vorlenta.fr/apps3/");
}

class TestWebProxy : public QObject
{
    Q_OBJECT
private slots:
    void httpsProxyFromList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("proxy");

        const QString secure = QStringLiteral("http://secure.example:8443");
        const QString plain = QStringLiteral("http://proxy.example:3128");
        QTest::newRow("one proxy for every scheme") << "proxy.example:3128" << plain;
        QTest::newRow("https entry first") << "https=secure.example:8443;http=other.example:8080" << secure;
        QTest::newRow("https entry last") << "http=other.example:8080;https=secure.example:8443" << secure;
        QTest::newRow("https entry wins over a later one for every scheme")
            << "proxy.example:3128;https=secure.example:8443" << secure;
        QTest::newRow("only http: none for https") << "http=other.example:8080"
                                                   << "";
        QTest::newRow("only socks: none for https") << "socks=socks.example:1080"
                                                    << "";
        QTest::newRow("scheme names in any case") << "HTTPS=secure.example:8443" << secure;
        QTest::newRow("entries separated by blanks") << "ftp=ftp.example:21  proxy.example:3128" << plain;
        QTest::newRow("empty entries and blanks around") << " ;; proxy.example:3128 ; " << plain;
        QTest::newRow("http:// before the host") << "http://proxy.example:3128" << plain;
        QTest::newRow("http:// after https=") << "https=HTTP://secure.example:8443/" << secure;
        QTest::newRow("no port: 80, not libcurl's 1080") << "proxy.example"
                                                         << "http://proxy.example:80";
        QTest::newRow("IPv6 address with port") << "[2001:db8::1]:3128"
                                                << "http://[2001:db8::1]:3128";
        QTest::newRow("IPv6 address without port") << "https=[2001:db8::1]"
                                                   << "http://[2001:db8::1]:80";
        QTest::newRow("unusable https entry: the one for every scheme")
            << "https=socks5://socks.example:1080;proxy.example:3128" << plain;
        QTest::newRow("another kind of proxy") << "socks5://socks.example:1080"
                                               << "";
        QTest::newRow("port 0") << "proxy.example:0"
                                << "";
        QTest::newRow("port beyond 65535") << "proxy.example:65536"
                                           << "";
        QTest::newRow("port not a number") << "proxy.example:31a"
                                           << "";
        QTest::newRow("colon without port") << "proxy.example:"
                                            << "";
        QTest::newRow("no host") << ":3128"
                                 << "";
        QTest::newRow("a login is no address") << "user:secret@proxy.example:3128"
                                               << "";
        QTest::newRow("nothing") << ""
                                 << "";
    }
    void httpsProxyFromList()
    {
        QFETCH(QString, list);
        QFETCH(QString, proxy);
        QCOMPARE(HttpsProxyFromList(list), proxy);
    }

    void bypass_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("bypassed");

        QTest::newRow("<local>: a name without a dot") << "<local>"
                                                       << "intranet" << 443 << true;
        QTest::newRow("<local>: not a name with a dot") << "<local>"
                                                        << "intranet.example" << 443 << false;
        QTest::newRow("<local>: not an IPv6 address") << "<LOCAL>"
                                                      << "2001:db8::1" << 443 << false;
        QTest::newRow("*.domain: a name under it") << "*.example.com"
                                                   << "www.example.com" << 443 << true;
        QTest::newRow("*.domain: not the domain itself") << "*.example.com"
                                                         << "example.com" << 443 << false;
        QTest::newRow("*.domain: not a longer name") << "*.example.com"
                                                     << "www.example.com.evil" << 443 << false;
        QTest::newRow("case does not matter") << "*.EXAMPLE.com"
                                              << "WWW.Example.COM" << 443 << true;
        QTest::newRow("address prefix") << "10.*"
                                        << "10.1.2.3" << 443 << true;
        QTest::newRow("address prefix: not another number") << "10.*"
                                                            << "110.1.2.3" << 443 << false;
        QTest::newRow("star inside") << "www.*.example"
                                     << "www.a.b.example" << 443 << true;
        QTest::newRow("stars that must retry") << "a*b*c"
                                               << "axbybc" << 443 << true;
        QTest::newRow("stars, then a tail that differs") << "a*b*c"
                                                         << "axbycd" << 443 << false;
        QTest::newRow("exact name") << "billetterie.vorlenta.fr"
                                    << "billetterie.vorlenta.fr" << 443 << true;
        QTest::newRow("exact name: not a name under it") << "vorlenta.fr"
                                                         << "billetterie.vorlenta.fr" << 443 << false;
        QTest::newRow("';', ',' and blanks separate") << "a.example;b.example, c.example\td.example"
                                                      << "c.example" << 443 << true;
        QTest::newRow("entry with the port") << "host.example:443"
                                             << "host.example" << 443 << true;
        QTest::newRow("entry with another port") << "host.example:8443"
                                                 << "host.example" << 443 << false;
        QTest::newRow("entry with any port") << "host.example:*"
                                             << "host.example" << 8443 << true;
        QTest::newRow("IPv6 entry in brackets with the port") << "[2001:db8::1]:443"
                                                              << "2001:db8::1" << 443 << true;
        QTest::newRow("IPv6 entry without brackets") << "2001:db8::*"
                                                     << "2001:db8::1" << 443 << true;
        QTest::newRow("entry for https") << "https://secure.example"
                                         << "secure.example" << 443 << true;
        QTest::newRow("entry for another scheme") << "http://secure.example"
                                                  << "secure.example" << 443 << false;
        QTest::newRow("localhost goes direct without an entry") << ""
                                                                << "localhost" << 443 << true;
        QTest::newRow("127.0.0.1 goes direct without an entry") << ""
                                                                << "127.0.0.1" << 443 << true;
        QTest::newRow("::1 goes direct without an entry") << "*.example"
                                                          << "::1" << 443 << true;
        QTest::newRow("<-loopback> sends localhost to the proxy") << "<-loopback>"
                                                                  << "localhost" << 443 << false;
        QTest::newRow("<-loopback> with an entry that still matches") << "<-loopback>;127.*"
                                                                      << "127.0.0.1" << 443 << true;
        QTest::newRow("the rest of 127/8 is no exception") << ""
                                                           << "127.0.0.2" << 443 << false;
        QTest::newRow("no list") << ""
                                 << "www.example.com" << 443 << false;
    }
    void bypass()
    {
        QFETCH(QString, list);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, bypassed);
        QCOMPARE(ProxyBypassed(list, host, port), bypassed);
    }

    void staticChoice_data()
    {
        QTest::addColumn<QString>("proxyList");
        QTest::addColumn<QString>("bypassList");
        QTest::addColumn<QString>("url");
        QTest::addColumn<TProxyChoice::TKind>("kind");
        QTest::addColumn<QString>("proxy");

        using K = TProxyChoice::TKind;
        const QString proxy = QStringLiteral("http://proxy.example:3128");
        QTest::newRow("proxy") << "proxy.example:3128"
                               << "<local>" << kService << K::Proxy << proxy;
        QTest::newRow("the service is an exception") << "proxy.example:3128"
                                                     << "<local>;*.vorlenta.fr" << kService << K::Direct << "";
        QTest::newRow("nothing configured") << ""
                                            << "" << kService << K::Direct << "";
        QTest::newRow("a proxy for http only") << "http=proxy.example:3128"
                                               << "" << kService << K::Direct << "";
        QTest::newRow("exception on the URL's own port")
            << "proxy.example:3128"
            << "billetterie.vorlenta.fr:8443"
            << "https://billetterie.vorlenta.fr:8443/apps3/" << K::Direct << "";
        QTest::newRow("exception on another port than https' own")
            << "proxy.example:3128"
            << "billetterie.vorlenta.fr:8443" << kService << K::Proxy << proxy;
        QTest::newRow("loopback goes direct") << "proxy.example:3128"
                                              << ""
                                              << "https://127.0.0.1:4443/apps3/" << K::Direct << "";
        QTest::newRow("loopback through the proxy when asked") << "proxy.example:3128"
                                                               << "<-loopback>"
                                                               << "https://127.0.0.1:4443/apps3/" << K::Proxy << proxy;
    }
    void staticChoice()
    {
        QFETCH(QString, proxyList);
        QFETCH(QString, bypassList);
        QFETCH(QString, url);
        QFETCH(TProxyChoice::TKind, kind);
        QFETCH(QString, proxy);
        const TProxyChoice choice = StaticProxyChoice(proxyList, bypassList, url);
        QCOMPARE(choice.Kind, kind);
        QCOMPARE(choice.Proxy, proxy);
    }

    // A proxy address as the log may show it: never with its password.
    void proxyForDisplay_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("shown");
        QTest::newRow("login and password") << "http://jean:secret@proxy.example:3128"
                                            << "http://jean:****@proxy.example:3128";
        QTest::newRow("percent-encoded password") << "http://jean:p%40ss%3Aw@proxy.example:3128"
                                                  << "http://jean:****@proxy.example:3128";
        QTest::newRow("'@' and '/' left raw in the password") << "http://jean:a/b@c@proxy.example:3128/"
                                                              << "http://jean:****@proxy.example:3128/";
        QTest::newRow("no scheme") << "jean:secret@proxy.example:3128"
                                   << "jean:****@proxy.example:3128";
        QTest::newRow("no scheme, '://' in the password") << "jean:a://b@proxy.example:3128"
                                                          << "jean:****@proxy.example:3128";
        QTest::newRow("empty password") << "http://jean:@proxy.example:3128"
                                        << "http://jean:****@proxy.example:3128";
        QTest::newRow("login without password") << "http://jean@proxy.example:3128"
                                                << "http://jean@proxy.example:3128";
        QTest::newRow("no login") << "http://proxy.example:3128"
                                  << "http://proxy.example:3128";
        QTest::newRow("no login, IPv6") << "http://[2001:db8::1]:3128"
                                        << "http://[2001:db8::1]:3128";
        QTest::newRow("login, IPv6") << "socks5h://ana:cle@[2001:db8::1]:1080"
                                     << "socks5h://ana:****@[2001:db8::1]:1080";
        QTest::newRow("nothing") << ""
                                 << "";
    }
    void proxyForDisplay()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, shown);
        QCOMPARE(ProxyForDisplay(proxy), shown);
    }

    void schannelInUse_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("schannel");
        QTest::newRow("Schannel") << QByteArray("Schannel") << true;
        QTest::newRow("OpenSSL") << QByteArray("OpenSSL/3.0.11") << false;
        QTest::newRow("both, Schannel in use") << QByteArray("(OpenSSL/3.0.8) Schannel") << true;
        QTest::newRow("both, OpenSSL in use") << QByteArray("OpenSSL/3.0.8 (Schannel)") << false;
        QTest::newRow("none") << QByteArray() << false;
    }
    void schannelInUse()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, schannel);
        QCOMPARE(SchannelInUse(version.isNull() ? nullptr : version.constData()), schannel);
    }

    // What libcurl 7.88 writes in its error buffer under Schannel; the
    // system's part after the name is in the user's language.
    void schannelRefusals_data()
    {
        QTest::addColumn<int>("curlCode");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<uint>("code");

        const int refused = CURLE_PEER_FAILED_VERIFICATION;
        const int handshake = CURLE_SSL_CONNECT_ERROR;
        QTest::newRow("untrusted root in the handshake")
            << refused
            << QByteArray("schannel: SEC_E_UNTRUSTED_ROOT (0x80090325) - The certificate chain was issued by an "
                          "authority that is not trusted.")
            << 12045u;
        QTest::newRow("untrusted root, French system text")
            << refused
            << QByteArray("schannel: SEC_E_UNTRUSTED_ROOT (0x80090325) - La cha\xee"
                          "ne de certificats a "
                          "\xe9t\xe9 \xe9mise par une autorit\xe9 qui n\x92"
                          "est pas approuv\xe9"
                          "e.")
            << 12045u;
        QTest::newRow("untrusted root against the CA bundle")
            << refused << QByteArray("schannel: CertGetCertificateChain trust error CERT_TRUST_IS_UNTRUSTED_ROOT")
            << 12045u;
        QTest::newRow("issuer not found against the CA bundle")
            << refused << QByteArray("schannel: CertGetCertificateChain trust error CERT_TRUST_IS_PARTIAL_CHAIN")
            << 12045u;
        QTest::newRow("untrusted root in libcurl 8's words")
            << refused << QByteArray("schannel: the certificate or certificate chain is based on an untrusted root")
            << 12045u;
        // Codes libcurl has no name for come as "Unknown error (number)".
        QTest::newRow("untrusted root by number, in the handshake")
            << handshake
            << QByteArray("schannel: next InitializeSecurityContext failed: Unknown error (0x800B0109) - A "
                          "certificate chain processed, but terminated in a root certificate which is not trusted "
                          "by the trust provider.")
            << 12045u;
        QTest::newRow("no chain to a trusted root, by number")
            << handshake
            << QByteArray("schannel: next InitializeSecurityContext failed: Unknown error (0x800B010A) - A "
                          "certificate chain could not be built to a trusted root authority.")
            << 12045u;
        QTest::newRow("name mismatch")
            << refused
            << QByteArray("schannel: SNI or certificate check failed: SEC_E_WRONG_PRINCIPAL (0x80090322) - The "
                          "target principal name is incorrect.")
            << 12175u;
        QTest::newRow("name mismatch against the CA bundle")
            << refused
            << QByteArray("schannel: CertGetNameString() failed to match connection hostname (localhost) against "
                          "server certificate names")
            << 12175u;
        QTest::newRow("expired against the CA bundle")
            << refused << QByteArray("schannel: CertGetCertificateChain trust error CERT_TRUST_IS_NOT_TIME_VALID")
            << 12175u;
        QTest::newRow("revoked against the CA bundle")
            << refused << QByteArray("schannel: CertGetCertificateChain trust error CERT_TRUST_IS_REVOKED") << 12175u;
        QTest::newRow("revocation unknown") << refused
                                            << QByteArray("schannel: CertGetCertificateChain trust error "
                                                          "CERT_TRUST_REVOCATION_STATUS_UNKNOWN")
                                            << 12175u;
        QTest::newRow("expired in the handshake")
            << handshake
            << QByteArray("schannel: next InitializeSecurityContext failed: SEC_E_CERT_EXPIRED (0x80090328) - The "
                          "received certificate has expired.")
            << 12175u;
        QTest::newRow("revoked in the handshake")
            << handshake
            << QByteArray("schannel: next InitializeSecurityContext failed: CRYPT_E_REVOKED (0x80092010) - The "
                          "certificate is revoked.")
            << 12175u;
        QTest::newRow("revocation not checkable in the handshake")
            << handshake
            << QByteArray("schannel: next InitializeSecurityContext failed: Unknown error (0x80092012) - The "
                          "revocation function was unable to check revocation for the certificate.")
            << 12175u;
        QTest::newRow("refused without a message") << refused << QByteArray() << 12175u;
        QTest::newRow("handshake failure that is no certificate's")
            << handshake
            << QByteArray("schannel: next InitializeSecurityContext failed: SEC_E_ILLEGAL_MESSAGE (0x80090326)")
            << 12157u;
        QTest::newRow("other failures keep their number")
            << int(CURLE_COULDNT_CONNECT) << QByteArray("schannel: SEC_E_UNTRUSTED_ROOT") << 12029u;
    }
    void schannelRefusals()
    {
        QFETCH(int, curlCode);
        QFETCH(QByteArray, message);
        QFETCH(uint, code);
        QCOMPARE(MapCurlError(curlCode, TCertificateRefusal{0, true, message}), TErrorCode(code));
    }

    // The two libraries give the same number for the same fault, and each
    // is read by its own means only.
    void sameNumberWhicheverLibrary()
    {
        const QByteArray untrusted("schannel: SEC_E_UNTRUSTED_ROOT (0x80090325)");
        const int refused = CURLE_PEER_FAILED_VERIFICATION;
        QCOMPARE(MapCurlError(refused, TCertificateRefusal{20, false, {}}),
                 MapCurlError(refused, TCertificateRefusal{0, true, untrusted}));
        // OpenSSL's number means nothing under Schannel, and the message
        // nothing under OpenSSL.
        QCOMPARE(MapCurlError(refused, TCertificateRefusal{20, true, "schannel: SEC_E_WRONG_PRINCIPAL"}),
                 ErrorCodes::HttpSecureChannel);
        QCOMPARE(MapCurlError(refused, TCertificateRefusal{10, false, untrusted}), ErrorCodes::HttpSecureChannel);
    }
};

ORVANDEL_TEST_MAIN(TestWebProxy)

} // namespace
} // namespace tst_web_proxy

#include "tst_web_proxy.moc"

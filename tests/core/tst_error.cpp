/*
 * Checks how TError turns numeric codes into French messages for the user, through two lookups.
 * ErrorText serves the scanner side and WebErrorText the server side, each with its own table.
 * Each also has its own "Erreur de communication avec ..." fallback, which wraps the code in
 * parentheses. For a code its table lacks, the web side can add a WebClientText description and
 * either side can add a SystemText one. TrimSystemText cleans up system text. Each *_data slot
 * fills rows that QTest feeds, one at a time, to the checker of the same name.
 */
#include "error.h"
#include "test_registry.h"

#include <QTest>
#include <cerrno>

namespace tst_error {
namespace {

class TestError : public QObject
{
    Q_OBJECT
private slots:
    // The whole table, word for word.
    void scannerTexts_data()
    {
        // QFETCH in scannerTexts reads these columns by name and type, so a change on one side
        // only fails at run time.
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text");
        // Row names are the codes themselves, so a failure report names the failing code directly.
        QTest::newRow("20201") << 20201u << QStringLiteral("Erreur lors de l'ouverture du port COM");
        QTest::newRow("20202") << 20202u << QStringLiteral("Erreur lors de la configuration du port COM");
        // 20202 and 20203 are expected to share one text, so the table cannot be read backwards
        // from text to code.
        QTest::newRow("20203") << 20203u << QStringLiteral("Erreur lors de la configuration du port COM");
        QTest::newRow("20204") << 20204u << QStringLiteral("Erreur lors de la connexion avec la douchette");
        QTest::newRow("20205") << 20205u << QStringLiteral("Erreur : Protocole de communication non supporté");
        QTest::newRow("20206") << 20206u << QStringLiteral("Erreur lors de synchronisation de la date");
        QTest::newRow("20207") << 20207u << QStringLiteral("Erreur lors de la vidange");
        QTest::newRow("20208") << 20208u << QStringLiteral("Erreur lors de la finalisation vidange");
        QTest::newRow("20209") << 20209u << QStringLiteral("Erreur lors du téléchargement des billets");
        QTest::newRow("20210") << 20210u << QStringLiteral("Erreur lors de la récupération de la config");
        QTest::newRow("20211") << 20211u << QStringLiteral("Erreur lors du téléchargement de la config");
        QTest::newRow("20212") << 20212u << QStringLiteral("Version de config non supportée");
        QTest::newRow("20213") << 20213u << QStringLiteral("MD5 incorrect");
        QTest::newRow("20214") << 20214u << QStringLiteral("Erreur lors de la récupération des infos de la douchette");
        QTest::newRow("20215") << 20215u << QStringLiteral("La longueur du mot de passe est incorrecte");
        QTest::newRow("20216") << 20216u << QStringLiteral("Le mot de passe MD5 doit être codé en hexadécimal");
        QTest::newRow("20217") << 20217u << QStringLiteral("Le port serveur n'est pas valide");
        QTest::newRow("20218") << 20218u << QStringLiteral("L'IP du serveur est incorrecte");
        QTest::newRow("20219") << 20219u << QStringLiteral("L'IP Locale est incorrecte");
        QTest::newRow("20220") << 20220u << QStringLiteral("L'IP du serveur DNS est incorrecte");
        QTest::newRow("20221") << 20221u << QStringLiteral("L'IP de la passerelle est incorrecte");
        QTest::newRow("20222") << 20222u << QStringLiteral("L'IP du masque de sous réseau est incorrect");
        QTest::newRow("20223") << 20223u << QStringLiteral("La longueur de la clé WEP 1 est incorrecte");
        QTest::newRow("20224") << 20224u << QStringLiteral("La clé WEP 1 doit être codée en hexadécimal");
        QTest::newRow("20225") << 20225u << QStringLiteral("La longueur de la clé WEP 2 est incorrecte");
        QTest::newRow("20226") << 20226u << QStringLiteral("La clé WEP 2 doit être codée en hexadécimal");
        QTest::newRow("20227") << 20227u << QStringLiteral("La longueur de la clé WEP 3 est incorrecte");
        QTest::newRow("20228") << 20228u << QStringLiteral("La clé WEP 3 doit être codée en hexadécimal");
        QTest::newRow("20229") << 20229u << QStringLiteral("La longueur de la clé WEP 4 est incorrecte");
        QTest::newRow("20230") << 20230u << QStringLiteral("La clé WEP 4 doit être codée en hexadécimal");
        // 20231 is the last row, and "above table" in fallbacks_data expects 20232 to fall back
        // already, so the two tests fix both ends of the range 20201–20231.
        QTest::newRow("20231") << 20231u << QStringLiteral("La valeur de Time Out n'est pas valide");
    }
    void scannerTexts()
    {
        QFETCH(uint, code);
        QFETCH(QString, text);
        // A freshly constructed TError must know every text, with no setup beforehand.
        QCOMPARE(TError().ErrorText(code), text);
    }

    void fallbacks_data()
    {
        QTest::addColumn<bool>("web");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text");
        // Both prefixes stay open: each row appends the code, optionally " : " and a description,
        // then ")". For example 20200 on the scanner side gives scanner + "20200)".
        const QString scanner = QStringLiteral("Erreur de communication avec la douchette (");
        const QString server = QStringLiteral("Erreur de communication avec le serveur (");
        QTest::newRow("web 20101") << true << 20101u << QStringLiteral("Mot de passe ou login incorrect");
        QTest::newRow("web 20102") << true << 20102u << QStringLiteral("Erreur de communication (MD5 incorrect)");
        // Each table only knows its own codes.
        QTest::newRow("scanner 20101") << false << 20101u << scanner + QStringLiteral("20101)");
        QTest::newRow("web 20201") << true << 20201u << server + QStringLiteral("20201)");
        QTest::newRow("below table") << false << 20200u << scanner + QStringLiteral("20200)");
        QTest::newRow("above table") << false << 20232u << scanner + QStringLiteral("20232)");
        // 4000000000 is above the largest signed 32-bit int; the expected text prints it unsigned,
        // never as a negative number.
        QTest::newRow("no sign") << true << 4000000000u << server + QStringLiteral("4000000000)");
        // The HTTP client's numbers carry our own texts on every system.
        QTest::newRow("http time-out") << true << 12002u << server + QStringLiteral("12002 : Délai d'attente dépassé)");
        QTest::newRow("http name") << true << 12007u << server + QStringLiteral("12007 : Nom du serveur introuvable)");
        QTest::newRow("http header length")
            << true << 122u << server + QStringLiteral("122 : Valeur d'en-tête trop longue)");
        // They belong to the web lookup only: on the scanner side a number
        // keeps the system's meaning (Linux errno 122 is a disk quota).
        QTest::newRow("http number scanner side") << false << 12029u << scanner + QStringLiteral("12029)");
#ifndef Q_OS_WIN
        // Only off Windows, where the expected French text for 122 applies.
        QTest::newRow("errno 122 scanner side")
            << false << 122u << scanner + QStringLiteral("122 : Quota de disque dépassé)");
#endif
    }
    void fallbacks()
    {
        QFETCH(bool, web);
        QFETCH(uint, code);
        QFETCH(QString, text);
        const TError error;
        // One checker serves both lookups; the web column chooses which one, so rows can set the
        // two sides against each other with the same code.
        QCOMPARE(web ? error.WebErrorText(code) : error.ErrorText(code), text);
    }

    void httpCodesHaveTexts()
    {
        // These are the HTTP client numbers, 122 included, that the web side must describe itself.
        for (TErrorCode code : {12002u, 12007u, 12029u, 12030u, 12150u, 12157u, 12175u, 12045u, 122u}) {
            QVERIFY2(!TError::WebClientText(code).isEmpty(), qPrintable(QString::number(code)));
            // A text equal to SystemText would mean WebClientText merely forwards the system's
            // message, and 122 would then read as a disk quota on the web side.
            QVERIFY2(TError::WebClientText(code) != TError::SystemText(code), qPrintable(QString::number(code)));
        }
    }

    // An operating-system code shows the system's message for it, in French
    // whatever the process locale.
    void systemCode()
    {
        // The same ENOENT constant is passed to ErrorText below, so both checks speak of one code.
        const QString system = TError::SystemText(ENOENT);
#ifdef Q_OS_WIN
        // 2 is ERROR_FILE_NOT_FOUND, in the language of the Windows installed.
        QVERIFY(!system.isEmpty());
        // SystemText is expected to strip any trailing line break from the system message.
        QVERIFY(!system.endsWith(QLatin1Char('\n')));
#else
        // Off Windows the exact French text is required, though the test never sets the process
        // locale.
        QCOMPARE(system, QStringLiteral("Aucun fichier ou dossier de ce type"));
#endif
        // The expected line is built with arg from whatever SystemText returned, so it also holds
        // for a Windows message in any language.
        QCOMPARE(TError().ErrorText(ENOENT),
                 QStringLiteral("Erreur de communication avec la douchette (%1 : %2)").arg(ENOENT).arg(system));
    }

    void trimming_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("trimmed");
        // Trailing full stops, spaces, tabs, CR and LF are all removed together, in any mix, until
        // none remain.
        QTest::newRow("stop and line break") << QStringLiteral("Accès refusé.\r\n") << QStringLiteral("Accès refusé");
        QTest::newRow("stops and blanks mixed") << QStringLiteral("Fin . .\t") << QStringLiteral("Fin");
        // Only the end is trimmed: the stop inside "v1.2" is followed by other characters, so it
        // stays.
        QTest::newRow("inner stops kept") << QStringLiteral("v1.2 ok") << QStringLiteral("v1.2 ok");
        // A text made only of stops and blanks trims to an empty string, the same result as empty
        // input.
        QTest::newRow("only stops") << QStringLiteral(". .\n") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void trimming()
    {
        QFETCH(QString, raw);
        QFETCH(QString, trimmed);
        QCOMPARE(TError::TrimSystemText(raw), trimmed);
    }
};

ORVANDEL_TEST_MAIN(TestError)

} // namespace
} // namespace tst_error

#include "tst_error.moc"

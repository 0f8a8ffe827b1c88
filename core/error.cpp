/*
 * Maps error codes to French messages by a linear look-up in three constant tables, one per source
 * of code. ErrorText serves the scanner and field-check codes and otherwise wraps the system's
 * text of the code. WebErrorText serves the web-service codes and otherwise wraps WebClientText,
 * which tries the HTTP table before the system's text. Both wrappers go through Fallback, so a
 * code with no table entry still shows its number.
 */
#include "error.h"

#include "system_error.h"

namespace {

// One code with its message, stored as a UTF-8 literal and decoded with QString::fromUtf8 each
// time it is returned.
struct TEntry
{
    TErrorCode Code;
    const char *Text;
};

// Looked up only by ErrorText; 20202 and 20203 share one text, so two codes can produce the same
// message.
constexpr TEntry kScannerTexts[] = {
    {20201, "Erreur lors de l'ouverture du port COM"},
    {20202, "Erreur lors de la configuration du port COM"},
    {20203, "Erreur lors de la configuration du port COM"},
    {20204, "Erreur lors de la connexion avec la douchette"},
    {20205, "Erreur : Protocole de communication non supporté"},
    {20206, "Erreur lors de synchronisation de la date"},
    {20207, "Erreur lors de la vidange"},
    {20208, "Erreur lors de la finalisation vidange"},
    {20209, "Erreur lors du téléchargement des billets"},
    {20210, "Erreur lors de la récupération de la config"},
    {20211, "Erreur lors du téléchargement de la config"},
    {20212, "Version de config non supportée"},
    {20213, "MD5 incorrect"},
    {20214, "Erreur lors de la récupération des infos de la douchette"},
    {20215, "La longueur du mot de passe est incorrecte"},
    {20216, "Le mot de passe MD5 doit être codé en hexadécimal"},
    {20217, "Le port serveur n'est pas valide"},
    {20218, "L'IP du serveur est incorrecte"},
    {20219, "L'IP Locale est incorrecte"},
    {20220, "L'IP du serveur DNS est incorrecte"},
    {20221, "L'IP de la passerelle est incorrecte"},
    {20222, "L'IP du masque de sous réseau est incorrect"},
    {20223, "La longueur de la clé WEP 1 est incorrecte"},
    {20224, "La clé WEP 1 doit être codée en hexadécimal"},
    {20225, "La longueur de la clé WEP 2 est incorrecte"},
    {20226, "La clé WEP 2 doit être codée en hexadécimal"},
    {20227, "La longueur de la clé WEP 3 est incorrecte"},
    {20228, "La clé WEP 3 doit être codée en hexadécimal"},
    {20229, "La longueur de la clé WEP 4 est incorrecte"},
    {20230, "La clé WEP 4 doit être codée en hexadécimal"},
    {20231, "La valeur de Time Out n'est pas valide"},
};

// Looked up only by WebErrorText, before any other source.
constexpr TEntry kWebTexts[] = {
    {20101, "Mot de passe ou login incorrect"},
    {20102, "Erreur de communication (MD5 incorrect)"},
};

// The HTTP client's numbers (the Windows client's, used on every system) with
// our own texts, so that they read the same everywhere. They belong to the
// web lookup only: the same number from the system (Linux errno 122 is a
// disk quota) keeps the system's meaning in ErrorText.
constexpr TEntry kHttpTexts[] = {
    {12002, "Délai d'attente dépassé"},          {12004, "Erreur du client HTTP non répertoriée"},
    {12005, "Adresse du serveur invalide"},      {12017, "Requête annulée"},
    {12007, "Nom du serveur introuvable"},       {12029, "Connexion au serveur impossible"},
    {12030, "Connexion au serveur interrompue"}, {12150, "En-tête de réponse introuvable"},
    {12152, "Réponse du serveur invalide"},      {12157, "Erreur du canal sécurisé"},
    {12175, "Erreur du canal sécurisé"},         {12045, "Autorité de certification non approuvée"},
    {122, "Valeur d'en-tête trop longue"},
};

// Scans the table in order and returns the first entry with the code, or nullptr when none
// matches; taking the array by reference makes N the table's real length.
template <std::size_t N> const char *Find(const TEntry (&table)[N], TErrorCode code)
{
    for (const TEntry &entry : table)
        if (entry.Code == code)
            return entry.Text;
    return nullptr;
}

// Builds opening + number + an optional " : detail" + ")", where the opening supplies the "(".
// Code 99 with detail D gives "...(99 : D)"; with an empty detail it gives "...(99)".
QString Fallback(const char *opening, TErrorCode code, const QString &detail)
{
    QString text = QString::fromUtf8(opening) + QString::number(code);
    if (!detail.isEmpty())
        text += QStringLiteral(" : ") + detail;
    return text + QLatin1Char(')');
}

} // namespace

QString TError::SystemText(TErrorCode code)
{
    return TrimSystemText(SystemErrorMessage(code));
}

QString TError::WebClientText(TErrorCode code)
{
    if (const char *own = Find(kHttpTexts, code))
        return QString::fromUtf8(own);
    return SystemText(code);
}

// Walks back from the end over every character below 33 (blanks, CR, LF, tabs) and every full
// stop, then truncates once. "Texte.\r\n" becomes "Texte", and a text made only of such characters
// becomes empty.
QString TError::TrimSystemText(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1).unicode() < 33 || text.at(end - 1) == QLatin1Char('.')))
        --end;
    text.truncate(end);
    return text;
}

QString TError::ErrorText(TErrorCode code) const
{
    if (const char *text = Find(kScannerTexts, code))
        return QString::fromUtf8(text);
    return Fallback("Erreur de communication avec la douchette (", code, SystemText(code));
}

// Checks the two web-service codes first, then wraps WebClientText. HTTP code 12002 therefore
// reads "Erreur de communication avec le serveur (12002 : Délai d'attente dépassé)".
QString TError::WebErrorText(TErrorCode code) const
{
    if (const char *text = Find(kWebTexts, code))
        return QString::fromUtf8(text);
    return Fallback("Erreur de communication avec le serveur (", code, WebClientText(code));
}

QString Quoted(const QString &text)
{
    return QStringLiteral("« ") + text + QStringLiteral(" »");
}

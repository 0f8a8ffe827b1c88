#include "system_error.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The tool speaks French whatever the process locale says: the numbers that
// a file, a serial port or a connection commonly report get their French
// text here (worded as the C library's own French catalogue words them).
struct TSystemText
{
    int Code;
    const char *Text;
};

constexpr TSystemText kFrenchTexts[] = {
    {EPERM, "Opération non permise"},
    {ENOENT, "Aucun fichier ou dossier de ce type"},
    {EINTR, "Appel système interrompu"},
    {EIO, "Erreur d'entrée/sortie"},
    {ENXIO, "Aucun périphérique ou adresse"},
    {EBADF, "Mauvais descripteur de fichier"},
    {EAGAIN, "Ressource temporairement non disponible"},
    {ENOMEM, "Impossible d'allouer de la mémoire"},
    {EACCES, "Permission non accordée"},
    {EBUSY, "Périphérique ou ressource occupé"},
    {EEXIST, "Le fichier existe"},
    {EXDEV, "Lien croisé de périphériques invalide"},
    {ENODEV, "Aucun périphérique de ce type"},
    {ENOTDIR, "N'est pas un dossier"},
    {EISDIR, "Est un dossier"},
    {EINVAL, "Argument invalide"},
    {ENFILE, "Trop de fichiers ouverts dans le système"},
    {EMFILE, "Trop de fichiers ouverts"},
    {ENOTTY, "Ioctl() inapproprié pour un périphérique"},
    {ETXTBSY, "Fichier texte occupé"},
    {EFBIG, "Fichier trop gros"},
    {ENOSPC, "Aucun espace disponible sur le périphérique"},
    {EROFS, "Système de fichiers accessible en lecture seulement"},
    {EPIPE, "Relais brisé (pipe)"},
    {ENAMETOOLONG, "Nom de fichier trop long"},
    {ELOOP, "Trop de niveaux de liens symboliques"},
    {EDQUOT, "Quota de disque dépassé"},
    {ETIMEDOUT, "Connexion terminée par expiration du délai d'attente"},
    {ECONNREFUSED, "Connexion refusée"},
    {ECONNRESET, "Connexion ré-initialisée par le correspondant"},
    {ENETUNREACH, "Le réseau n'est pas accessible"},
    {EHOSTUNREACH, "Aucune route vers l'hôte"},
};

} // namespace

QString SystemErrorMessage(std::uint32_t code)
{
    if (code > std::uint32_t(INT_MAX))
        return {};
    for (const TSystemText &entry : kFrenchTexts)
        if (std::uint32_t(entry.Code) == code)
            return QString::fromUtf8(entry.Text);
    // strerrordesc_np tells whether the C library knows the number at all;
    // strerror_r then gives its message in the current locale.
    if (strerrordesc_np(int(code)) == nullptr)
        return {};
    char buffer[256];
    const char *text = strerror_r(int(code), buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

std::uint32_t LastSystemError()
{
    return std::uint32_t(errno);
}

void ClearLastSystemError()
{
    errno = 0;
}

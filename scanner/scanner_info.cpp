#include "scanner_info.h"

#include "codepage.h"
#include "file_commands.h"
#include "log.h"

namespace {

struct TLabel
{
    const char *Key;
    const char *Label;
};

// Row by row, as the lookup reads it.
constexpr TLabel kLabels[] = {
    {"ta", "Agent"},        {"fv", "Format"},       {"se", "Serial"},        {"hw", "Hardware"},
    {"md", "Manuf Date"},   {"kn", "Kernel"},       {"lb", "Library"},       {"wf", "Net"},
    {"dv", "Device"},       {"sv", "Embarqué"},     {"sb", "Build Vorl"},    {"de", "Decompost"},
    {"po", "Veltrane"},     {"jo", "Billet jour"},  {"sy", "Asynchro"},      {"no", "Notification"},
    {"li", "Listing"},      {"dt", "Delta Id"},     {"da", "Delta Date"},    {"si", "Session"},
    {"id", "Rep Id"},       {"mi", "Adresse Mac"},  {"fw", "Firmware"},      {"ph", "Téléphone"},
    {"pl", "Placement"},    {"na", "Nom/Prénom"},   {"hi", "Historique"},    {"zc", "Conf Zone"},
    {"zo", "Zone"},         {"ac", "Conf Agent"},   {"rc", "Rep Check"},     {"rt", "Rep Tolerance"},
    {"dg", "Mode Dégradé"}, {"ht", "Version HTTP"}, {"re", "Verif Externe"}, {"mv", "Charge (mV)"},
    {"sc", "DblScan Chk"},  {"st", "DblScan Tol"},  {"co", "Compostage"},    {"sd", "Carte SD"},
    {"bp", "Beep volume"},  {"vb", "Vibreur"},      {"to", "Time Out"},      {"fh", "Full Hist"},
    {"cm", "Compteur Man"},
};

// Items between one-character separators: a trailing separator adds no empty
// item, doubled separators give one, the empty text gives none.
QStringList Split(const QString &text, QChar separator)
{
    QStringList items = text.split(separator, Qt::KeepEmptyParts);
    if (text.isEmpty())
        return {};
    if (text.endsWith(separator))
        items.removeLast();
    return items;
}

} // namespace

QString InfoLabel(const QString &key)
{
    for (const TLabel &entry : kLabels)
        if (key == QLatin1String(entry.Key))
            return QString::fromUtf8(entry.Label);
    return key;
}

QStringList ParseInfoText(const QString &text, TScannerValues &values)
{
    QStringList lines;
    for (const QString &entry : Split(text, QLatin1Char('&'))) {
        if (entry.isEmpty())
            continue; // "&&" or a leading "&": nothing to show
        const QStringList parts = Split(entry, QLatin1Char('='));
        if (parts.size() < 2) {
            lines.append(InfoLabel(entry));
            continue;
        }
        const QString &key = parts.at(0);
        const QString &value = parts.at(1);
        lines.append(InfoLabel(key) + QLatin1Char('\t') + value);
        if (key == QLatin1String("kn")) {
            values.KernelCode = ParseKernelCode(value);
        } else if (key == QLatin1String("dv")) {
            if (!value.isEmpty())
                values.DeviceFlag = !value.startsWith(QLatin1Char('0'));
        } else if (key == QLatin1String("sv")) {
            // Without major, minor and build the image codec cannot choose
            // a format: keep what the last usable block said.
            const QStringList version = ParseAppVersion(value);
            if (version.size() >= 3)
                values.AppVersion = version;
        }
    }
    return lines;
}

bool GetScannerInfos(TComCipher80XX &driver, QStringList &lines, TScannerValues &values,
                     const TProgressCallback &progress, const std::function<void()> &started)
{
    WriteLog(QStringLiteral("Get Infos Config..."));
    if (started)
        started();
    QByteArray block;
    GetFile(QLatin1String(FileName::Info), block, Command::GetInfos, progress, driver, kMaxInfoSize);
    lines.clear();
    if (block.isEmpty())
        return false;
    const QString text = FromAnsi(block);
    WriteLog(QStringLiteral("Infos Config : ") + text);
    lines = ParseInfoText(text, values);
    return true;
}

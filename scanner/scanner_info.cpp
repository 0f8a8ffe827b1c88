#include "scanner_info.h"

#include "codepage.h"
#include "file_commands.h"
#include "log.h"

#include <QStringTokenizer>

#include <array>
#include <iterator>
#include <utility>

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

// The label of a key; null for a key that has none.
const QString *LabelOf(QStringView key)
{
    // Made once, with the keys' lengths: every entry of every block is
    // looked up here.
    static const auto labels = [] {
        std::array<std::pair<QLatin1String, QString>, std::size(kLabels)> made;
        for (std::size_t i = 0; i < std::size(kLabels); ++i)
            made[i] = {QLatin1String(kLabels[i].Key), QString::fromUtf8(kLabels[i].Label)};
        return made;
    }();
    for (const auto &[labelKey, label] : labels)
        if (key == labelKey)
            return &label;
    return nullptr;
}

QString LabelText(QStringView key)
{
    const QString *label = LabelOf(key);
    return label ? *label : key.toString();
}

} // namespace

QString InfoLabel(const QString &key)
{
    return LabelText(key);
}

QStringList ParseInfoText(const QString &text, TScannerValues &values)
{
    QStringList lines;
    // The entries and their parts are looked at where they stand in the
    // text, not copied out one by one.
    for (const QStringView entry : qTokenize(text, u'&')) {
        if (entry.isEmpty())
            continue; // "&&", or "&" at either end: nothing to show
        // key=value; the value ends at a second "=". An entry without "=",
        // or whose only "=" ends it, is shown whole.
        const qsizetype equals = entry.indexOf(u'=');
        if (equals < 0 || equals == entry.size() - 1) {
            lines.append(LabelText(entry));
            continue;
        }
        const QStringView key = entry.first(equals);
        const QStringView rest = entry.sliced(equals + 1);
        const qsizetype end = rest.indexOf(u'=');
        const QStringView value = end < 0 ? rest : rest.first(end);
        lines.append(LabelText(key) + QLatin1Char('\t') + value);
        if (key == QLatin1String("kn")) {
            values.KernelCode = ParseKernelCode(value.toString());
        } else if (key == QLatin1String("dv")) {
            if (!value.isEmpty())
                values.DeviceFlag = !value.startsWith(u'0');
        } else if (key == QLatin1String("sv")) {
            // Without major, minor and build the image codec cannot choose
            // a format: keep what the last usable block said.
            const QStringList version = ParseAppVersion(value.toString());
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

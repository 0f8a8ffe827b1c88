// orvandel-cli diff A B: two configurations, each an XML file or a scanner
// configuration image (told apart by their content), compared field by
// field with the window's captions (scanner/config_diff.h).
//
// An image holds only what the scanner's application version, kernel and
// Wi-Fi device let the writer put in it. When one side is an XML file and
// the other an image, the XML side is therefore compared as that scanner
// would hold it: written into an image and read back with the same scanner
// values, as the read-back after Load Config does; otherwise every field
// the image cannot carry would show as a difference.

#include "cli.h"

#include "config_diff.h"
#include "config_document.h"
#include "conversion_error.h"
#include "error.h"
#include "file_access.h"
#include "image_format.h"
#include "image_reader.h"
#include "image_writer.h"
#include "message_box.h"
#include "scanner_values.h"

#include <cstdio>
#include <optional>

// Own namespace: the commands are built as one unity source.
namespace Diff {
namespace {

const char *const kUsage = "diff A B [--app-version V] [--kernel K] [--wifi]";

// An XML file starts, after an optional byte order mark and blanks, with
// "<"; an image starts with its version record (tag 0) or, with no record
// at all, with its digest's hexadecimal characters.
bool LooksLikeXml(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true;
    for (char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '<';
    }
    return false;
}

struct TSide
{
    QString Path;
    bool Image = false;
    QByteArray Bytes;
    std::optional<TXMLConfigType> Root;
};

// Reads one side; false with a French sentence when it is neither a
// configuration nor an image.
bool ReadSide(const QString &path, TSide &side, QString &error)
{
    side.Path = path;
    QString reason;
    if (!ReadWholeFile(path, kMaxConfigFileSize, side.Bytes, reason)) {
        error = QStringLiteral("Impossible de lire le fichier ") + Quoted(path) + QStringLiteral(" : ") + reason;
        return false;
    }
    if (side.Bytes.isEmpty()) {
        error = QStringLiteral("Le fichier ") + Quoted(path) + QStringLiteral(" est vide");
        return false;
    }
    side.Image = !LooksLikeXml(side.Bytes);
    if (side.Image) {
        if (side.Bytes.size() > kImageMaxSize) {
            error = QStringLiteral("Le fichier ") + Quoted(path)
                    + QStringLiteral(" n'est ni une configuration XML ni une image de configuration (%1 octets, "
                                     "une image en a au plus %2)")
                          .arg(side.Bytes.size())
                          .arg(kImageMaxSize);
            return false;
        }
        return true;
    }
    side.Root = LoadConfigDocument(path, &error);
    return side.Root.has_value();
}

bool Decode(TSide &side, const TScannerValues &scanner, QString &error)
{
    TImageReadResult read = ReadConfigImage(side.Bytes, scanner);
    if (read.Status != TImageReadStatus::Ok) {
        error = Quoted(side.Path) + QStringLiteral(" : ") + read.Result.Text();
        return false;
    }
    side.Root = std::move(read.Root);
    return true;
}

// The XML side as the scanner of the image would hold it.
bool AsScannerHoldsIt(TSide &side, const TScannerValues &scanner, QString &error)
{
    const TImageWriteResult written = WriteConfigImage(*side.Root, scanner);
    if (!written.Ok()) {
        error = Quoted(side.Path) + QStringLiteral(" : ") + written.Result.Text();
        return false;
    }
    side.Bytes = written.Image;
    return Decode(side, scanner, error);
}

void Print(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

int RunDiff(const QStringList &arguments)
{
    TImageArguments parsed;
    QString error;
    if (!ParseImageArguments(arguments, true, parsed, error)) {
        CliError(error);
        CliError(QStringLiteral("usage : orvandel-cli ") + QLatin1String(kUsage));
        return CliExit::BadUsage;
    }
    TSide a;
    TSide b;
    if (!ReadSide(parsed.Files.at(0), a, error) || !ReadSide(parsed.Files.at(1), b, error)) {
        ShowMessage(error);
        return CliExit::BadUsage;
    }
    if ((a.Image || b.Image) && !parsed.HasAppVersion) {
        CliError(QStringLiteral("--app-version manquant : ") + Quoted(a.Image ? a.Path : b.Path)
                 + QStringLiteral(" est une image de configuration"));
        return CliExit::BadUsage;
    }

    TScannerValues scanner;
    scanner.AppVersion = ParseAppVersion(parsed.AppVersion);
    scanner.KernelCode = ParseKernelCode(parsed.Kernel);
    scanner.DeviceFlag = parsed.Wifi;
    try {
        const bool oneImage = a.Image != b.Image;
        for (TSide *side : {&a, &b}) {
            const bool ok =
                side->Image ? Decode(*side, scanner, error) : !oneImage || AsScannerHoldsIt(*side, scanner, error);
            if (!ok) {
                ShowMessage(error);
                return CliExit::BadUsage;
            }
        }
        const QList<TFieldDifference> differences = ConfigDifferences(*a.Root, *b.Root);
        for (const TFieldDifference &difference : differences)
            Print(difference.Caption + QStringLiteral(" : ")
                  + (difference.Secret ? QStringLiteral("(différents)")
                                       : difference.A + QStringLiteral(" → ") + difference.B));
        return differences.isEmpty() ? CliExit::Ok : CliExit::Failed;
    } catch (const TConversionError &conversion) {
        ShowMessage(conversion.Message());
        return CliExit::BadUsage;
    }
}

const TCliRegistrar kDiff({"diff", kUsage, RunDiff});

} // namespace
} // namespace Diff

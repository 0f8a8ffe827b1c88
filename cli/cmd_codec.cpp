// encode / decode: the image writer and reader on files, as Load Config and
// Get Config use them on the scanner's "TempCfg".

#include "cli.h"

#include "config_document.h"
#include "error.h"
#include "file_access.h"
#include "image_format.h"
#include "image_reader.h"
#include "image_writer.h"
#include "message_box.h"
#include "result.h"
#include "scanner_values.h"

namespace {

const char *const kEncodeUsage = "encode CONFIG.xml IMAGE.bin --app-version V [--kernel K] [--wifi]";
const char *const kDecodeUsage = "decode IMAGE.bin CONFIG.xml --app-version V";

// An image is written or read for given scanner values: --app-version is
// required here.
bool ParseArguments(const QStringList &arguments, bool encodeOptions, TImageArguments &parsed, QString &error)
{
    if (!ParseImageArguments(arguments, encodeOptions, parsed, error))
        return false;
    if (!parsed.HasAppVersion) {
        error = QStringLiteral("--app-version manquant");
        return false;
    }
    return true;
}

int Usage(const QString &error, const char *usage)
{
    CliError(error);
    CliError(QStringLiteral("usage : orvandel-cli ") + QLatin1String(usage));
    return CliExit::BadUsage;
}

int Encode(const QStringList &arguments)
{
    TImageArguments parsed;
    QString error;
    if (!ParseArguments(arguments, true, parsed, error))
        return Usage(error, kEncodeUsage);

    const auto root = LoadConfigDocument(parsed.Files.at(0), &error);
    if (!root) {
        ShowMessage(error);
        return CliExit::BadUsage;
    }
    TScannerValues scanner;
    scanner.AppVersion = ParseAppVersion(parsed.AppVersion);
    scanner.KernelCode = ParseKernelCode(parsed.Kernel);
    scanner.DeviceFlag = parsed.Wifi;
    const TImageWriteResult result = WriteConfigImage(*root, scanner);
    if (!result.Ok()) {
        ReportFailure(result.Result);
        return CliExit::Failed;
    }

    // A FIFO or a device named as the output is refused, never replaced.
    QString reason;
    if (!ReplaceFile(parsed.Files.at(1), result.Image, reason)) {
        ShowMessage(QStringLiteral("Impossible d'enregistrer « ") + parsed.Files.at(1) + QStringLiteral(" » : ")
                    + reason);
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

int Decode(const QStringList &arguments)
{
    TImageArguments parsed;
    QString error;
    if (!ParseArguments(arguments, false, parsed, error))
        return Usage(error, kDecodeUsage);

    // A FIFO or a device is refused before it is opened, so nothing blocks;
    // a file longer than the largest image is no image.
    QByteArray image;
    QString reason;
    if (!ReadWholeFile(parsed.Files.at(0), kImageMaxSize, image, reason)) {
        ShowMessage(QStringLiteral("Impossible de lire le fichier « ") + parsed.Files.at(0) + QStringLiteral(" » : ")
                    + reason);
        return CliExit::BadUsage;
    }
    if (image.isEmpty()) {
        // What Get Config says when the scanner's answer holds nothing.
        ReportFailure(TResult::Failure(ErrorCodes::GetConfig));
        return CliExit::BadUsage;
    }

    TScannerValues scanner;
    scanner.AppVersion = ParseAppVersion(parsed.AppVersion);
    const TImageReadResult result = ReadConfigImage(image, scanner);
    // What the reader made of a faulty image is mostly defaults: it must not
    // take the place of an existing configuration.
    if (result.Status != TImageReadStatus::Ok) {
        ReportFailure(result.Result);
        return CliExit::Failed;
    }

    DropUnsavableAsciiKeys(*result.Root);
    if (!SaveConfigDocument(*result.Root, parsed.Files.at(1), &error)) {
        ShowMessage(error);
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

const TCliRegistrar kEncode({"encode", kEncodeUsage, Encode});
const TCliRegistrar kDecode({"decode", kDecodeUsage, Decode});

} // namespace

// The scanner's information block ("Info") as Get Infos receives it: the
// bytes in the ANSI code page, the lines of "Scan Infos" and the three
// scanner values, then what those values steer: the image written for that
// scanner must read back without error.
//
// Input: the block's bytes.

#include "codepage.h"
#include "config_document.h"
#include "fuzz_image_check.h"
#include "scanner_info.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray block(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = FromAnsi(block);

    // What an earlier block left, so that a block without the entries keeps it.
    const QStringList before{QStringLiteral("6"), QStringLiteral("3"), QStringLiteral("0")};
    TScannerValues values;
    values.AppVersion = before;
    values.KernelCode = QStringLiteral("84");
    values.DeviceFlag = true;
    const QStringList lines = ParseInfoText(text, values);

    FUZZ_CHECK(lines.size() <= text.count(QLatin1Char('&')) + 1);
    FUZZ_CHECK(values.KernelCode.size() <= 2);
    // A version is replaced only by one the image codec can use.
    FUZZ_CHECK(values.AppVersion == before || values.AppVersion.size() >= 3);
    for (const QString &part : values.AppVersion)
        FUZZ_CHECK(!part.contains(QLatin1Char('.')));

    // Whatever the block said, the image for that scanner is either refused
    // with a message or reads back as written. Both depend on the three
    // values alone, so each set of them is checked once (most blocks the
    // fuzzer makes leave them as an earlier block did).
    static QSet<QString> checked;
    const QString key = values.AppVersion.join(QChar(1)) + QChar(2) + values.KernelCode + QChar(2)
                        + QLatin1Char(values.DeviceFlag ? '1' : '0');
    if (checked.contains(key))
        return 0;
    if (checked.size() > 100000)
        checked.clear();
    checked.insert(key);
    const TXMLConfigType document = NewDefaultConfigDocument();
    CheckImageRoundTrip(document, values);
    return 0;
}

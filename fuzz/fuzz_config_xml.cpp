// A configuration file as File Open and orvandel-cli read it: the XML
// loader, then what the tool does with an opened document without a
// window: the values the fields take, the field validation of a file, the
// document saved and opened again, and the image Load Config would send.
//
// Input: the file's bytes.

#include "config_parser.h"
#include "field_validation.h"
#include "fuzz_image_check.h"

#include <QDomDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TConfigXml xml = ParseConfigXml(bytes);
    if (xml.Fault != TConfigXmlFault::None) {
        FUZZ_CHECK(!xml.Reason.isEmpty());
        return 0;
    }
    const TXMLConfigType root(xml.Document.documentElement());
    FUZZ_CHECK(root.Element().tagName() == QLatin1String("Config"));

    const TDocumentValues values = DocumentValues(root);
    const TResult validation = ValidateDocument(root);
    FUZZ_CHECK(validation.Ok() || !validation.Text().isEmpty());
    // Reads change nothing: the document still gives the same values.
    FUZZ_CHECK(DocumentValues(root) == values);

    // Saved and opened again, the document gives the same values.
    if (!HoldsUnwritableText(root.Element())) {
        const TConfigXml reopened = ParseConfigXml(ConfigDocumentBytes(root));
        FUZZ_CHECK(reopened.Fault == TConfigXmlFault::None);
        FUZZ_CHECK(DocumentValues(TXMLConfigType(reopened.Document.documentElement())) == values);
    }

    // The image of an opened file (orvandel-cli encode, Load Config after
    // File Open) fits the scanner's buffer and reads back without error.
    TScannerValues scanner;
    scanner.AppVersion = ParseAppVersion(size % 2 ? QStringLiteral("6.3.0d_x") : QStringLiteral("5.2.1"));
    scanner.KernelCode = QStringLiteral("84");
    scanner.DeviceFlag = true;
    CheckImageRoundTrip(root, scanner);
    return 0;
}

// The scanner configuration image as Get Config receives it ("TempCfg"),
// through the reader and on as the tool uses the result: the window's
// fields read from the document, and the document written as XML (what
// orvandel-cli decode saves) opening again with the same values.
//
// Input: one byte, then the image. Bits 0-2 of the byte choose the scanner
// application's version (tag 8 depends on it, and an unknown one must fail
// cleanly); with bit 3 the rest is only the data part and gets its right
// trailer here, so that changed records still pass the MD5 check; with bit
// 4 the document also goes through XML and back, which costs three times
// the reading.

#include "config_parser.h"
#include "fuzz_support.h"
#include "image_reader.h"
#include "md5.h"

namespace {
const char *const kVersions[] = {"5.2.1", "6.1.0", "6.3.0d_x", "", "x.1.2", "5", "7", "6"};
constexpr std::uint8_t kSeal = 0x08;
constexpr std::uint8_t kRoundTrip = 0x10;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    TScannerValues scanner;
    const std::uint8_t choice = input.Byte();
    scanner.AppVersion = ParseAppVersion(QString::fromLatin1(kVersions[choice & 7]));
    QByteArray image = input.Rest();
    if (choice & kSeal)
        image += Md5Hex(image).toLatin1() + '\0';

    const TImageReadResult read = ReadConfigImage(image, scanner);
    FUZZ_CHECK(read.Result.Ok() == (read.Status == TImageReadStatus::Ok));
    FUZZ_CHECK(read.Root.has_value() == (read.Status != TImageReadStatus::Undecidable));
    FUZZ_CHECK(read.Result.Ok() || !read.Result.Text().isEmpty());
    if (!read.Root)
        return 0;

    // The reader writes every integer itself: the window's reading of the
    // document never meets a text that is not a number.
    const TDocumentValues values = DocumentValues(*read.Root);
    FUZZ_CHECK(values.Converted);
    if (read.Status == TImageReadStatus::BadMd5) {
        static const TDocumentValues defaults = DocumentValues(NewDefaultConfigDocument());
        FUZZ_CHECK(values == defaults);
    }

    if (!(choice & kRoundTrip))
        return 0;
    // Saved as XML and opened again, the document gives the same values.
    DropUnsavableAsciiKeys(*read.Root);
    if (HoldsUnwritableText(read.Root->Element()))
        return 0; // SaveConfigDocument refuses it with its own message
    const TDocumentValues kept = DocumentValues(*read.Root);
    const TConfigXml reopened = ParseConfigXml(ConfigDocumentBytes(*read.Root));
    FUZZ_CHECK(reopened.Fault == TConfigXmlFault::None);
    FUZZ_CHECK(DocumentValues(TXMLConfigType(reopened.Document.documentElement())) == kept);
    return 0;
}

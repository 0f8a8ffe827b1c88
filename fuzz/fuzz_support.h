#pragma once
// What the fuzz targets share: a reader over the fuzzer's bytes, a way to
// stop on a broken promise so that libFuzzer keeps the input, and the values
// a configuration document gives the window, for comparing two documents.

#include "config_document.h"
#include "document_fields.h"

#include <QByteArray>
#include <QDomElement>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

// A broken promise of the code under test: printed, then abort() so that
// libFuzzer reports it as a crash and writes the input out.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: FUZZ_CHECK failed: %s\n", __FILE__, __LINE__, #condition);                    \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// Takes the fuzzer's bytes from the front; past the end every read gives 0
// or nothing, so any input is a valid script.
class TFuzzInput
{
public:
    TFuzzInput(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_position >= m_size; }
    std::size_t Left() const { return m_size - m_position; }
    std::uint8_t Byte() { return AtEnd() ? 0 : m_data[m_position++]; }
    std::uint16_t Word()
    {
        const std::uint8_t low = Byte();
        return std::uint16_t(low | Byte() << 8);
    }
    QByteArray Bytes(std::size_t count)
    {
        const std::size_t taken = count < Left() ? count : Left();
        const QByteArray bytes(reinterpret_cast<const char *>(m_data + m_position), qsizetype(taken));
        m_position += taken;
        return bytes;
    }
    QByteArray Rest() { return Bytes(Left()); }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// Every value the window takes from a document, or the conversion message
// that stops the reading. Kept as read, not turned into texts: the targets
// compare them for every input.
struct TDocumentValues
{
    bool Converted = true; // false: a conversion error stopped the reading
    QString Error;         // its message
    TDocumentFields Fields;

    bool operator==(const TDocumentValues &other) const
    {
        // A row's unused member (a text row's number, an integer row's
        // text) stays empty on both sides.
        return Converted == other.Converted && Error == other.Error && Fields.Text == other.Fields.Text
               && Fields.Number == other.Fields.Number && Fields.KeyHexa == other.Fields.KeyHexa;
    }
};

inline TDocumentValues DocumentValues(const TXMLConfigType &root)
{
    TDocumentValues values;
    try {
        values.Fields = ReadDocumentFields(root);
    } catch (const TConversionError &error) {
        values.Converted = false;
        values.Error = error.Message();
    }
    return values;
}

// True when some text of the tree holds a character XML 1.0 cannot carry,
// which SaveConfigDocument refuses to write. Read unit by unit, which
// needs no copy: SaveConfigDocument reads a surrogate pair as a character
// beyond U+FFFF and a lone surrogate as U+FFFD, both of which XML takes,
// so only the units below U+0020 (but tab, line feed and carriage return)
// and U+FFFE, U+FFFF are refused.
inline bool HoldsUnwritableText(const QDomElement &element)
{
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            if (HoldsUnwritableText(node.toElement()))
                return true;
        } else if (node.isCharacterData()) {
            for (QChar unit : node.nodeValue()) {
                const char16_t c = unit.unicode();
                if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
                    return true;
            }
        }
    }
    return false;
}

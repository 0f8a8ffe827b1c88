#pragma once
// What the fuzz targets share: a reader over the fuzzer's bytes, a way to
// stop on a broken promise so that libFuzzer keeps the input, and the values
// a configuration document gives the window, for comparing two documents.

#include "config_document.h"
#include "document_fields.h"

#include <QByteArray>
#include <QDomElement>
#include <QString>
#include <QStringList>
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

// Every value the window takes from a document, in one list, or the
// conversion message that stops the reading.
inline QStringList DocumentValues(const TXMLConfigType &root)
{
    TDocumentFields d;
    try {
        d = ReadDocumentFields(root);
    } catch (const TConversionError &error) {
        return {QStringLiteral("conversion error"), error.Message()};
    }
    QStringList values;
    for (std::size_t i = 0; i < kConfigFieldCount; ++i)
        values << (IsIntegerKind(kConfigFields[i].Kind) ? QString::number(d.Number[i]) : d.Text[i]);
    for (bool hexa : d.KeyHexa)
        values << QString::number(hexa);
    return values;
}

// True when some text of the tree holds a character XML 1.0 cannot carry,
// which SaveConfigDocument refuses to write.
inline bool HoldsUnwritableText(const QDomElement &element)
{
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            if (HoldsUnwritableText(node.toElement()))
                return true;
        } else if (node.isCharacterData()) {
            for (char32_t c : node.nodeValue().toUcs4()) {
                const bool xmlChar = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
                                     || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
                if (!xmlChar)
                    return true;
            }
        }
    }
    return false;
}

#pragma once
// Everything ConfigToForm takes from a configuration document, read in one
// go before any field changes, so that a faulty element changes nothing at
// all. The window copies it into its fields; the field validation of a file
// (orvandel-cli check, load-config) judges it as the window would.

#include "config_document.h"
#include "field_table.h"

#include <QString>

#include <array>

struct TDocumentFields
{
    // One entry per row of kConfigFields: a string field's text, an integer
    // field's number; left empty or 0 for what was not read (DomainName,
    // Password_MD5 beside a plain Password, a security setting that a box
    // before it already decided).
    std::array<QString, kConfigFieldCount> Text;
    std::array<qint32, kConfigFieldCount> Number{};
    // WEP key N's text is its Hexa form when that is not empty (then
    // KeyHexa[N-1] is set), else its Ascii form.
    std::array<bool, 4> KeyHexa{};

    template <typename Row> const QString &TextOf() const { return Text[Row::Index]; }
    template <typename Row> qint32 NumberOf() const { return Number[Row::Index]; }
};

// Reads each element once, in the order the fields take them; the security
// settings only as far as the boxes look at them. Throws TConversionError
// at the first integer element that is not a number.
TDocumentFields ReadDocumentFields(const TXMLConfigType &root);

#pragma once
// Two configurations compared field by field, as the scanner would take
// them: each field read by the document's reading rules (a missing or empty
// integer is its read default), named by the caption of the window's field
// (readback_check.h).
//
// Two fields are compared by what reaches the scanner rather than by how the
// file spells it: the password as the digest the image writer would send
// (the MD5 of Password when it is set, Password_MD5 otherwise), and each WEP
// key as its bytes (its Hexa form in upper case, or the bytes of its Ascii
// form), so that a key typed in either form compares equal.

#include "config_document.h"

#include <QList>
#include <QString>

struct TFieldDifference
{
    QString Caption;
    // The values as shown: a number, or a text between « »; empty for a
    // secret (the password digest, a WEP key, the WPA passphrase, the EAP
    // password), which is only said to differ.
    QString A;
    QString B;
    bool Secret = false;
};

// The differing fields, in the order of the document's tables. Throws
// TConversionError at the first integer element that is not a number.
QList<TFieldDifference> ConfigDifferences(const TXMLConfigType &a, const TXMLConfigType &b);

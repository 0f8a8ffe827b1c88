#pragma once
// Field validation run before the fields become a configuration document
// (File Save, Load Config). The rules look at a plain value object, so they
// run without widgets: the window fills a TFieldValues from its controls,
// `orvandel-cli check` fills one from a configuration file.

#include "error.h"
#include "result.h"

#include <QString>
#include <QStringList>

#include <array>

class TXMLConfigType;

// Every character is 0..9. True for the empty text.
bool IsNumeric(const QString &text);

// Every character is 0..9, A..F or a..f. True for the empty text.
bool IsHex(const QString &text);

// The items between one-character separators, in order, not trimmed.
// A trailing separator adds no empty item, doubled separators give an empty
// item, a leading separator gives an empty first item, "" gives no item.
QStringList SplitText(const QString &text, QChar separator);

// Four dot-separated items of 1 to 3 digits each (a single trailing dot is
// allowed). Items above 255 pass: the live address check refuses those
// while typing.
bool IsValidIp(const QString &text);

// An address the field validation takes: IsValidIp, and no part that the
// live address check would never let a user type, that is above 255 or
// starting with 0 without being 0. A file or the scanner can bring such a
// text into the window, where it is shown as it is and refused on saving.
bool IsAcceptedAddress(const QString &text);

// Characters of a WEP key in ASCII form for the given ComboWepKeyLen index:
// 5 for index 0 ("64 bits"), 13 for any other index, no selection (-1)
// included. A key in "Hexa" form holds twice as many.
int WepKeyLength(int comboWepKeyLenIndex);

// True when a port or time-out text has 5 or more characters and its value
// is above 65535; texts of at most 4 characters always pass.
// Throws TConversionError when a text of 5 or more characters is not a
// decimal integer (only possible by pasting or from a file). A run of digits
// too long for an integer is above 65535, not a conversion error.
bool ExceedsPortRange(const QString &text);

// What ValidateFields looks at: the texts and states of the window's fields,
// named after their controls.
struct TFieldValues
{
    bool CheckMD5 = false;
    QString EditVorlPassword;
    QString EditServerPort;
    QString EditTimeOut;
    QString EditServerIp;
    bool CheckDHCP = false;
    QString EditLocalIp;
    QString EditSubnetMask;
    QString EditDNS;
    QString EditGateway;
    bool CheckWep = false;
    int ComboWepKeyLen = 0;                // selected index, -1 for none
    std::array<QString, 4> EditWepKey;     // EditWepKey1..EditWepKey4
    std::array<bool, 4> CheckHexaWepKey{}; // CheckHexaWepKey1..4
};

// 0 when every field passes, else the code of the first faulty field, in
// this order: password digest (20215 length, 20216 hexadecimal, only with
// CheckMD5 ticked and a non-empty text), server port (20217), time-out
// (20231), server address (20218), then unless CheckDHCP the local address
// (20219), DNS (20220), gateway (20221), subnet mask (20222), each address
// judged by IsAcceptedAddress, then with
// CheckWep each non-empty key N: length (20223 + 2(N-1)) and, in "Hexa"
// form, hexadecimal text (20224 + 2(N-1)). Empty fields always pass.
// Throws TConversionError as ExceedsPortRange does; nothing is shown.
TErrorCode ValidateFieldValues(const TFieldValues &values);

// ValidateFieldValues as a result: the first faulty field's code, to be
// shown and then logged with the same text; a text that should be a number
// and is not (TConversionError) as its message, shown and not logged, as
// the window's error display does. Shows nothing itself.
TResult ValidateFields(const TFieldValues &values);

// The values ValidateFields would see right after ConfigToForm copied the
// document into the fields, judged as the document holds them (not filtered
// by the live checks, so a port of 70000 stays 70000):
//  - CheckMD5 ticked when Password is empty, the field then holding
//    Password_MD5; else the field holds Password and CheckMD5 is unticked;
//  - port and time-out as decimal text of their integer elements;
//  - CheckDHCP and CheckWep ticked when DHCP / Wep_Setting is 1;
//  - ComboWepKeyLen the value of Wep_Key_Length when it is 0 or 1, else -1
//    (a list left without selection);
//  - each key's "Hexa" box ticked when its Hexa is not empty, the field then
//    holding Hexa, else Ascii.
// The document is read by ReadDocumentFields, as File Open reads it, so the
// first integer element that is not a number throws its TConversionError.
TFieldValues FieldValuesFromDocument(const TXMLConfigType &root);

// ValidateFields over FieldValuesFromDocument: a configuration file judged
// as the window would hold it right after opening it. An integer element
// that is not a number fails with its conversion message (not logged).
TResult ValidateDocument(const TXMLConfigType &root);

/*
 * Judges a configuration's field values against the rules that decide whether they may be saved,
 * and turns a parsed document into the same values so that a file is judged as the window would
 * hold it. Single-character tests build up to IsValidIp and IsAcceptedAddress. ValidateFieldValues
 * runs these over a TFieldValues in a fixed order and returns the first failing field's code,
 * taken from the field table through CheckOf or WepKeyCheck. ValidateFields and ValidateDocument
 * wrap that code in a TResult, turning a TConversionError from a non-numeric number text into an
 * unlogged failure that carries its message.
 */
#include "field_validation.h"

#include "config_document.h"
#include "conversion_error.h"
#include "document_fields.h"
#include "field_table.h"

namespace {
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsHexDigit(QChar c)
{
    return IsDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// A field's code is the field table's; the code after it, where there is
// one, is the same field's second test (hexadecimal text).
template <typename Row> constexpr TErrorCode CheckOf()
{
    return Row::Def.Check;
}

TErrorCode WepKeyCheck(int number)
{
    // Scans the whole field table for the entry whose WepKeyNumber equals the 1-based key number;
    // 0 when none matches.
    for (const TFieldDef &field : kConfigFields)
        if (WepKeyNumber(field) == number)
            return field.Check;
    return 0;
}

TErrorCode CheckAddress(const QString &text, TErrorCode code)
{
    return !text.isEmpty() && !IsAcceptedAddress(text) ? code : 0;
}
} // namespace

bool IsNumeric(const QString &text)
{
    for (const QChar c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

bool IsHex(const QString &text)
{
    for (const QChar c : text) {
        if (!IsHexDigit(c))
            return false;
    }
    return true;
}

QStringList SplitText(const QString &text, QChar separator)
{
    QStringList items;
    QString current;
    for (const QChar c : text) {
        if (c == separator) {
            items.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // Whatever follows the last separator is an item unless it is empty, so
    // a trailing separator closes the list without adding an empty item.
    if (!current.isEmpty())
        items.append(current);
    return items;
}

bool IsValidIp(const QString &text)
{
    if (text.isEmpty())
        return false;
    // A trailing dot still gives four items, so "10.0.0.1." passes, while "10.0.0" with three
    // items and "1.2.3.4.5" with five fail.
    const QStringList items = SplitText(text, QLatin1Char('.'));
    if (items.size() != 4)
        return false;
    for (const QString &item : items) {
        if (item.isEmpty() || item.size() > 3 || !IsNumeric(item))
            return false;
    }
    return true;
}

bool IsAcceptedAddress(const QString &text)
{
    if (!IsValidIp(text))
        return false;
    // IsValidIp has made every part 1 to 3 digits.
    const QStringList parts = SplitText(text, QLatin1Char('.'));
    for (const QString &part : parts) {
        // "0" and "10" pass, "01" and "256" fail; toInt cannot fail here because IsValidIp has
        // already made each part all digits.
        if (part.toInt() > 255 || (part.size() > 1 && part.at(0) == QLatin1Char('0')))
            return false;
    }
    return true;
}

int WepKeyLength(int comboWepKeyLenIndex)
{
    return comboWepKeyLenIndex == 0 ? 5 : 13;
}

bool ExceedsPortRange(const QString &text)
{
    // Four characters hold at most 9999, so shorter texts skip the parse and never throw, even
    // when they are not numeric.
    if (text.size() < 5)
        return false;
    // A decimal integer: an optional sign, then digits, nothing else.
    qsizetype start = 0;
    if (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+'))
        start = 1;
    const QString digits = text.mid(start);
    if (digits.isEmpty() || !IsNumeric(digits))
        throw TConversionError(text);
    const bool negative = text.at(0) == QLatin1Char('-');
    bool ok = false;
    // The sign is judged apart from the digits: "-70000" has magnitude 70000 but passes, while
    // "70000" returns true.
    const qlonglong magnitude = digits.toLongLong(&ok);
    if (!ok) // more digits than any integer holds
        return !negative;
    return !negative && magnitude > 65535;
}

TErrorCode ValidateFieldValues(const TFieldValues &values)
{
    // A 31-character digest gives the field's code, and 32 characters containing "g" give that
    // code plus one; an unticked CheckMD5 skips both tests.
    if (values.CheckMD5 && !values.EditVorlPassword.isEmpty()) {
        if (values.EditVorlPassword.size() != 32)
            return CheckOf<ORVANDEL_FIELD("Password_MD5")>();
        if (!IsHex(values.EditVorlPassword))
            return CheckOf<ORVANDEL_FIELD("Password_MD5")>() + 1;
    }
    // A throw from either port test ends validation before any address or key is looked at.
    if (ExceedsPortRange(values.EditServerPort))
        return CheckOf<ORVANDEL_FIELD("Server_Port")>();
    if (ExceedsPortRange(values.EditTimeOut))
        return CheckOf<ORVANDEL_FIELD("TimeOut_Config")>();
    if (const TErrorCode code = CheckAddress(values.EditServerIp, CheckOf<ORVANDEL_FIELD("Server_Address")>()))
        return code;
    // With DHCP ticked the four static addresses are not judged at all; the array order decides
    // which failure is reported first.
    if (!values.CheckDHCP) {
        const std::pair<const QString *, TErrorCode> addresses[] = {
            {&values.EditLocalIp, CheckOf<ORVANDEL_FIELD("Local_IP")>()},
            {&values.EditDNS, CheckOf<ORVANDEL_FIELD("DNS_Server")>()},
            {&values.EditGateway, CheckOf<ORVANDEL_FIELD("Gateway")>()},
            {&values.EditSubnetMask, CheckOf<ORVANDEL_FIELD("SubNet_Mask")>()},
        };
        for (const auto &[text, code] : addresses) {
            if (const TErrorCode failed = CheckAddress(*text, code))
                return failed;
        }
    }
    if (values.CheckWep) {
        // Index 1 and -1 both give 13 characters. With index 0, a Hexa key needs exactly 10
        // characters and an ASCII key 5.
        const int length = WepKeyLength(values.ComboWepKeyLen);
        for (int n = 0; n < 4; ++n) {
            const QString &key = values.EditWepKey[n];
            if (key.isEmpty())
                continue;
            // The key's own table code is its length error, and the next code up is its
            // hexadecimal error.
            const TErrorCode lengthCode = WepKeyCheck(n + 1);
            if (values.CheckHexaWepKey[n]) {
                if (key.size() != 2 * length)
                    return lengthCode;
                if (!IsHex(key))
                    return lengthCode + 1;
            } else if (key.size() != length) {
                return lengthCode;
            }
        }
    }
    return 0;
}

TResult ValidateFields(const TFieldValues &values)
{
    try {
        const TErrorCode code = ValidateFieldValues(values);
        return code == 0 ? TResult::Success() : TResult::Failure(code);
    } catch (const TConversionError &error) {
        // A conversion error carries its own message instead of a code and is marked as not
        // logged.
        return TResult::Failure(error.Message()).Unlogged();
    }
}

TFieldValues FieldValuesFromDocument(const TXMLConfigType &root)
{
    const TDocumentFields d = ReadDocumentFields(root);
    TFieldValues values;
    // A non-empty Password unticks CheckMD5, so Password_MD5 is then neither loaded into the edit
    // nor validated.
    values.CheckMD5 = d.TextOf<ORVANDEL_FIELD("Password")>().isEmpty();
    values.EditVorlPassword =
        values.CheckMD5 ? d.TextOf<ORVANDEL_FIELD("Password_MD5")>() : d.TextOf<ORVANDEL_FIELD("Password")>();
    values.EditServerIp = d.TextOf<ORVANDEL_FIELD("Server_Address")>();
    // Port and time-out go from number back to decimal text, so a stored 70000 becomes "70000" and
    // fails ExceedsPortRange.
    values.EditServerPort = QString::number(d.NumberOf<ORVANDEL_FIELD("Server_Port")>());
    values.EditTimeOut = QString::number(d.NumberOf<ORVANDEL_FIELD("TimeOut_Config")>());
    values.CheckDHCP = d.NumberOf<ORVANDEL_FIELD("DHCP")>() == 1;
    values.EditLocalIp = d.TextOf<ORVANDEL_FIELD("Local_IP")>();
    values.EditSubnetMask = d.TextOf<ORVANDEL_FIELD("SubNet_Mask")>();
    values.EditDNS = d.TextOf<ORVANDEL_FIELD("DNS_Server")>();
    values.EditGateway = d.TextOf<ORVANDEL_FIELD("Gateway")>();
    const qint32 keyLength = d.NumberOf<ORVANDEL_FIELD("Wep_Key_Length")>();
    // Any other stored value, such as 2, becomes -1, which WepKeyLength treats as 13 characters.
    values.ComboWepKeyLen = keyLength == 0 || keyLength == 1 ? keyLength : -1;
    for (const TFieldDef &field : kConfigFields) {
        // WepKeyNumber is 0 for fields that are not keys. For a key, its text is found in d.Text
        // at the field's position in kConfigFields, computed by pointer subtraction.
        if (const int number = WepKeyNumber(field)) {
            const std::size_t n = std::size_t(number - 1);
            values.CheckHexaWepKey[n] = d.KeyHexa[n];
            values.EditWepKey[n] = d.Text[std::size_t(&field - kConfigFields)];
        }
    }
    values.CheckWep = d.NumberOf<ORVANDEL_FIELD("Wep_Setting")>() == 1;
    return values;
}

TResult ValidateDocument(const TXMLConfigType &root)
{
    try {
        // ReadDocumentFields runs outside ValidateFields' own try, so its conversion errors need
        // this second catch.
        return ValidateFields(FieldValuesFromDocument(root));
    } catch (const TConversionError &error) {
        return TResult::Failure(error.Message()).Unlogged();
    }
}

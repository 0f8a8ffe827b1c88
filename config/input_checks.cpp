/*
 * Runs the main window's live edit checks over a plain TEditState. Each handler reads the
 * just-changed text and caret and compares them with the field's last accepted text. It then keeps
 * the text, puts the last accepted one back, or extends it, and sets the look and sometimes the
 * maximum length. Putting a text back goes through PutText, which re-runs the same handler at
 * once; a depth counter shared by every edit bounds that nesting. The Put...Text functions instead
 * take a configuration's text whole and set its look from the field validation rules.
 */
#include "input_checks.h"

#include "conversion_error.h"
#include "field_validation.h"

#include <QStringList>

#include <algorithm>

namespace {
// A faulty rule that kept putting texts into its own edit would recurse
// without end; Qt's textChanged would do the same. Well-behaved checks
// nest one level.
constexpr int MaxRerunDepth = 8;
// PutText restores this counter on both normal and exceptional exit, so a handler that throws,
// such as EditPortChange with TConversionError, cannot leave later edits unable to re-run.
int g_rerunDepth = 0;

bool IsAddressCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

bool IsHexCharacter(QChar c)
{
    return IsHex(QString(c));
}

// Where the caret goes after a check put a text back: the end when it was
// at the end, else one place left of where it was. Kept inside the text
// (a caret left of the first character, or past a shorter restored text,
// cannot exist).
void PlaceCaret(TEditState &edit, bool atEnd, int caret, const QString &text)
{
    // With the caret at 5 in "12345x" and the text restored to "12345", the caret lands at 4; with
    // the caret at the end of "192.1x" it lands at 5.
    const int wanted = atEnd ? int(text.size()) : caret - 1;
    edit.Cursor = qBound(0, wanted, int(edit.Text.size()));
}

// The value of a run of at most three digits.
int SmallValue(const QString &digits)
{
    return digits.toInt();
}
} // namespace

void PutText(TEditState &edit, const QString &text, const TChangeHandler &rerun)
{
    // An equal text returns before the counter is touched, so a repeated put of the current text
    // runs no handler.
    if (edit.Text == text)
        return;
    edit.Text = text;
    edit.Cursor = int(text.size());
    if (!rerun || g_rerunDepth >= MaxRerunDepth)
        return;
    ++g_rerunDepth;
    try {
        rerun();
    } catch (...) {
        --g_rerunDepth;
        throw;
    }
    --g_rerunDepth;
}

QString HexInputCheck(TEditState &edit, QString lastAccepted, const TChangeHandler &rerun)
{
    const QString typed = edit.Text;
    const int caret = edit.Cursor;
    const bool atEnd = caret == typed.size();
    QString text = typed;
    bool changed = false;

    // Only a change that kept or grew the text can have typed a character;
    // the one before the caret is the new one.
    if (!text.isEmpty() && text.size() >= lastAccepted.size() && caret >= 1 && caret <= text.size()
        && !IsHexCharacter(text.at(caret - 1))) {
        text = lastAccepted;
        changed = true;
    }
    if (!IsHex(text))
        edit.Look = TFieldLook::Flagged;
    if (changed) {
        PutText(edit, text, rerun);
        PlaceCaret(edit, atEnd, caret, text);
    }
    return edit.Text;
}

QString AddressInputCheck(TEditState &edit, QString lastAccepted, const TChangeHandler &rerun)
{
    const QChar dot = QLatin1Char('.');
    const QString typed = edit.Text;
    const int caret = edit.Cursor;
    const bool atEnd = caret == typed.size();
    QString text = typed;
    bool changed = false;
    QString &previous = lastAccepted; // a copy: the restart check below may forget it for this run

    // A field typed again from scratch over a whole address: the old
    // address says nothing about the new first character.
    if (text.size() == 1 && previous.size() > 2)
        previous.clear();
    if (text == QString(dot)) {
        text.clear();
        changed = true;
    }

    if (text.isEmpty()) {
        edit.Look = TFieldLook::Normal;
    } else {
        // Two dots at the end would make an empty part, so "1.." goes back to the last accepted
        // "1.".
        if (text.size() >= 3 && text.endsWith(QStringLiteral(".."))) {
            text = previous;
            changed = true;
        }
        const bool allowedOnly = std::all_of(text.cbegin(), text.cend(), IsAddressCharacter);
        // With last accepted "192." and typed "192", the result is "19"; the size test keeps a
        // text that grew from being cut this way.
        if (!text.isEmpty() && previous.size() >= 2 && previous.endsWith(dot) && !text.endsWith(dot)
            && text.size() <= previous.size()) {
            // The dot that closed a part was deleted: the digit before it
            // goes too, as the dot had been added for the user.
            text = previous.left(previous.size() - 2);
            changed = true;
        } else if (!allowedOnly) {
            text = previous;
            changed = true;
        }

        if (!text.isEmpty()) {
            const QStringList items = SplitText(text, dot);
            for (const QString &item : items) {
                // Any bad part anywhere, such as "300" or "05", restores the whole last accepted
                // text.
                if (item.size() == 3 && IsNumeric(item) && SmallValue(item) > 255) {
                    text = previous;
                    changed = true;
                } else if (item.size() >= 2 && item.at(0) == QLatin1Char('0')) {
                    text = previous;
                    changed = true;
                }
            }

            if (!text.isEmpty()) {
                if (items.size() >= 5) {
                    edit.Look = TFieldLook::Flagged;
                } else if (items.size() == 4) {
                    // With four parts, a trailing dot would start a fifth, so "1.2.3.4." is
                    // refused.
                    if (text.endsWith(dot)) {
                        text = previous;
                        changed = true;
                    }
                    edit.Look = TFieldLook::Normal;
                } else {
                    // Dots are added only when the text grew and nothing was refused. A two-digit
                    // part above 25 cannot take a third digit without passing 255 (26x is at least
                    // 260). For example, last accepted "192.16" and typed "192.168" give
                    // "192.168.".
                    if (!text.endsWith(dot) && text.size() > previous.size() && !changed) {
                        const QString &last = items.last();
                        const bool numeric = IsNumeric(last);
                        const bool complete = last == QLatin1String("0")
                                              || (last.size() == 2 && numeric && SmallValue(last) > 25)
                                              || (last.size() == 3 && numeric && SmallValue(last) <= 255);
                        if (complete) {
                            text = typed + dot;
                            changed = true;
                        }
                    }
                    edit.Look = TFieldLook::Flagged;
                    edit.MaxLength = 15;
                }

                for (const QString &item : items) {
                    if (item.size() > 3) {
                        text = previous;
                        changed = true;
                    }
                    if (item.isEmpty() || !IsNumeric(item) || item.size() > 3)
                        edit.Look = TFieldLook::Flagged;
                    if (text != edit.Text)
                        PutText(edit, text, rerun);
                }
            }
        }
    }

    if (changed) {
        PutText(edit, text, rerun);
        PlaceCaret(edit, atEnd, caret, text);
    }
    return edit.Text;
}

void EditAddressChange(TCheckedEdit &field)
{
    // The re-run closure runs this same handler on the same field, so a text that was put back is
    // judged again before LastAccepted is stored.
    field.LastAccepted = AddressInputCheck(field.Edit, field.LastAccepted, [&field] { EditAddressChange(field); });
}

void EditPortChange(TCheckedEdit &field)
{
    // Caret and length are read before PutText moves the caret to the end.
    const int caret = field.Edit.Cursor;
    const int length = int(field.Edit.Text.size());
    // ExceedsPortRange may throw here, before anything changes. With last accepted "6553", typing
    // "65536" puts "6553" back, while "65535" is kept.
    if (!ExceedsPortRange(field.Edit.Text)) {
        field.Edit.Look = TFieldLook::Normal;
    } else {
        const QString restored = field.LastAccepted;
        PutText(field.Edit, restored, [&field] { EditPortChange(field); });
        PlaceCaret(field.Edit, caret == length, caret, restored);
    }
    field.LastAccepted = field.Edit.Text;
}

void EditVorlPasswordChange(TCheckedEdit &password, bool checkMD5)
{
    // The look is reset first because HexInputCheck only ever flags; the length test then flags,
    // for example, 31 hexadecimal characters.
    password.Edit.Look = TFieldLook::Normal;
    if (checkMD5) {
        password.Edit.MaxLength = 32;
        password.LastAccepted = HexInputCheck(password.Edit, password.LastAccepted,
                                              [&password, checkMD5] { EditVorlPasswordChange(password, checkMD5); });
        if (password.Edit.Text.size() < 32)
            password.Edit.Look = TFieldLook::Flagged;
    } else {
        password.LastAccepted = password.Edit.Text;
    }
}

void CheckMD5Click(TEditState &password, bool checkMD5)
{
    if (checkMD5) {
        password.MaxLength = 32;
        password.Look = password.Text.size() == 32 && IsHex(password.Text) ? TFieldLook::Normal : TFieldLook::Flagged;
    } else {
        password.MaxLength = NoMaxLength;
        password.Look = TFieldLook::Normal;
    }
}

void EditWepKeyChange(TCheckedEdit &key, bool checkHexa)
{
    key.Edit.Look = TFieldLook::Normal;
    if (checkHexa)
        key.LastAccepted =
            HexInputCheck(key.Edit, key.LastAccepted, [&key, checkHexa] { EditWepKeyChange(key, checkHexa); });
    else
        key.LastAccepted = key.Edit.Text;
    // With index 0 in Hexa form, MaxLength is 10, so 9 characters are flagged and an empty key is
    // not.
    if (!key.Edit.Text.isEmpty() && key.Edit.Text.size() != key.Edit.MaxLength)
        key.Edit.Look = TFieldLook::Flagged;
}

int WepKeyMaxLength(int comboWepKeyLenIndex, bool checkHexa)
{
    const int length = WepKeyLength(comboWepKeyLenIndex);
    return checkHexa ? 2 * length : length;
}

void ApplyWepKeyLength(TEditState &key, int comboWepKeyLenIndex, bool checkHexa)
{
    key.MaxLength = WepKeyMaxLength(comboWepKeyLenIndex, checkHexa);
    key.Look = key.Text.isEmpty() || key.Text.size() == key.MaxLength ? TFieldLook::Normal : TFieldLook::Flagged;
}

void ComboWepKeyLenChange(std::array<TEditState, 4> &keys, int comboWepKeyLenIndex,
                          const std::array<bool, 4> &checkHexa)
{
    for (std::size_t n = 0; n < keys.size(); ++n)
        ApplyWepKeyLength(keys[n], comboWepKeyLenIndex, checkHexa[n]);
}

namespace {
void TakeWhole(TCheckedEdit &field, const QString &text)
{
    // The text and caret are set directly rather than through PutText, so no change handler runs
    // and nothing is refused.
    field.Edit.Text = text;
    field.Edit.Cursor = int(text.size());
    field.LastAccepted = text;
}

TFieldLook LookFor(bool passes)
{
    return passes ? TFieldLook::Normal : TFieldLook::Flagged;
}
} // namespace

void PutAddressText(TCheckedEdit &field, const QString &text)
{
    TakeWhole(field, text);
    field.Edit.Look = LookFor(text.isEmpty() || IsAcceptedAddress(text));
}

void PutPortText(TCheckedEdit &field, const QString &text)
{
    TakeWhole(field, text);
    bool passes = false;
    try {
        // A text of five or more characters that is not a number leaves passes false and is
        // flagged just like one above 65535.
        passes = !ExceedsPortRange(text);
    } catch (const TConversionError &) {
        // Saving it will show the conversion error; here it only looks wrong.
    }
    field.Edit.Look = LookFor(passes);
}

void PutPasswordText(TCheckedEdit &password, const QString &text, bool checkMD5)
{
    TakeWhole(password, text);
    CheckMD5Click(password.Edit, checkMD5);
}

void PutWepKeyText(TCheckedEdit &key, const QString &text, bool checkHexa)
{
    TakeWhole(key, text);
    // With MaxLength 10 and Hexa ticked, "0123456789" shows normal and "012345678g" flagged; with
    // Hexa unticked, any 10 characters show normal.
    key.Edit.Look = LookFor(text.isEmpty() || (text.size() == key.Edit.MaxLength && (!checkHexa || IsHex(text))));
}

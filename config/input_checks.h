#pragma once
// Live checks of the main window's edits, as pure functions over a small
// edit state, so that they run and are tested without widgets.
//
// How the window wires them (one rule for every checked edit):
//
//  * The handler runs on every text change of the edit, typed or set from
//    code (QLineEdit::textChanged). The window builds a TEditState from the
//    widget (text, cursorPosition, the maximum length it keeps for the
//    field, the look it shows), runs the handler with the field's last
//    accepted text, stores the new last accepted text and applies the
//    resulting state back to the widget WITH ITS SIGNALS BLOCKED.
//  * "Putting a text into the edit runs its change handler again" is part
//    of this model: a check that puts a text into its edit calls PutText,
//    which re-runs the handler on the new text at once, inside the same
//    call. The window must therefore not let its own setText of the result
//    fire textChanged again, or the handler would run one time too many.
//  * MaxLength only limits what the user types (QLineEdit::setMaxLength
//    would truncate a longer text put in from a document, which must stay
//    whole and show the flagged look). NoMaxLength means "no limit".
//  * A refused keystroke is a change like any other: the widget has
//    already taken the character when the handler runs, and the handler
//    puts the last accepted text back.
//
// A sketch of the glue for one address edit:
//
//     connect(EditServerIp, &QLineEdit::textChanged, this, [this] {
//         TCheckedEdit field{EditStateOf(EditServerIp), m_lastServerIp};
//         EditAddressChange(field);          // nested re-runs included
//         m_lastServerIp = field.LastAccepted;
//         ApplyEditState(EditServerIp, field.Edit); // signals blocked
//     });
//
// EditPortChange may throw TConversionError before it changes anything:
// catch it in the glue, show Message() and apply nothing.
//
// Texts that come whole from a configuration (File Open, Get Config, File
// New) do not go through these checks: the checks judge a change against
// the last accepted text, and a refused text would leave the previous
// configuration's value in the field, to be saved with the new one. The
// Put...Text functions below take such a text as it is instead.
//
// Everything here runs on the main thread only.

#include <QString>

#include <array>
#include <functional>

enum class TFieldLook {
    Normal,  // window text on window background
    Flagged, // red text on the tool-tip background: the text will not pass
};

// QLineEdit's own default maximum length, read here as "no limit".
constexpr int NoMaxLength = 32767;

// What a live check sees of an edit and may change.
struct TEditState
{
    QString Text;
    int Cursor = 0; // characters before the caret, 0..Text.size()
    int MaxLength = NoMaxLength;
    TFieldLook Look = TFieldLook::Normal;
};

// An edit with a live check and the last text that check accepted
// (EditServerIp, EditServerPort, EditTimeOut, the four address edits,
// EditVorlPassword, EditWepKey1..4).
struct TCheckedEdit
{
    TEditState Edit;
    QString LastAccepted;
};

// The edit's change handler, run again when a check puts a text into it.
using TChangeHandler = std::function<void()>;

// Puts a text into the edit as code does. When it differs from the current
// text: the text is replaced, the caret goes to its end (as QLineEdit::setText
// leaves it) and `rerun` runs. An equal text changes nothing and runs
// nothing. Re-runs nest at most a few levels deep; the checks below always
// accept a text they have just put back, so one level is all that happens
// in practice, and the bound only keeps a faulty rule from exhausting the
// stack.
void PutText(TEditState &edit, const QString &text, const TChangeHandler &rerun);

// Live check of a field holding hexadecimal text (the MD5 password, a WEP
// key in "Hexa" form). A change that keeps or grows the text is refused when
// the character before the caret is not hexadecimal: the last accepted text
// is put back (re-running `rerun`) and the caret goes to the end if it was
// there, else one place left. A change that shortens the text is never
// refused. A text that is not all hexadecimal gets the flagged look (the
// look is never set to Normal here: the handler does that first).
// Returns the edit's text after the check (the new last accepted text).
QString HexInputCheck(TEditState &edit, QString lastAccepted, const TChangeHandler &rerun);

// Live check of a field holding an IPv4 address while it is typed: only
// digits and dots; a part cannot exceed 255 or start with 0 unless it is 0;
// a dot is added for the user after a part 0, after a two-digit part above
// 25 and after a complete three-digit part; deleting such a dot deletes the
// digit before it too; a fifth part cannot be started; an incomplete address
// is flagged (and the maximum length becomes 15), a complete one normal.
// Refused changes put the last accepted text back (re-running `rerun`);
// the caret then goes to the end if it was there, else one place left.
// Returns the edit's text after the check.
QString AddressInputCheck(TEditState &edit, QString lastAccepted, const TChangeHandler &rerun);

// EditServerIpChange, EditLocalIpChange, EditSubnetMaskChange, EditDNSChange,
// EditGatewayChange: AddressInputCheck with the field's last accepted text,
// whose result becomes the new last accepted text.
void EditAddressChange(TCheckedEdit &field);

// EditServerPortChange and EditTimeOutChange (edits limited to 5 digits by
// the window): a text of 5 or more characters whose value is above 65535 is
// refused and the last accepted text put back; otherwise the normal look.
// The edit's text then becomes the last accepted text.
// Throws TConversionError when a text of 5 or more characters is not a
// number (pasted text); the window's error display shows Message(), and the
// field and its last accepted text stay as they are.
void EditPortChange(TCheckedEdit &field);

// EditVorlPasswordChange. With CheckMD5 ticked the field holds a digest:
// maximum length 32, HexInputCheck, flagged while shorter than 32. Without
// it any text is accepted (normal look).
void EditVorlPasswordChange(TCheckedEdit &password, bool checkMD5);

// CheckMD5Click (also run by CheckConfAgent's click; it looks only at
// CheckMD5). Ticked: maximum length 32, normal look only for 32 hexadecimal
// characters (the empty text is flagged). Unticked: no maximum length,
// normal look. The text is not touched, so no change handler runs.
void CheckMD5Click(TEditState &password, bool checkMD5);

// EditWepKey1Change..EditWepKey4Change: with the key's "Hexa" box ticked
// the text goes through HexInputCheck, else any text is accepted; then a
// text that is neither empty nor exactly MaxLength long is flagged.
void EditWepKeyChange(TCheckedEdit &key, bool checkHexa);

// Maximum length of a key field: WepKeyLength(index), doubled in "Hexa" form.
int WepKeyMaxLength(int comboWepKeyLenIndex, bool checkHexa);

// CheckHexaWepKeyNClick for one key (and one key's share of
// ComboWepKeyLenChange): sets its maximum length, then the normal look when
// its text is empty or exactly that long, the flagged look otherwise. The
// text is never changed or cut, so no change handler runs.
void ApplyWepKeyLength(TEditState &key, int comboWepKeyLenIndex, bool checkHexa);

// ComboWepKeyLenChange: ApplyWepKeyLength on the four keys, key 1 first.
// CheckWepClick ends with the same when WEP gets ticked.
void ComboWepKeyLenChange(std::array<TEditState, 4> &keys, int comboWepKeyLenIndex,
                          const std::array<bool, 4> &checkHexa);

// A text put into a checked edit whole, from a configuration: it is never
// refused or changed. It becomes the edit's text (caret at the end) and its
// last accepted text, and the look says whether the field validation will
// take it, so that a text no user could have typed shows flagged until it
// is corrected. The live checks then judge only what the user types.
//  - addresses: normal when empty or IsAcceptedAddress;
//  - port and time-out: normal unless above 65535 as ExceedsPortRange has
//    it (a text that is not a number is flagged too);
//  - the password: as CheckMD5Click leaves it for checkMD5;
//  - a WEP key: normal when empty, or exactly MaxLength long and, in "Hexa"
//    form, hexadecimal. The maximum length is the key's, already set.
void PutAddressText(TCheckedEdit &field, const QString &text);
void PutPortText(TCheckedEdit &field, const QString &text);
void PutPasswordText(TCheckedEdit &password, const QString &text, bool checkMD5);
void PutWepKeyText(TCheckedEdit &key, const QString &text, bool checkHexa);

#pragma once
// The widget side of the live checks: what a check sees of a QLineEdit,
// how its outcome goes back, the two field looks and the typing limit of
// the checked edits.

#include "input_checks.h"

class QLineEdit;
class QString;

// The look an edit shows: normal (the system's edit text on the edit
// background) or flagged (red text on the tool-tip background).
void SetFieldLook(QLineEdit *edit, TFieldLook look);
TFieldLook FieldLook(const QLineEdit *edit);

// How many characters the user may type into a checked edit (NoMaxLength:
// no limit). Unlike QLineEdit::setMaxLength it never cuts a text put in
// from code: such a text stays whole and the user can only shorten it.
void SetTypingLimit(QLineEdit *edit, int maxLength);
// The limit SetTypingLimit gave, else QLineEdit::maxLength.
int TypingMaxLength(const QLineEdit *edit);
// The numeric fields: only the digits 0 to 9 may be typed or pasted.
void SetDigitsOnly(QLineEdit *edit);
// Whether `inserted`, typed or pasted over the edit's selection, may go in.
bool TypingAllows(const QLineEdit *edit, const QString &inserted);

// The edit as a live check sees it.
TEditState EditStateOf(const QLineEdit *edit);

// Puts a check's outcome into the edit: text (with the edit's signals
// blocked, as the check already ran its own re-runs), caret, typing limit
// and look.
void ApplyEditState(QLineEdit *edit, const TEditState &state);

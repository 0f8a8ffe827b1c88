#pragma once
// What the parts of the main window and its dialogs share: their fonts, the
// help texts split between tool tip and status bar, and the group boxes
// with the expanded flag the layout reads.

class QAction;
class QFont;
class QGroupBox;
class QLabel;
class QRect;
class QString;
class QWidget;

// Fonts of the window. Tahoma is loaded from the system, or from the fonts
// that Wine ships on Linux; a close sans font stands in when neither exists,
// and for a font made of bitmaps only, which would not scale.
QFont WindowFont(int pixelSize);
// "MS Sans Serif" likewise, for the About box.
QFont DialogFont(int pixelSize);

// A help text "short|long": the tool tip shows the part before the bar, the
// status bar the part after it; without a bar both show the whole text.
void SetHelp(QWidget *widget, const QString &hint);
void SetHelp(QAction *action, const QString &hint);

// What a screen reader calls a field after its label: the caption without
// its mnemonic mark and the colon that ends it ("Version HTTP :" gives
// "Version HTTP").
QString AccessibleCaption(const QString &caption);
// Makes the label the field's label: its buddy (its mnemonic, when it has
// one, moves the focus there) and the field's accessible name, which
// screen readers read also where the label is not consulted (drop-downs
// on Linux read their current item otherwise).
void LabelField(QLabel *label, QWidget *field);

// A collapsible group box in the groups' font, at its design place, expanded.
QGroupBox *MakeGroup(QWidget *parent, const char *name, const QString &caption, const QRect &place);
// The general-purpose tag of a control or an action (0 when never set):
// a group's expanded flag, ScanConnect's "connect running" guard.
int Tag(const QObject *object);
void SetTag(QObject *object, int tag);
// The expanded flag kept in the group's tag: nonzero counts as expanded.
int GroupTag(const QGroupBox *group);
void SetGroupTag(QGroupBox *group, int tag);
inline bool IsExpanded(const QGroupBox *group)
{
    return GroupTag(group) != 0;
}

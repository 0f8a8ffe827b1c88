// The live checks wired to the widgets.
//
// The checks themselves (config/input_checks) work on a plain edit state
// and re-run their own handler whenever they put a text back, the way the
// edit's change event would. Here each handler builds that state from the
// widget, runs the check with the field's last accepted text and writes the
// outcome back with the widget's signals blocked, so that the check runs
// exactly as often as the model says.
//
// The toolkit is made to follow the three rules the checks and the mapping
// rely on:
//  - an edit's text set from code runs its change handler: textChanged;
//  - a check box set from code runs its click handler only when its state
//    changes: toggled, never clicked;
//  - a drop-down list's index set from code runs no handler: activated,
//    which only the user's choice emits.
// Texts that a configuration puts into the checked edits are the exception
// to the first rule: they are taken whole (PutAcceptedText).

#include "checked_edits.h"

#include "conversion_error.h"
#include "message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalBlocker>
#include <QValidator>

#include <algorithm>
#include <array>
#include <utility>

namespace {
const char *const kLookProperty = "FieldLook";
const char *const kLimitProperty = "TypingMaxLength"; // also read by TypingMaxLength()

const char *const kDigitsProperty = "TypingDigitsOnly";

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// What a change put into `before` to make `after`: the part of `after`
// between what the two texts share at their start and at their end.
QString InsertedPart(const QString &before, const QString &after)
{
    const qsizetype shortest = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shortest && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shortest - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    return after.mid(head, after.size() - head - tail);
}

// Whether a change from `before` to `after` keeps to what may be typed into
// the edit: past its typing limit only a change that shortens the text,
// and in a numeric edit no character but the digits 0 to 9 added.
bool ChangeAllowed(const QLineEdit *edit, const QString &before, const QString &after)
{
    const QVariant limit = edit->property(kLimitProperty);
    if (limit.isValid() && after.size() > limit.toInt() && after.size() >= before.size() && after != before)
        return false;
    if (edit->property(kDigitsProperty).toBool()) {
        const QString inserted = InsertedPart(before, after);
        if (!std::all_of(inserted.cbegin(), inserted.cend(), IsDigit))
            return false;
    }
    return true;
}

// Holds an edit to what the user may type, whichever way the text comes
// in: keys, input methods, Ctrl+V, the context menu's Paste (the paste()
// slot, which no event announces), a drop. QLineEdit asks its validator
// about every such change and puts the previous text back, with its caret
// and selection, when the validator refuses; nothing else sees the change.
//
// A text set from code (QLineEdit::setText, which clears the undo history
// before the validator sees it) and an undo or redo step (which brings
// back a text the field held, with a step left to redo while undoing) are
// taken whole: a longer text from a document stays whole and the user can
// only shorten it. Taking them also keeps QLineEdit judging the next
// change, which it stops doing after a text set against its validator.
//
// Text dragged from elsewhere is turned away before the drop when it would
// be refused: QLineEdit accepts a drop before inserting it, and a source
// that moved its text would then lose it.
class TTypingValidator final : public QValidator
{
public:
    explicit TTypingValidator(QLineEdit *edit) : QValidator(edit), m_edit(edit), m_text(edit->text())
    {
        setObjectName(QStringLiteral("TypingValidator"));
        edit->setValidator(this);
        edit->installEventFilter(this);
    }

    State validate(QString &input, int &) const override
    {
        const bool typed = m_edit->isUndoAvailable() && !m_edit->isRedoAvailable();
        if (typed && !ChangeAllowed(m_edit, m_text, input))
            return Invalid;
        m_text = input;
        return Acceptable;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched != m_edit || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
            return false;
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->source() == m_edit || !drop->mimeData() || !drop->mimeData()->hasText())
            return false;
        const QString text = m_edit->text();
        if (ChangeAllowed(m_edit, text, text + drop->mimeData()->text()))
            return false;
        drop->ignore();
        return true;
    }

private:
    QLineEdit *m_edit;
    mutable QString m_text; // the edit's text before the change asked about
};

void EnsureTypingValidator(QLineEdit *edit)
{
    if (!dynamic_cast<const TTypingValidator *>(edit->validator()))
        new TTypingValidator(edit);
}

void SetFieldLook(QLineEdit *edit, TFieldLook look)
{
    if (edit->property(kLookProperty).isValid() && FieldLook(edit) == look)
        return;
    edit->setProperty(kLookProperty, static_cast<int>(look));
    if (look == TFieldLook::Normal) {
        // The palette the edit inherits: the system's edit colours.
        edit->setPalette(QPalette());
        return;
    }
    // Only the roles set here override the inherited palette; the disabled
    // group keeps the system's greyed colours.
    QPalette flagged;
    const QColor tipBackground = QGuiApplication::palette().color(QPalette::ToolTipBase);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        flagged.setColor(group, QPalette::Text, QColor(Qt::red));
        flagged.setColor(group, QPalette::Base, tipBackground);
    }
    edit->setPalette(flagged);
}

TEditState EditStateOf(const QLineEdit *edit)
{
    TEditState state;
    state.Text = edit->text();
    state.Cursor = edit->cursorPosition();
    const QVariant limit = edit->property(kLimitProperty);
    state.MaxLength = limit.isValid() ? limit.toInt() : NoMaxLength;
    state.Look = FieldLook(edit);
    return state;
}

void ApplyEditState(QLineEdit *edit, const TEditState &state)
{
    if (edit->text() != state.Text) {
        const QSignalBlocker quiet(edit);
        edit->setText(state.Text);
    }
    if (edit->cursorPosition() != state.Cursor)
        edit->setCursorPosition(state.Cursor);
    // The numeric edits keep the window's own digit limit: only a limit a
    // check changed is taken over.
    const QVariant limit = edit->property(kLimitProperty);
    if (state.MaxLength != (limit.isValid() ? limit.toInt() : NoMaxLength))
        SetTypingLimit(edit, state.MaxLength);
    SetFieldLook(edit, state.Look);
}
} // namespace

TFieldLook FieldLook(const QLineEdit *edit)
{
    return static_cast<TFieldLook>(edit->property(kLookProperty).toInt());
}

void SetTypingLimit(QLineEdit *edit, int maxLength)
{
    EnsureTypingValidator(edit);
    edit->setProperty(kLimitProperty, maxLength);
}

void SetDigitsOnly(QLineEdit *edit)
{
    EnsureTypingValidator(edit);
    edit->setProperty(kDigitsProperty, true);
}

bool TypingAllows(const QLineEdit *edit, const QString &inserted)
{
    QString after = edit->text();
    if (edit->hasSelectedText())
        after.remove(edit->selectionStart(), edit->selectedText().size());
    after.insert(edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition(), inserted);
    return ChangeAllowed(edit, edit->text(), after);
}

int TypingMaxLength(const QLineEdit *edit)
{
    const QVariant limit = edit->property(kLimitProperty);
    return limit.isValid() ? limit.toInt() : edit->maxLength();
}

// ---------------------------------------------------------------------------

TCheckedEdits::TCheckedEdits(QObject *parent, const TCheckedControls &controls) : QObject(parent), m_controls(controls)
{
    const TCheckedControls &f = m_controls;
    const std::pair<QLineEdit *, void (TCheckedEdits::*)()> edits[] = {
        {f.EditServerIp, &TCheckedEdits::EditServerIpChange},
        {f.EditLocalIp, &TCheckedEdits::EditLocalIpChange},
        {f.EditSubnetMask, &TCheckedEdits::EditSubnetMaskChange},
        {f.EditDNS, &TCheckedEdits::EditDNSChange},
        {f.EditGateway, &TCheckedEdits::EditGatewayChange},
        {f.EditServerPort, &TCheckedEdits::EditServerPortChange},
        {f.EditTimeOut, &TCheckedEdits::EditTimeOutChange},
        {f.EditVorlPassword, &TCheckedEdits::EditVorlPasswordChange},
        {f.EditWepKey[0], &TCheckedEdits::EditWepKey1Change},
        {f.EditWepKey[1], &TCheckedEdits::EditWepKey2Change},
        {f.EditWepKey[2], &TCheckedEdits::EditWepKey3Change},
        {f.EditWepKey[3], &TCheckedEdits::EditWepKey4Change}};
    for (const auto &[edit, handler] : edits) {
        // The texts of the window's design are what the checks start from.
        m_lastAccepted.insert(edit, edit->text());
        SetFieldLook(edit, TFieldLook::Normal);
        connect(edit, &QLineEdit::textChanged, this, handler);
    }
    // The numeric ones already have their digit-only limit of the form.
    for (QLineEdit *edit : {f.EditServerIp, f.EditLocalIp, f.EditSubnetMask, f.EditDNS, f.EditGateway,
                            f.EditVorlPassword, f.EditWepKey[0], f.EditWepKey[1], f.EditWepKey[2], f.EditWepKey[3]})
        SetTypingLimit(edit, NoMaxLength);

    // The agent's box runs the password's handler too, which looks at
    // CheckMD5 only.
    connect(f.CheckMD5, &QCheckBox::toggled, this, &TCheckedEdits::CheckMD5Click);
    connect(f.CheckConfAgent, &QCheckBox::toggled, this, &TCheckedEdits::CheckMD5Click);
}

void TCheckedEdits::PutAcceptedText(QLineEdit *edit, const QString &text)
{
    // Taken whole, never judged by the live check as typing: a refusal
    // would keep the previous configuration's text in the field.
    TCheckedEdit field{EditStateOf(edit), m_lastAccepted.value(edit)};
    if (edit == m_controls.EditServerPort || edit == m_controls.EditTimeOut) {
        PutPortText(field, text);
    } else if (edit == m_controls.EditVorlPassword) {
        PutPasswordText(field, text, m_controls.CheckMD5->isChecked());
    } else if (const int key = WepKeyNumber(edit)) {
        PutWepKeyText(field, text, m_controls.CheckHexaWepKey[key - 1]->isChecked());
    } else {
        PutAddressText(field, text);
    }
    m_lastAccepted.insert(edit, field.LastAccepted);
    ApplyEditState(edit, field.Edit);
}

void TCheckedEdits::ApplyWepKeyLength(int number)
{
    QLineEdit *edit = m_controls.EditWepKey[number - 1];
    TEditState key = EditStateOf(edit);
    ::ApplyWepKeyLength(key, m_controls.ComboWepKeyLen->currentIndex(),
                        m_controls.CheckHexaWepKey[number - 1]->isChecked());
    ApplyEditState(edit, key);
}

void TCheckedEdits::ApplyWepKeyLengths()
{
    std::array<TEditState, 4> keys;
    std::array<bool, 4> hexa{};
    for (int n = 1; n <= 4; ++n) {
        keys[n - 1] = EditStateOf(m_controls.EditWepKey[n - 1]);
        hexa[n - 1] = m_controls.CheckHexaWepKey[n - 1]->isChecked();
    }
    ::ComboWepKeyLenChange(keys, m_controls.ComboWepKeyLen->currentIndex(), hexa);
    for (int n = 1; n <= 4; ++n)
        ApplyEditState(m_controls.EditWepKey[n - 1], keys[n - 1]);
}

void TCheckedEdits::RunEditCheck(QLineEdit *edit, const std::function<void(TCheckedEdit &)> &check)
{
    TCheckedEdit field{EditStateOf(edit), m_lastAccepted.value(edit)};
    try {
        check(field);
    } catch (const TConversionError &error) {
        // A pasted port that is not a number: the field and its last
        // accepted text stay as they are.
        ShowMessage(error.Message());
        return;
    }
    m_lastAccepted.insert(edit, field.LastAccepted);
    ApplyEditState(edit, field.Edit);
}

void TCheckedEdits::EditServerIpChange()
{
    RunEditCheck(m_controls.EditServerIp, ::EditAddressChange);
}
void TCheckedEdits::EditLocalIpChange()
{
    RunEditCheck(m_controls.EditLocalIp, ::EditAddressChange);
}
void TCheckedEdits::EditSubnetMaskChange()
{
    RunEditCheck(m_controls.EditSubnetMask, ::EditAddressChange);
}
void TCheckedEdits::EditDNSChange()
{
    RunEditCheck(m_controls.EditDNS, ::EditAddressChange);
}
void TCheckedEdits::EditGatewayChange()
{
    RunEditCheck(m_controls.EditGateway, ::EditAddressChange);
}
void TCheckedEdits::EditServerPortChange()
{
    RunEditCheck(m_controls.EditServerPort, ::EditPortChange);
}
void TCheckedEdits::EditTimeOutChange()
{
    RunEditCheck(m_controls.EditTimeOut, ::EditPortChange);
}

void TCheckedEdits::EditVorlPasswordChange()
{
    const bool digest = m_controls.CheckMD5->isChecked();
    RunEditCheck(m_controls.EditVorlPassword,
                 [digest](TCheckedEdit &field) { ::EditVorlPasswordChange(field, digest); });
}

void TCheckedEdits::CheckMD5Click()
{
    TEditState password = EditStateOf(m_controls.EditVorlPassword);
    ::CheckMD5Click(password, m_controls.CheckMD5->isChecked());
    ApplyEditState(m_controls.EditVorlPassword, password);
}

void TCheckedEdits::EditWepKeyChange(int number)
{
    const bool hexa = m_controls.CheckHexaWepKey[number - 1]->isChecked();
    RunEditCheck(m_controls.EditWepKey[number - 1], [hexa](TCheckedEdit &field) { ::EditWepKeyChange(field, hexa); });
}

int TCheckedEdits::WepKeyNumber(const QLineEdit *edit) const
{
    for (int n = 1; n <= 4; ++n) {
        if (m_controls.EditWepKey[n - 1] == edit)
            return n;
    }
    return 0;
}

void TCheckedEdits::EditWepKey1Change()
{
    EditWepKeyChange(1);
}
void TCheckedEdits::EditWepKey2Change()
{
    EditWepKeyChange(2);
}
void TCheckedEdits::EditWepKey3Change()
{
    EditWepKeyChange(3);
}
void TCheckedEdits::EditWepKey4Change()
{
    EditWepKeyChange(4);
}

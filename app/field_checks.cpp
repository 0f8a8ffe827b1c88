// The live checks of the main window's edits, wired to the widgets.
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

#include "field_checks.h"
#include "main_window.h"

#include "conversion_error.h"
#include "message_box.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace {
const char *const kLookProperty = "FieldLook";
const char *const kLimitProperty = "TypingMaxLength"; // also read by TypingMaxLength()

const char *const kDigitsProperty = "TypingDigitsOnly";

// Holds an edit to what the user may type: no more than its typing limit,
// and digits only where so marked. Editing and moving keys pass, so a
// longer text from a document can still be shortened.
class TTypingFilter final : public QObject
{
public:
    explicit TTypingFilter(QLineEdit *edit) : QObject(edit)
    {
        setObjectName(QStringLiteral("TypingFilter"));
        edit->installEventFilter(this);
        edit->setAcceptDrops(false);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = static_cast<QLineEdit *>(watched);
        if (edit->isReadOnly())
            return false;
        QString inserted;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Paste)) {
                const QClipboard *clipboard = QGuiApplication::clipboard();
                inserted = clipboard ? clipboard->text() : QString();
            } else if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
                inserted = key->text();
            } else {
                return false;
            }
        } else if (event->type() == QEvent::InputMethod) {
            inserted = static_cast<QInputMethodEvent *>(event)->commitString();
        }
        if (inserted.isEmpty())
            return false;
        return !TypingAllows(edit, inserted); // a refused key is swallowed
    }
};

void EnsureTypingFilter(QLineEdit *edit)
{
    if (!edit->findChild<QObject *>(QStringLiteral("TypingFilter"), Qt::FindDirectChildrenOnly))
        new TTypingFilter(edit);
}
} // namespace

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

TFieldLook FieldLook(const QLineEdit *edit)
{
    return static_cast<TFieldLook>(edit->property(kLookProperty).toInt());
}

void SetTypingLimit(QLineEdit *edit, int maxLength)
{
    EnsureTypingFilter(edit);
    edit->setProperty(kLimitProperty, maxLength);
}

void SetDigitsOnly(QLineEdit *edit)
{
    EnsureTypingFilter(edit);
    edit->setProperty(kDigitsProperty, true);
}

bool TypingAllows(const QLineEdit *edit, const QString &inserted)
{
    if (edit->property(kDigitsProperty).toBool()
        && !std::all_of(inserted.cbegin(), inserted.cend(),
                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return false;
    const QVariant limit = edit->property(kLimitProperty);
    return !limit.isValid()
           || edit->text().size() - edit->selectedText().size() + inserted.size() <= limit.toInt();
}

int TypingMaxLength(const QLineEdit *edit)
{
    const QVariant limit = edit->property(kLimitProperty);
    return limit.isValid() ? limit.toInt() : edit->maxLength();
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

// ---------------------------------------------------------------------------

void TMainForm::ConnectFieldHandlers()
{
    connect(FileNew, &QAction::triggered, this, &TMainForm::FileNewExecute);
    connect(FileOpen, &QAction::triggered, this, &TMainForm::FileOpenExecute);
    connect(FileSave, &QAction::triggered, this, &TMainForm::FileSaveExecute);

    const std::pair<QLineEdit *, void (TMainForm::*)()> edits[] = {
        {EditServerIp, &TMainForm::EditServerIpChange},     {EditLocalIp, &TMainForm::EditLocalIpChange},
        {EditSubnetMask, &TMainForm::EditSubnetMaskChange}, {EditDNS, &TMainForm::EditDNSChange},
        {EditGateway, &TMainForm::EditGatewayChange},       {EditServerPort, &TMainForm::EditServerPortChange},
        {EditTimeOut, &TMainForm::EditTimeOutChange},       {EditVorlPassword, &TMainForm::EditVorlPasswordChange},
        {EditWepKey1, &TMainForm::EditWepKey1Change},       {EditWepKey2, &TMainForm::EditWepKey2Change},
        {EditWepKey3, &TMainForm::EditWepKey3Change},       {EditWepKey4, &TMainForm::EditWepKey4Change}};
    for (const auto &[edit, handler] : edits) {
        // The texts of the window's design are what the checks start from.
        m_lastAccepted.insert(edit, edit->text());
        SetFieldLook(edit, TFieldLook::Normal);
        connect(edit, &QLineEdit::textChanged, this, handler);
    }
    // The numeric ones already have their digit-only limit of the window.
    for (QLineEdit *edit : {EditServerIp, EditLocalIp, EditSubnetMask, EditDNS, EditGateway, EditVorlPassword,
                            EditWepKey1, EditWepKey2, EditWepKey3, EditWepKey4})
        SetTypingLimit(edit, NoMaxLength);

    const std::pair<QCheckBox *, void (TMainForm::*)()> boxes[] = {
        {CheckMD5, &TMainForm::CheckMD5Click},
        {CheckConfAgent, &TMainForm::CheckMD5Click},
        {CheckDHCP, &TMainForm::CheckDHCPClick},
        {CheckWep, &TMainForm::CheckWepClick},
        {CheckWpa, &TMainForm::CheckWpaClick},
        {CheckWpa2, &TMainForm::CheckWpa2Click},
        {CheckEap, &TMainForm::CheckEapClick},
        {CheckHexaWepKey1, &TMainForm::CheckHexaWepKey1Click},
        {CheckHexaWepKey2, &TMainForm::CheckHexaWepKey2Click},
        {CheckHexaWepKey3, &TMainForm::CheckHexaWepKey3Click},
        {CheckHexaWepKey4, &TMainForm::CheckHexaWepKey4Click}};
    for (const auto &[box, handler] : boxes)
        connect(box, &QCheckBox::toggled, this, handler);

    connect(ComboWepKeyLen, &QComboBox::activated, this, &TMainForm::ComboWepKeyLenChange);
}

void TMainForm::RunEditCheck(QLineEdit *edit, const std::function<void(TCheckedEdit &)> &check)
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

void TMainForm::EditServerIpChange() { RunEditCheck(EditServerIp, ::EditAddressChange); }
void TMainForm::EditLocalIpChange() { RunEditCheck(EditLocalIp, ::EditAddressChange); }
void TMainForm::EditSubnetMaskChange() { RunEditCheck(EditSubnetMask, ::EditAddressChange); }
void TMainForm::EditDNSChange() { RunEditCheck(EditDNS, ::EditAddressChange); }
void TMainForm::EditGatewayChange() { RunEditCheck(EditGateway, ::EditAddressChange); }
void TMainForm::EditServerPortChange() { RunEditCheck(EditServerPort, ::EditPortChange); }
void TMainForm::EditTimeOutChange() { RunEditCheck(EditTimeOut, ::EditPortChange); }

void TMainForm::EditVorlPasswordChange()
{
    const bool digest = CheckMD5->isChecked();
    RunEditCheck(EditVorlPassword, [digest](TCheckedEdit &field) { ::EditVorlPasswordChange(field, digest); });
}

void TMainForm::CheckMD5Click()
{
    TEditState password = EditStateOf(EditVorlPassword);
    ::CheckMD5Click(password, CheckMD5->isChecked());
    ApplyEditState(EditVorlPassword, password);
}

void TMainForm::EditWepKeyChange(int number)
{
    const bool hexa = HexaBox(number)->isChecked();
    RunEditCheck(WepKeyEdit(number), [hexa](TCheckedEdit &field) { ::EditWepKeyChange(field, hexa); });
}

void TMainForm::EditWepKey1Change() { EditWepKeyChange(1); }
void TMainForm::EditWepKey2Change() { EditWepKeyChange(2); }
void TMainForm::EditWepKey3Change() { EditWepKeyChange(3); }
void TMainForm::EditWepKey4Change() { EditWepKeyChange(4); }

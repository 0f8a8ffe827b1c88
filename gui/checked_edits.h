#pragma once
// The checked edits of the configuration form: the twelve edits whose live
// checks judge what the user types (EditServerIp, EditServerPort,
// EditTimeOut, EditLocalIp, EditSubnetMask, EditDNS, EditGateway,
// EditVorlPassword, EditWepKey1..4), their last accepted texts, the two
// field looks, and the typing limits that hold for keys, pastes and drops
// alike (also on the form's other numeric edits).

#include "input_checks.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The look an edit shows: normal (the system's edit text on the edit
// background) or flagged (red text on the tool-tip background).
TFieldLook FieldLook(const QLineEdit *edit);

// How many characters the user may type into an edit (NoMaxLength: no
// limit). Unlike QLineEdit::setMaxLength it never cuts a text put in from
// code: such a text stays whole and the user can only shorten it.
void SetTypingLimit(QLineEdit *edit, int maxLength);
// The limit SetTypingLimit gave, else QLineEdit::maxLength.
int TypingMaxLength(const QLineEdit *edit);
// The numeric fields: only the digits 0 to 9 may be typed or pasted.
void SetDigitsOnly(QLineEdit *edit);
// Whether `inserted`, typed or pasted over the edit's selection, may go in.
bool TypingAllows(const QLineEdit *edit, const QString &inserted);

// The controls the live checks read and drive, handed over by the form
// that builds them.
struct TCheckedControls
{
    QLineEdit *EditServerIp = nullptr, *EditServerPort = nullptr, *EditTimeOut = nullptr;
    QLineEdit *EditVorlPassword = nullptr;
    // The password is a digest while this is ticked; the agent's box runs
    // the password's handler too.
    QCheckBox *CheckMD5 = nullptr, *CheckConfAgent = nullptr;
    QLineEdit *EditLocalIp = nullptr, *EditSubnetMask = nullptr, *EditDNS = nullptr, *EditGateway = nullptr;
    // WEP keys 1..4 with their "Hexa" boxes, and the key length they follow.
    std::array<QLineEdit *, 4> EditWepKey{};
    std::array<QCheckBox *, 4> CheckHexaWepKey{};
    QComboBox *ComboWepKeyLen = nullptr;
};

class TCheckedEdits final : public QObject
{
    Q_OBJECT

public:
    // Wires the live checks to the edits and to CheckMD5 and CheckConfAgent;
    // the texts the edits hold now are their first last accepted texts.
    TCheckedEdits(QObject *parent, const TCheckedControls &controls);

    // The last text the live check of a checked edit accepted (empty for
    // any other edit).
    QString LastAcceptedText(const QLineEdit *edit) const { return m_lastAccepted.value(edit); }
    // Puts a text from a configuration into a checked edit whole, without
    // its live check: it becomes the last accepted text and the look says
    // whether it will pass the field validation.
    void PutAcceptedText(QLineEdit *edit, const QString &text);
    // The typing limit and look of WEP key 1..4, or of all four, after the
    // key length, the key's "Hexa" box or the WEP box changed.
    void ApplyWepKeyLength(int number);
    void ApplyWepKeyLengths();

public slots:
    void EditServerIpChange();
    void EditLocalIpChange();
    void EditSubnetMaskChange();
    void EditDNSChange();
    void EditGatewayChange();
    void EditServerPortChange();
    void EditTimeOutChange();
    void EditVorlPasswordChange();
    void CheckMD5Click();
    void EditWepKey1Change();
    void EditWepKey2Change();
    void EditWepKey3Change();
    void EditWepKey4Change();

private:
    // Runs a live check on an edit's state and last accepted text, then
    // applies the outcome to the widget without re-running the check.
    void RunEditCheck(QLineEdit *edit, const std::function<void(TCheckedEdit &)> &check);
    void EditWepKeyChange(int number);
    // The key number of an edit, 0 for one that is no key.
    int WepKeyNumber(const QLineEdit *edit) const;

    TCheckedControls m_controls;
    QHash<const QLineEdit *, QString> m_lastAccepted;
};

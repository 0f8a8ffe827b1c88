// The live checks and the security boxes on the real widgets: keys typed
// into the edits, boxes clicked, the looks and typing limits they leave.
#include "checked_edits.h"
#include "control.h"
#include "gui_fixture.h"

#include "../common/message_recorder.h"
#include "test_registry.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <memory>

Q_DECLARE_METATYPE(TFieldLook)

namespace tst_form_checks {
namespace {

namespace {
// Types the characters one key at a time; '\b' is Backspace.
void TypeKeys(QLineEdit *edit, const QString &keys)
{
    // Each character is its own key click, so the edit's check judges every step as it would judge
    // a user's typing; a character is sent as its Latin-1 byte, which is why the rows keep to
    // ASCII.
    for (QChar c : keys) {
        // A '\b' in a row's keys is sent as the Backspace key rather than as a character, so a row
        // can delete as well as type.
        if (c == QLatin1Char('\b'))
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClick(edit, c.toLatin1());
    }
}

// The flagged look is red text on the application's tooltip background, both read from the edit's
// own palette in the Active group; a flagged edit showing other colours fails here.
bool ShowsFlaggedColours(const QLineEdit *edit)
{
    const QPalette palette = edit->palette();
    return palette.color(QPalette::Active, QPalette::Text) == QColor(Qt::red)
           && palette.color(QPalette::Active, QPalette::Base)
                  == QGuiApplication::palette().color(QPalette::ToolTipBase);
}

// Normal means the edit's text and background equal what QApplication gives this widget, so
// leaving the flagged look must undo both colours, not only the red text.
bool ShowsNormalColours(const QLineEdit *edit)
{
    const QPalette palette = edit->palette();
    const QPalette system = QApplication::palette(edit);
    return palette.color(QPalette::Active, QPalette::Text) == system.color(QPalette::Active, QPalette::Text)
           && palette.color(QPalette::Active, QPalette::Base) == system.color(QPalette::Active, QPalette::Base);
}
} // namespace

// Every slot builds its own TFormFixture and window, so a field changed in one slot never reaches
// another; each data slot feeds the slot of the same name one row at a time.
class TstFormChecks : public QObject
{
    Q_OBJECT

private slots:
    // The log's dates are written the French way.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    // ClearModes runs before and after every slot, so whatever it resets cannot carry over from
    // one slot, or from a failed one, into the next.
    void init() { ClearModes(); }
    void cleanup() { ClearModes(); }

    // --- typing into the address, port, key and password edits -------------------

    void addressTyping_data()
    {
        // An edit's text set from code runs its check, so the keys that follow are judged against
        // this start text.
        QTest::addColumn<QString>("start"); // put in from code first
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // The expected cursor position, which shows where the caret ends after an added dot or a
        // refused key.
        QTest::addColumn<int>("caret");
        // Flagged while the address is incomplete, Normal once it has four parts.
        QTest::addColumn<TFieldLook>("look");
        const TFieldLook normal = TFieldLook::Normal, flagged = TFieldLook::Flagged;
        // After 3 and 0, any further digit would make 300 or more, above 255, so the part is
        // complete and the dot is added, caret at 3; the address is still incomplete, so flagged.
        QTest::newRow("3 then 0: the dot comes by itself") << ""
                                                           << "30"
                                                           << "30." << 3 << flagged;
        // Three digits close a part: 192 becomes "192." and the caret stands at 4, after the added
        // dot.
        QTest::newRow("1, 9, 2") << ""
                                 << "192"
                                 << "192." << 4 << flagged;
        // A part may not start with 0 (see the 05 row), so a lone 0 is already complete and gets
        // its dot, caret 2.
        QTest::newRow("a part 0 is complete") << ""
                                              << "0"
                                              << "0." << 2 << flagged;
        // One Backspace right after the added dot removes the dot and the digit before it, leaving
        // 19 with the caret at 2.
        QTest::newRow("deleting the dot after 192 leaves 19") << ""
                                                              << "192\b"
                                                              << "19" << 2 << flagged;
        // The dot is already there, so the typed one is refused and text and caret stay as they
        // were after 192.
        QTest::newRow("a dot typed after the added one is refused") << ""
                                                                    << "192."
                                                                    << "192." << 4 << flagged;
        // Only digits and dots pass: the a is refused, leaving 1 with the caret after it.
        QTest::newRow("a letter is refused") << ""
                                             << "1a"
                                             << "1" << 1 << flagged;
        QTest::newRow("a last part above 255 is refused at the 6") << "1.2.3."
                                                                   << "256"
                                                                   << "1.2.3.25" << 8 << normal;
        QTest::newRow("a part cannot start with 0") << "1.2.3."
                                                    << "05"
                                                    << "1.2.3.0" << 7 << normal;
        // Four parts make the whole address, so no dot may follow the last one.
        QTest::newRow("no dot after a complete address") << "1.2.3.4"
                                                         << "."
                                                         << "1.2.3.4" << 7 << normal;
        // The dots typed after 10, 1 and 20 are taken and 254 closes the last part: 11 characters,
        // caret 11, Normal.
        QTest::newRow("a whole address typed") << ""
                                               << "10.1.20.254"
                                               << "10.1.20.254" << 11 << normal;
    }
    // Each row runs on both the server address and the gateway edits, so both address fields must
    // follow the same rules.
    void addressTyping()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        for (QLineEdit *edit :
             {Control<QLineEdit>(fields, "EditServerIp"), Control<QLineEdit>(fields, "EditGateway")}) {
            // The start text must come through setText unchanged before any key is typed.
            edit->setText(start);
            QCOMPARE(edit->text(), start);
            TypeKeys(edit, keys);
            QTEST(edit->text(), "text");
            QTEST(edit->cursorPosition(), "caret");
            QTEST(FieldLook(edit), "look");
            // The checked edits remember the last text they accepted; after each row it equals
            // what the edit shows, so a refused key never leaves a half state behind.
            QTEST(fields.CheckedEdits().LastAcceptedText(edit), "text");
            QFETCH(TFieldLook, look);
            // The look is checked once through FieldLook and once through the palette, so the
            // colours cannot drift from the state.
            QVERIFY(look == TFieldLook::Flagged ? ShowsFlaggedColours(edit) : ShowsNormalColours(edit));
        }
    }

    // While the address is incomplete the edit allows 15 characters, the longest address: four
    // parts of 3 digits and 3 dots, 4 × 3 + 3 = 15.
    void addressLimitedWhileIncomplete()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QLineEdit *edit = Control<QLineEdit>(form.Form(), "EditDNS");
        edit->clear();
        TypeKeys(edit, QStringLiteral("1"));
        QCOMPARE(TypingMaxLength(edit), 15);
        // The dots are typed by hand here; after 25 the 5 makes 255, the largest part, and the
        // 14-character address is complete and Normal.
        TypeKeys(edit, QStringLiteral("0.100.200.25"));
        QCOMPARE(edit->text(), QStringLiteral("10.100.200.25"));
        TypeKeys(edit, QStringLiteral("5"));
        QCOMPARE(edit->text(), QStringLiteral("10.100.200.255"));
        QCOMPARE(FieldLook(edit), TFieldLook::Normal);
    }

    // Port-like fields hold at most five digits and no value above 65535.
    void portTyping_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        // Five digits are the most, so the sixth is refused and the caret stays at 5.
        QTest::newRow("a sixth digit is refused") << "EditServerPort"
                                                  << "123456"
                                                  << "12345" << 5;
        // 6553 then a 6 would be 65536, one above 65535, so the fifth digit is refused, caret 4.
        QTest::newRow("a fifth digit above 65535 is refused") << "EditServerPort"
                                                              << "65536"
                                                              << "6553" << 4;
        QTest::newRow("65535 passes") << "EditServerPort"
                                      << "65535"
                                      << "65535" << 5;
        // The time-out field follows the same rule: 99999 is above 65535, so the last 9 is
        // refused.
        QTest::newRow("time-out likewise") << "EditTimeOut"
                                           << "99999"
                                           << "9999" << 4;
    }
    // A refused digit never flags these fields: every row ends Normal, whatever the keys.
    void portTyping()
    {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        auto *edit = form.findChild<QLineEdit *>(field);
        // Cleared first, as the window starts with values in these fields (port 80, time-out 30)
        // that the typed digits would otherwise join.
        edit->clear();
        TypeKeys(edit, keys);
        QTEST(edit->text(), "text");
        QTEST(edit->cursorPosition(), "caret");
        QTEST(form.Form().CheckedEdits().LastAcceptedText(edit), "text");
        QCOMPARE(FieldLook(edit), TFieldLook::Normal);
    }

    // A pasted port that is not a number is reported; the field's last
    // accepted text stays what it was.
    void pastedPortIsReported()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        QLineEdit *editTimeOut = Control<QLineEdit>(fields, "EditTimeOut");
        // Created after the window is up, so it holds only what the setText below reports.
        TMessageRecorder messages;
        editTimeOut->setText(QStringLiteral("12a45"));
        // A text set from code goes through the integer check, which reports the text as no
        // correct integer value.
        QCOMPARE(messages.Messages, QStringList{QStringLiteral("'12a45' n'est pas une valeur entière correcte")});
        // 30 is the time-out the window starts with; the refused text does not become the last
        // accepted text.
        QCOMPARE(fields.CheckedEdits().LastAcceptedText(editTimeOut), QStringLiteral("30"));
    }

    void hexaKeyTyping_data()
    {
        QTest::addColumn<QString>("start");
        // Where the caret is put before typing; -1 leaves it where setText put it.
        QTest::addColumn<int>("caretBefore"); // -1: at the end
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<TFieldLook>("look");
        // x is no hexadecimal digit, so it is refused and the empty field stays Normal: empty is
        // not judged.
        QTest::newRow("x is refused") << "" << -1 << "x"
                                      << "" << 0 << TFieldLook::Normal;
        // One hexadecimal digit is taken but is far short of 10, so flagged.
        QTest::newRow("B is taken") << "" << -1 << "B"
                                    << "B" << 1 << TFieldLook::Flagged;
        // Ten digits fill a 64-bit hexadecimal key: A and B are refused, and exactly 10 is Normal.
        QTest::newRow("at most 10 characters") << "" << -1 << "0123456789AB"
                                               << "0123456789" << 10 << TFieldLook::Normal;
        // With the caret at 2 inside abcd, x is refused, text and caret are unchanged, and 4
        // digits of 10 are flagged.
        QTest::newRow("refused inside: the caret steps back") << "abcd" << 2 << "x"
                                                              << "abcd" << 2 << TFieldLook::Flagged;
    }
    void hexaKeyTyping()
    {
        QFETCH(QString, start);
        QFETCH(int, caretBefore);
        QFETCH(QString, keys);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        // The key edits and their Hexa boxes are enabled only with CheckWep (see
        // securityBoxesExclude); the Hexa box then gives key 1 its 10-digit limit at the default
        // 64 bits.
        Control<QCheckBox>(fields, "CheckWep")->click();
        Control<QCheckBox>(fields, "CheckHexaWepKey1")->click();
        QLineEdit *edit = Control<QLineEdit>(fields, "EditWepKey1");
        QCOMPARE(TypingMaxLength(edit), 10);
        edit->setText(start);
        if (caretBefore >= 0)
            edit->setCursorPosition(caretBefore);
        TypeKeys(edit, keys);
        QTEST(edit->text(), "text");
        QTEST(edit->cursorPosition(), "caret");
        QTEST(FieldLook(edit), "look");
    }

    // The password edit judges its text as a 32-digit hexadecimal digest only while CheckMD5 is
    // ticked.
    void md5Password()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        QCheckBox *checkMD5 = Control<QCheckBox>(fields, "CheckMD5");
        QLineEdit *edit = Control<QLineEdit>(fields, "EditVorlPassword");
        // Without MD5 any text is Normal.
        TypeKeys(edit, QStringLiteral("mot"));
        QCOMPARE(FieldLook(edit), TFieldLook::Normal);
        // Emptied before ticking, so the digest typed next starts from nothing.
        edit->clear();
        checkMD5->click();
        QCOMPARE(TypingMaxLength(edit), 32);
        QCOMPARE(FieldLook(edit), TFieldLook::Flagged); // empty is not a digest
        // The g is refused as not hexadecimal and the final 9 as a 33rd digit, leaving exactly 32
        // digits in both cases.
        TypeKeys(edit, QStringLiteral("0g123456789abcdef0123456789ABCDEF9"));
        QCOMPARE(edit->text(), QStringLiteral("0123456789abcdef0123456789ABCDEF"));
        QCOMPARE(FieldLook(edit), TFieldLook::Normal);
        // 31 digits are no digest, so flagged again.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(FieldLook(edit), TFieldLook::Flagged);
        // The agent's box runs the same handler, which looks at CheckMD5 only.
        Control<QCheckBox>(fields, "CheckConfAgent")->click();
        QCOMPARE(FieldLook(edit), TFieldLook::Flagged);
        checkMD5->click();
        // Unticking MD5 lifts the limit and the flag: the 31 digits are now a plain password.
        QCOMPARE(TypingMaxLength(edit), NoMaxLength);
        QCOMPARE(FieldLook(edit), TFieldLook::Normal);
        // With no hexadecimal rule left, letters are appended to the old digits, 34 characters in
        // all.
        TypeKeys(edit, QStringLiteral("xyz"));
        QCOMPARE(edit->text(), QStringLiteral("0123456789abcdef0123456789ABCDExyz"));
    }

    // The typing limits hold for text that comes in without a key: the
    // edit's own context-menu Paste (its paste() slot) and a drop.
    void pasteAndDropFiltered_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("start"); // all of it selected before a paste
        // The pasted or dropped text, taken whole or refused whole.
        QTest::addColumn<QString>("incoming");
        // true: a drag and drop; false: the context menu's Paste.
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("text");
        // Too long for a tolerance, so refused whole rather than cut: the field stays empty.
        QTest::newRow("paste 1234567 into a tolerance") << "EditRepCheckTolerance"
                                                        << ""
                                                        << "1234567" << false << "";
        QTest::newRow("drop 1234567 into a tolerance") << "EditRepCheckTolerance"
                                                       << ""
                                                       << "1234567" << true << "";
        // Two digits fit, so both paste and drop take them.
        QTest::newRow("paste 12 into a tolerance") << "EditRepCheckTolerance"
                                                   << ""
                                                   << "12" << false << "12";
        QTest::newRow("drop 12 into a tolerance") << "EditRepCheckTolerance"
                                                  << ""
                                                  << "12" << true << "12";
        // Unlike typing, where the 1 would stay, a pasted 1a is refused whole.
        QTest::newRow("paste a letter into a tolerance") << "EditRepCheckTolerance"
                                                         << ""
                                                         << "1a" << false << "";
        // A refused drop leaves the start text 5 in place.
        QTest::newRow("drop a letter into a tolerance") << "EditDoubleScanCheckTolerance"
                                                        << "5"
                                                        << "a" << true << "5";
        // The whole start is selected, so the limit is judged on what the paste leaves, 1234, not
        // on 9999 with 1234 added.
        QTest::newRow("paste over the selection") << "EditRepCheckTolerance"
                                                  << "9999"
                                                  << "1234" << false << "1234";
        // Six digits are more than a port holds, so nothing is pasted.
        QTest::newRow("paste 123456 into the port") << "EditServerPort"
                                                    << ""
                                                    << "123456" << false << "";
        // 13 digits are over the 10 of a 64-bit hexadecimal key: refused, not cut to 10.
        QTest::newRow("paste 13 into a hexa key of 10") << "EditWepKey1"
                                                        << ""
                                                        << "0123456789ABC" << false << "";
        QTest::newRow("drop 13 into a hexa key of 10") << "EditWepKey1"
                                                       << ""
                                                       << "0123456789ABC" << true << "";
        // Five hexadecimal digits are under the limit, so they go in although the key is
        // incomplete.
        QTest::newRow("paste 5 into a hexa key") << "EditWepKey1"
                                                 << ""
                                                 << "01234" << false << "01234";
        // One bad digit at the end refuses the whole text.
        QTest::newRow("paste ending with x into a hexa key") << "EditWepKey1"
                                                             << ""
                                                             << "0123x" << false << "";
    }
    // WEP and Hexa key 1 are ticked for every row, so the WEP key rows meet the 10-digit
    // hexadecimal rule; the other fields do not depend on them.
    void pasteAndDropFiltered()
    {
        QFETCH(QString, field);
        QFETCH(QString, start);
        QFETCH(QString, incoming);
        QFETCH(bool, drop);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        Control<QCheckBox>(form.Form(), "CheckWep")->click();
        Control<QCheckBox>(form.Form(), "CheckHexaWepKey1")->click();
        auto *edit = form.findChild<QLineEdit *>(field);
        edit->setText(start);
        if (drop) {
            // A drag comes in, then drops where it was taken.
            QMimeData data;
            data.setText(incoming);
            const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
            // Sent straight to the edit without a real drag; copy and move are both offered, as a
            // source that moves its text would offer them.
            QDragEnterEvent enter(QPoint(2, 2), actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QFETCH(QString, text);
            // A refused text is not taken at all: a source that would move
            // it keeps it.
            QCOMPARE(enter.isAccepted(), text != start);
            // Only an accepted enter is followed by the drop itself, which must be accepted too.
            if (enter.isAccepted()) {
                QDropEvent event(QPointF(2, 2), actions, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(edit, &event);
                QVERIFY(event.isAccepted());
            }
        } else {
            QGuiApplication::clipboard()->setText(incoming);
            edit->selectAll();
            // The context menu's Paste, which calls the edit's paste() slot.
            const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            // The Paste action is found by the native shortcut its text ends with, after a tab,
            // rather than by its label.
            const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
            QAction *paste = nullptr;
            for (QAction *action : menu->actions())
                if (action->text().endsWith(QLatin1Char('\t') + shortcut))
                    paste = action;
            // Paste is enabled only when the clipboard holds text for the edit to take.
            QVERIFY(paste && paste->isEnabled());
            paste->trigger();
        }
        QTEST(edit->text(), "text");
    }

    // --- security boxes, key lengths -----------------------------------------------

    void securityBoxesExclude_data()
    {
        QTest::addColumn<QString>("first");  // ticked before
        QTest::addColumn<QString>("then");   // clicked
        QTest::addColumn<QString>("ticked"); // the boxes ticked after, among Wep Wpa Wpa2 Eap
        // Whether all ten WEP controls listed below are enabled afterwards.
        QTest::addColumn<bool>("wepControls");
        QTest::addColumn<bool>("passphrase");
        QTest::addColumn<bool>("eapEdits");
        // The four boxes exclude each other: ticking WPA unticks WEP, leaving only WPA.
        QTest::newRow("WPA over WEP") << "CheckWep"
                                      << "CheckWpa"
                                      << "CheckWpa" << false << true << false;
        QTest::newRow("WPA 2 over WPA") << "CheckWpa"
                                        << "CheckWpa2"
                                        << "CheckWpa2" << false << true << false;
        QTest::newRow("WPA over WPA 2") << "CheckWpa2"
                                        << "CheckWpa"
                                        << "CheckWpa" << false << true << false;
        // EAP takes over from WPA and the passphrase is disabled with it.
        QTest::newRow("EAP over WPA") << "CheckWpa"
                                      << "CheckEap"
                                      << "CheckEap" << false << false << true;
        QTest::newRow("WEP over EAP") << "CheckEap"
                                      << "CheckWep"
                                      << "CheckWep" << true << false << false;
        // Clicking the same box twice ticks and unticks it: none is ticked and every dependent
        // control is disabled.
        QTest::newRow("unticking WPA ticks nothing") << "CheckWpa"
                                                     << "CheckWpa"
                                                     << "" << false << false << false;
        QTest::newRow("unticking WEP") << "CheckWep"
                                       << "CheckWep"
                                       << "" << false << false << false;
        QTest::newRow("unticking EAP") << "CheckEap"
                                       << "CheckEap"
                                       << "" << false << false << false;
    }
    void securityBoxesExclude()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(QString, ticked);
        QFETCH(bool, wepControls);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        // Both clicks go through click(), as a user's would, so the box handlers run for each.
        form.findChild<QCheckBox *>(first)->click();
        form.findChild<QCheckBox *>(then)->click();
        // Names of the ticked boxes in the fixed order Wep, Wpa, Wpa2, Eap, joined by spaces; an
        // empty text means none.
        QStringList on;
        for (QCheckBox *box : {Control<QCheckBox>(fields, "CheckWep"), Control<QCheckBox>(fields, "CheckWpa"),
                               Control<QCheckBox>(fields, "CheckWpa2"), Control<QCheckBox>(fields, "CheckEap")})
            if (box->isChecked())
                on << box->objectName();
        QCOMPARE(on.join(QLatin1Char(' ')), ticked);
        // The two lists, four key edits and four Hexa boxes are enabled or disabled together.
        for (QWidget *control : std::initializer_list<QWidget *>{
                 Control<QComboBox>(fields, "ComboDefaultKey"), Control<QComboBox>(fields, "ComboWepKeyLen"),
                 Control<QLineEdit>(fields, "EditWepKey1"), Control<QLineEdit>(fields, "EditWepKey2"),
                 Control<QLineEdit>(fields, "EditWepKey3"), Control<QLineEdit>(fields, "EditWepKey4"),
                 Control<QCheckBox>(fields, "CheckHexaWepKey1"), Control<QCheckBox>(fields, "CheckHexaWepKey2"),
                 Control<QCheckBox>(fields, "CheckHexaWepKey3"), Control<QCheckBox>(fields, "CheckHexaWepKey4")})
            QVERIFY2(control->isEnabled() == wepControls, qPrintable(control->objectName()));
        QTEST(Control<QLineEdit>(fields, "EditWpaPassphrase")->isEnabled(), "passphrase");
        QTEST(Control<QLineEdit>(fields, "EditEapId")->isEnabled(), "eapEdits");
        QTEST(Control<QLineEdit>(fields, "EditEapPassword")->isEnabled(), "eapEdits");
    }

    // Key limits follow the key length list and each key's Hexa box: 5 or 13 characters as text,
    // 10 or 26 digits in hexadecimal, for 64 or 128 bits.
    void keyLengthsAndLooks()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        QLineEdit *editWepKey2 = Control<QLineEdit>(fields, "EditWepKey2");
        QComboBox *comboWepKeyLen = Control<QComboBox>(fields, "ComboWepKeyLen");
        QLineEdit *editWepKey3 = Control<QLineEdit>(fields, "EditWepKey3");
        QLineEdit *editWepKey1 = Control<QLineEdit>(fields, "EditWepKey1");
        Control<QCheckBox>(fields, "CheckWep")->click();
        // 13 characters set from code at 64 bits, where a text key holds 5.
        editWepKey1->setText(QStringLiteral("abcdefghijklm"));
        // 12 characters: neither 5 nor 13, so wrong at both lengths.
        editWepKey3->setText(QStringLiteral("abcdefghijkl"));
        QCOMPARE(FieldLook(editWepKey1),
                 TFieldLook::Flagged);                                  // 13 characters for 64 bits
        QCOMPARE(editWepKey1->text(), QStringLiteral("abcdefghijklm")); // never cut

        // The length is picked by key, since an index set from code runs no handler (see
        // controlEventRules).
        comboWepKeyLen->setFocus();
        QTest::keyClick(comboWepKeyLen, Qt::Key_Down); // the user picks "128 bits"
        Control<QCheckBox>(fields, "CheckHexaWepKey2")->click();
        // Key 2 is hexadecimal at 128 bits, so 26 digits; the text keys get 13.
        QCOMPARE(TypingMaxLength(editWepKey2), 26);
        for (QLineEdit *edit : {editWepKey1, editWepKey3, Control<QLineEdit>(fields, "EditWepKey4")})
            QCOMPARE(TypingMaxLength(edit), 13);
        // At 128 bits key 1's 13 characters are exactly right and it turns Normal, while key 3's
        // 12 stay flagged.
        QCOMPARE(FieldLook(editWepKey1), TFieldLook::Normal);
        QCOMPARE(FieldLook(editWepKey3), TFieldLook::Flagged);
        QVERIFY(ShowsFlaggedColours(editWepKey3));
        QCOMPARE(FieldLook(editWepKey2),
                 TFieldLook::Normal); // empty, whatever the others hold

        // Key 1 in "Hexa" form is now too short, as 26 are needed.
        Control<QCheckBox>(fields, "CheckHexaWepKey1")->click();
        // The limit is now 26, but the 13 characters already in key 1 are kept whole and flagged.
        QCOMPARE(TypingMaxLength(editWepKey1), 26);
        QCOMPARE(FieldLook(editWepKey1), TFieldLook::Flagged);
        QCOMPARE(editWepKey1->text(), QStringLiteral("abcdefghijklm"));
    }

    // --- the three control-event rules -------------------------------------------------

    void controlEventRules()
    {
        // Which changes run the control handlers: a list's index set from code does not, a box set
        // from code does when its state changes, an edit's text set from code does.
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        QLineEdit *editServerPort = Control<QLineEdit>(fields, "EditServerPort");
        QCheckBox *checkWpa = Control<QCheckBox>(fields, "CheckWpa");
        QCheckBox *checkWep = Control<QCheckBox>(fields, "CheckWep");
        QLineEdit *editLocalIp = Control<QLineEdit>(fields, "EditLocalIp");
        QLineEdit *editWpaPassphrase = Control<QLineEdit>(fields, "EditWpaPassphrase");
        QComboBox *comboWepKeyLen = Control<QComboBox>(fields, "ComboWepKeyLen");
        QLineEdit *editWepKey1 = Control<QLineEdit>(fields, "EditWepKey1");
        checkWep->click();
        // 5 characters fit a 64-bit text key, so Normal.
        editWepKey1->setText(QStringLiteral("abcde"));
        QCOMPARE(FieldLook(editWepKey1), TFieldLook::Normal);

        // A list's index set from code runs no handler...
        comboWepKeyLen->setCurrentIndex(1);
        // Index 1 is 128 bits, yet the limit is still the 5 of 64 bits and the look unchanged: the
        // handler did not run.
        QCOMPARE(TypingMaxLength(editWepKey1), 5);
        QCOMPARE(FieldLook(editWepKey1), TFieldLook::Normal);
        // ...the user's choice does.
        QTest::keyClick(comboWepKeyLen, Qt::Key_Up);
        QTest::keyClick(comboWepKeyLen, Qt::Key_Down);
        QCOMPARE(TypingMaxLength(editWepKey1), 13);
        QCOMPARE(FieldLook(editWepKey1), TFieldLook::Flagged);

        // A box set from code runs its handler, only when its state changes.
        checkWpa->setChecked(true);
        QVERIFY(editWpaPassphrase->isEnabled());
        QVERIFY(!checkWep->isChecked());
        // Disabled by hand; setting the box to the state it already has runs nothing, so it stays
        // disabled.
        editWpaPassphrase->setEnabled(false);
        checkWpa->setChecked(true);
        QVERIFY(!editWpaPassphrase->isEnabled());

        // An edit's text set from code runs its check.
        editServerPort->setText(QStringLiteral("70000"));
        QCOMPARE(editServerPort->text(), QStringLiteral("80"));

        // DHCP leaves the addresses enabled and editable.
        Control<QCheckBox>(fields, "CheckDHCP")->click();
        QVERIFY(editLocalIp->isEnabled());
        editLocalIp->clear();
        // After 10 a third digit could still give a part of at most 109, so no dot is added and
        // the text stays 10.
        TypeKeys(editLocalIp, QStringLiteral("10"));
        QCOMPARE(editLocalIp->text(), QStringLiteral("10"));
    }

    // A text longer than the limit, put in from a document, stays whole:
    // the user can shorten it but not lengthen it.
    void longTextFromCodeStaysWhole()
    {
        // A text key at 64 bits holds 5 characters; key 4 is set from code with 7.
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        Control<QCheckBox>(form.Form(), "CheckWep")->click();
        QLineEdit *edit = Control<QLineEdit>(form.Form(), "EditWepKey4");
        edit->setText(QStringLiteral("abcdefg"));
        // Set from code, the 7 characters are kept, not cut, and the field is flagged.
        QCOMPARE(edit->text(), QStringLiteral("abcdefg"));
        QCOMPARE(FieldLook(edit), TFieldLook::Flagged);
        // Over the limit, a typed letter is refused.
        TypeKeys(edit, QStringLiteral("h"));
        QCOMPARE(edit->text(), QStringLiteral("abcdefg"));
        TypeKeys(edit, QStringLiteral("\b"));
        QTest::keyClick(edit, Qt::Key_Left); // two separate steps to undo
        QTest::keyClick(edit, Qt::Key_Right);
        TypeKeys(edit, QStringLiteral("\b"));
        // After the second Backspace 5 characters are left, the right length, so Normal.
        QCOMPARE(edit->text(), QStringLiteral("abcde"));
        QCOMPARE(FieldLook(edit), TFieldLook::Normal);
        // Undoing one step brings a longer text back; it still cannot grow.
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("abcdef"));
        // Over the limit again, so both letters are refused.
        TypeKeys(edit, QStringLiteral("hi"));
        QCOMPARE(edit->text(), QStringLiteral("abcdef"));
    }
};

ORVANDEL_TEST_MAIN(TstFormChecks)

} // namespace
} // namespace tst_form_checks

#include "tst_form_checks.moc"

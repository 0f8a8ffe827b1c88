/*
 * Tests the live checks on configuration edits (address, port, 64-bit hex key, MD5 digest) by
 * driving a TCheckedEdit through TTyping, which edits the text the way a line edit would and then
 * calls that kind's change handler. The constructor must run first: it sets both the text and the
 * last accepted text, and it sets the edit's maximum length or mode. Run, Put and PutWhole then
 * change the field. Data rows give the start state, the keys and the expected text, caret and
 * look. Other slots call the handlers and the key length and MD5 toggles directly. Each check also
 * compares LastAccepted, since a refused change restores it.
 */
#include "conversion_error.h"
#include "input_checks.h"
#include "test_registry.h"

#include <QTest>

#include <functional>

namespace tst_input_checks {
namespace {

namespace {
// One edit with its live check, driven the way a user drives a line edit:
// a typed character replaces the selection or goes in at the caret unless
// the edit is full (or, for a numbers-only edit, the key is not a digit);
// then the change handler runs. Keys in a script: '\b' backspace, '<' caret
// one left, '^' select all; any other character is typed.
struct TTyping
{
    // Picks both the setup done in the constructor and the handler that Changed calls.
    enum TKind { Address, Port, HexKey64, Md5 };

    TTyping(TKind kind, const QString &text, int cursor) : Kind(kind)
    {
        // Both are set to the start text, so a refusal on the very first key puts the start text
        // back rather than an empty one.
        Field.Edit.Text = Field.LastAccepted = text;
        // A cursor of -1 puts the caret at the end: start "1.2.3." gives caret 6.
        Field.Edit.Cursor = cursor < 0 ? int(text.size()) : cursor;
        switch (kind) {
        // Five digits are enough for 65535; a sixth key is dropped by Run's length check before
        // the handler sees it.
        case Port: Field.Edit.MaxLength = 5; break;
        // Length choice 0 in Hexa form gives a maximum of 10, as keyLengths shows for key 2, so
        // "0123456789" fills the edit.
        case HexKey64: ApplyWepKeyLength(Field.Edit, 0, true); break;
        // Ticking MD5 sets the maximum to 32 and judges the current text at once; an empty start
        // is flagged.
        case Md5: CheckMD5Click(Field.Edit, true); break;
        // No setup: the address handler sets the maximum length itself once something is typed
        // (15, see addressMaxLength).
        case Address: break;
        }
    }

    // Runs after every change that Run or Put makes; true selects the Hexa form of the key and the
    // MD5 form of the password.
    void Changed()
    {
        switch (Kind) {
        case Address: EditAddressChange(Field); break;
        case Port: EditPortChange(Field); break;
        case HexKey64: EditWepKeyChange(Field, true); break;
        case Md5: EditVorlPasswordChange(Field, true); break;
        }
    }

    void Run(const QString &keys)
    {
        // Keys are applied one at a time, each against the text and caret that the previous key
        // and its handler left.
        for (const QChar key : keys) {
            TEditState &e = Field.Edit;
            // Select-all only sets a flag: the text is cleared when the next character is typed,
            // and a backspace or caret move in between leaves the flag set.
            if (key == QLatin1Char('^')) {
                m_selectAll = true;
            } else if (key == QLatin1Char('<')) {
                // Moving the caret is not a change, so no handler runs; the caret stops at 0.
                e.Cursor = qMax(0, e.Cursor - 1);
            } else if (key == QLatin1Char('\b')) {
                // Backspace at the start changes nothing and so runs no handler.
                if (e.Cursor == 0)
                    continue;
                e.Text.remove(e.Cursor - 1, 1);
                --e.Cursor;
                Changed();
            } else {
                // A port edit takes digits only, so a letter is dropped here and "80" + "x" stays
                // "80" with no handler call.
                if (Kind == Port && !key.isDigit())
                    continue;
                // The selection is cleared before the length check, so typing over a full edit
                // still goes in: "192." with "^5" gives "5".
                if (m_selectAll) {
                    e.Text.clear();
                    e.Cursor = 0;
                    m_selectAll = false;
                }
                // A full edit drops the key silently: "0123456789" at maximum 10 refuses "A"
                // without running the handler.
                if (e.Text.size() >= e.MaxLength)
                    continue;
                // The key goes in at the caret, and the caret moves past it before the handler
                // judges the new text.
                e.Text.insert(e.Cursor, key);
                ++e.Cursor;
                Changed();
            }
        }
    }

    // Text set from code outside the mapping: runs the handler as typing does.
    void Put(const QString &text)
    {
        // PutText sets the text and then calls the lambda, so the handler judges the text as it
        // would judge a keystroke and may throw, as pastedPortNotANumber shows.
        PutText(Field.Edit, text, [this] { Changed(); });
    }

    // Text of a configuration (File Open, Get Config): taken whole.
    void PutWhole(const QString &text)
    {
        // These paths skip the live check: the text is taken whole, the caret goes to its end and
        // it becomes the last accepted text; only the look shows whether it would pass.
        switch (Kind) {
        case Address: PutAddressText(Field, text); break;
        case Port: PutPortText(Field, text); break;
        case HexKey64: PutWepKeyText(Field, text, true); break;
        case Md5: PutPasswordText(Field, text, true); break;
        }
    }

    TKind Kind;
    // Holds the edit state (text, caret, maximum length, look) together with the last text the
    // check accepted.
    TCheckedEdit Field;

private:
    // A pending select-all; only a typed character clears it.
    bool m_selectAll = false;
};
} // namespace

} // namespace
} // namespace tst_input_checks

// QTest data columns need the enum registered as a metatype, and Q_DECLARE_METATYPE has to be used
// outside any namespace, hence the namespaces are closed around it.
Q_DECLARE_METATYPE(tst_input_checks::TTyping::TKind)

namespace tst_input_checks {
namespace {

class TestInputChecks : public QObject
{
    Q_OBJECT
private slots:
    // Starting text (also the last accepted text) with the caret (-1: at the
    // end), the keys, then the text, caret and look the field ends with.
    void typing_data()
    {
        QTest::addColumn<TTyping::TKind>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("flagged");
        // Builds one row from UTF-8 literals so the table stays one line per case, in column
        // order.
        const auto row = [](const char *name, TTyping::TKind kind, const char *start, int cursor, const char *keys,
                            const char *text, int caret, bool flagged) {
            QTest::newRow(name) << kind << QString::fromUtf8(start) << cursor << QString::fromUtf8(keys)
                                << QString::fromUtf8(text) << caret << flagged;
        };
        using T = TTyping;
        // A third digit after 30 would be at least 300, over 255, so the part is complete and a
        // dot is added: caret 3, still flagged as incomplete.
        row("3 then 0 adds the dot", T::Address, "", -1, "30", "30.", 3, true);
        row("1 9 2 adds the dot", T::Address, "", -1, "192", "192.", 4, true);
        // 19 can still become 190 to 199, so no dot yet.
        row("19 waits for a third digit", T::Address, "", -1, "19", "19", 2, true);
        // After 25 a third digit can still fit (250 to 255); 255 is then complete, giving "255."
        // with caret 4.
        row("25 waits, 255 completes", T::Address, "", -1, "255", "255.", 4, true);
        // A part starting with 0 can take no more digits, since leading zeros are refused, so it
        // is complete at once.
        row("a part 0 is complete", T::Address, "", -1, "0", "0.", 2, true);
        row("whole address by digits only", T::Address, "", -1, "100001", "100.0.0.1", 9, false);
        row("dots typed by hand", T::Address, "", -1, "1.2.3.4", "1.2.3.4", 7, false);
        row("256 refused at the 6", T::Address, "1.2.3.", -1, "256", "1.2.3.25", 8, false);
        // Typing 3 then 0 in the third part gives 30, which is complete and gets its dot:
        // "1.2.30.", caret 7.
        row("third part 300 refused", T::Address, "1.2.", -1, "30", "1.2.30.", 7, true);
        row("leading zero refused", T::Address, "1.2.3.", -1, "01", "1.2.3.0", 7, false);
        row("letter refused", T::Address, "", -1, "a", "", 0, false);
        row("letter after digits refused", T::Address, "", -1, "19a", "19", 2, true);
        row("lone dot refused", T::Address, "", -1, ".", "", 0, false);
        row("double dot refused", T::Address, "1.", -1, ".", "1.", 2, true);
        row("dot after a complete address refused", T::Address, "1.2.3.4", -1, ".", "1.2.3.4", 7, false);
        // The added dot and the digit before it go together: "192." with backspace gives "19".
        row("deleting the added dot deletes the digit", T::Address, "", -1, "192\b", "19", 2, true);
        row("deleting a digit is accepted", T::Address, "1.2.3.44", -1, "\b", "1.2.3.4", 7, false);
        // The x goes in at caret 3 and moves the caret to 4; the refusal restores the text and the
        // caret ends one left, back at 3.
        row("refused in the middle: caret one left", T::Address, "192.168.1.1", 3, "x", "192.168.1.1", 3, false);
        // Select-all, then 5, replaces "192." with "5"; a lone 5 could still grow, so the field
        // stays flagged.
        row("typing over a whole address", T::Address, "192.", -1, "^5", "5", 1, true);

        // 65535 is the largest port accepted; 65536 is refused by the handler, not by the length
        // check.
        row("fifth digit up to 65535", T::Port, "6553", -1, "5", "65535", 5, false);
        row("fifth digit over 65535 refused", T::Port, "6553", -1, "6", "6553", 4, false);
        row("sixth digit refused", T::Port, "65535", -1, "1", "65535", 5, false);
        // The 9 at caret 0 would make 97000; after the refusal the caret goes back to 0.
        row("refused in front: caret one left", T::Port, "7000", 0, "9", "7000", 0, false);
        row("letters never reach the port", T::Port, "80", -1, "x", "80", 2, false);

        // Fewer than 10 hex digits is flagged, whether or not the key is refused.
        row("hex key refuses x", T::HexKey64, "01", -1, "x", "01", 2, true);
        row("hex key accepts B", T::HexKey64, "01", -1, "B", "01B", 3, true);
        row("hex key full is normal", T::HexKey64, "", -1, "0123456789", "0123456789", 10, false);
        row("hex key takes at most 10", T::HexKey64, "0123456789", -1, "A", "0123456789", 10, false);
        // The g at caret 2 is refused and the caret stays at 2; "0123" is still short, so flagged.
        row("hex key refused in the middle", T::HexKey64, "0123", 2, "g", "0123", 2, true);

        // Exactly 32 hex characters is the only length shown normal.
        row("digest of 32 is normal", T::Md5, "0123456789abcdef0123456789abcde", -1, "f",
            "0123456789abcdef0123456789abcdef", 32, false);
        row("digest refuses g", T::Md5, "0123", -1, "g", "0123", 4, true);
        row("digest takes at most 32", T::Md5, "0123456789abcdef0123456789abcdef", -1, "0",
            "0123456789abcdef0123456789abcdef", 32, false);
    }
    void typing()
    {
        QFETCH(TTyping::TKind, kind);
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, flagged);
        // Builds the field from the row's start text and caret, then replays the keys.
        TTyping typing(kind, start, cursor);
        typing.Run(keys);
        QCOMPARE(typing.Field.Edit.Text, text);
        QCOMPARE(typing.Field.Edit.Cursor, caret);
        QCOMPARE(typing.Field.Edit.Look == TFieldLook::Flagged, flagged);
        // What the check left is what a later refusal puts back.
        QCOMPARE(typing.Field.LastAccepted, text);
    }

    // An incomplete address lets the user type up to 15 characters.
    void addressMaxLength()
    {
        TTyping typing(TTyping::Address, QString(), -1);
        typing.Run(QStringLiteral("1"));
        QCOMPARE(typing.Field.Edit.MaxLength, 15);
    }

    // Texts of a configuration are taken whole, never mixed with what the
    // field held: the look tells whether the field validation takes them,
    // and the live check then judges only what is typed after.
    void textFromDocument_data()
    {
        QTest::addColumn<TTyping::TKind>("kind");
        QTest::addColumn<QString>("put");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QString>("keys");  // typed after
        QTest::addColumn<QString>("typed"); // the text then
        using T = TTyping;
        const auto row = [](const char *name, T::TKind kind, const char *put, bool flagged, const char *keys,
                            const char *typed) {
            QTest::newRow(name) << kind << QString::fromUtf8(put) << flagged << QString::fromUtf8(keys)
                                << QString::fromUtf8(typed);
        };
        // Each row puts a whole text, expects the look, then types the keys and expects the text
        // left.
        row("address", T::Address, "192.168.100.254", false, "", "192.168.100.254");
        // Texts the live check would refuse (leading zero, part above 255, missing part) are kept
        // unchanged and shown flagged.
        row("address with leading zero kept", T::Address, "010.0.0.1", true, "", "010.0.0.1");
        row("address part above 255 kept", T::Address, "10.0.0.300", true, "", "10.0.0.300");
        row("incomplete address kept", T::Address, "1.2.3", true, "", "1.2.3");
        row("empty address", T::Address, "", false, "", "");
        // A trailing dot after four parts is not flagged here, though typing a dot there is
        // refused (see the typing rows).
        row("address with a trailing dot passes", T::Address, "1.2.3.4.", false, "", "1.2.3.4.");
        // The 5 typed at the end of a kept address is refused, so the kept text stays and stays
        // last accepted.
        row("typing on a kept address is judged", T::Address, "010.0.0.1", true, "5", "010.0.0.1");
        // Select-all followed by a valid address replaces the kept text through the live check,
        // key by key.
        row("a kept address can be typed over", T::Address, "010.0.0.1", true, "^10.0.0.1", "10.0.0.1");
        row("port 70000 kept", T::Port, "70000", true, "", "70000");
        // Backspace on the kept "70000" gives "7000", which the port check accepts.
        row("port 70000 shortened", T::Port, "70000", true, "\b", "7000");
        row("port not a number kept", T::Port, "12a45", true, "", "12a45");
        row("port 8080", T::Port, "8080", false, "", "8080");
        // The 16 characters are not cut to the maximum of 10; the field is flagged instead.
        row("hex key longer than its maximum stays whole", T::HexKey64, "0123456789ABCDEF", true, "",
            "0123456789ABCDEF");
        row("hex key not hexadecimal kept", T::HexKey64, "012345678g", true, "", "012345678g");
        row("hex key of 10", T::HexKey64, "012345678a", false, "", "012345678a");
        // A refusal after a kept text puts the kept text back, since it is the last accepted one.
        row("x typed after a kept key is refused", T::HexKey64, "012g", true, "x", "012g");
        row("digest short is flagged", T::Md5, "abc", true, "", "abc");
        row("digest of 32", T::Md5, "0123456789abcdef0123456789ABCDEF", false, "", "0123456789abcdef0123456789ABCDEF");
        // An empty digest is flagged, unlike an empty address.
        row("no digest is flagged", T::Md5, "", true, "", "");
    }
    void textFromDocument()
    {
        QFETCH(TTyping::TKind, kind);
        QFETCH(QString, put);
        QFETCH(bool, flagged);
        QFETCH(QString, keys);
        // The start text differs from every put text, so a result that mixed the two would show.
        TTyping typing(kind, kind == TTyping::Address ? QStringLiteral("1.1.1.1") : QStringLiteral("12"), -1);
        typing.PutWhole(put);
        QCOMPARE(typing.Field.Edit.Text, put);
        QCOMPARE(typing.Field.Edit.Cursor, int(put.size()));
        QCOMPARE(typing.Field.LastAccepted, put);
        QCOMPARE(typing.Field.Edit.Look == TFieldLook::Flagged, flagged);
        typing.Run(keys);
        // QTEST compares against the current row's "typed" column.
        QTEST(typing.Field.Edit.Text, "typed");
        QTEST(typing.Field.LastAccepted, "typed");
    }

    // A pasted port that is not a number is a conversion error; the field
    // keeps the text and its last accepted text stays.
    void pastedPortNotANumber()
    {
        TTyping typing(TTyping::Port, QStringLiteral("80"), -1);
        // The handler throws TConversionError on a port text that is not a number; the text stays
        // in the edit and the last accepted text is not moved.
        QVERIFY_THROWS_EXCEPTION(TConversionError, typing.Put(QStringLiteral("8a080")));
        QCOMPARE(typing.Field.Edit.Text, QStringLiteral("8a080"));
        QCOMPARE(typing.Field.LastAccepted, QStringLiteral("80"));
        // The field is usable afterwards: the next change is judged normally.
        typing.Put(QStringLiteral("443"));
        // The throw left nothing that blocks the next check.
        QCOMPARE(typing.Field.LastAccepted, QStringLiteral("443"));
    }

    // After ticking MD5 over a plain password, typing cannot add anything
    // that is not hexadecimal, and the field shows the text will not pass.
    void md5TickedOverPlainPassword()
    {
        TCheckedEdit password;
        password.Edit.Text = QStringLiteral("hello");
        password.Edit.Cursor = 5;
        // In plain form the password takes any text and has no maximum length.
        EditVorlPasswordChange(password, false);
        QCOMPARE(password.LastAccepted, QStringLiteral("hello"));
        QCOMPARE(password.Edit.MaxLength, NoMaxLength);

        // Ticking MD5 sets the maximum to 32 and flags "hello", which is short and not
        // hexadecimal; the text itself is kept.
        CheckMD5Click(password.Edit, true);
        QCOMPARE(password.Edit.MaxLength, 32);
        QVERIFY(password.Edit.Look == TFieldLook::Flagged);
        // Appends directly as a keystroke would, then runs the handler in MD5 form, which refuses
        // the x and restores "hello".
        password.Edit.Text += QLatin1Char('x');
        password.Edit.Cursor = 6;
        EditVorlPasswordChange(password, true);
        QCOMPARE(password.Edit.Text, QStringLiteral("hello"));
        QVERIFY(password.Edit.Look == TFieldLook::Flagged);

        // Unticking removes the maximum and the flag, so the same x is then accepted.
        CheckMD5Click(password.Edit, false);
        QCOMPARE(password.Edit.MaxLength, NoMaxLength);
        QVERIFY(password.Edit.Look == TFieldLook::Normal);
        password.Edit.Text += QLatin1Char('x');
        password.Edit.Cursor = 6;
        EditVorlPasswordChange(password, false);
        QCOMPARE(password.Edit.Text, QStringLiteral("hellox"));
    }

    void checkMD5Click_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("32 hex") << QStringLiteral("0123456789abcdef0123456789ABCDEF") << false;
        QTest::newRow("31 hex") << QStringLiteral("0123456789abcdef0123456789ABCDE") << true;
        QTest::newRow("32 with g") << QStringLiteral("0123456789abcdef0123456789ABCDEg") << true;
    }
    // Ticking MD5 only sets the look from the text; it never changes the text.
    void checkMD5Click()
    {
        QFETCH(QString, text);
        QFETCH(bool, flagged);
        TEditState edit;
        edit.Text = text;
        CheckMD5Click(edit, true);
        QCOMPARE(edit.Look == TFieldLook::Flagged, flagged);
        QCOMPARE(edit.Text, text);
    }

    // "128 bits" with key 2 in Hexa form: 26 for key 2, 13 for the others;
    // each key's look depends only on its own text; nothing is cut.
    void keyLengths()
    {
        // Key 4 stays empty, and an empty key is shown normal under any length.
        std::array<TEditState, 4> keys;
        keys[0].Text = QStringLiteral("abcdefghijklm");              // 13, ASCII
        keys[1].Text = QStringLiteral("0123456789abcdef0123456789"); // 26, Hexa
        keys[2].Text = QStringLiteral("abcdefghijkl");               // 12, ASCII
        const std::array<bool, 4> hexa{false, true, false, false};
        // Length choice 1 is 128 bits: key 2, in Hexa form, gets 26 and the others get 13.
        ComboWepKeyLenChange(keys, 1, hexa);
        QCOMPARE(keys[0].MaxLength, 13);
        QCOMPARE(keys[1].MaxLength, 26);
        QCOMPARE(keys[2].MaxLength, 13);
        QCOMPARE(keys[3].MaxLength, 13);
        QVERIFY(keys[0].Look == TFieldLook::Normal);
        QVERIFY(keys[1].Look == TFieldLook::Normal);
        // 12 characters against a maximum of 13 is flagged.
        QVERIFY(keys[2].Look == TFieldLook::Flagged);
        QVERIFY(keys[3].Look == TFieldLook::Normal);

        // Choice 0 gives 5 for ASCII keys and 10 for Hexa ones; key 1's 13 characters are kept and
        // flagged rather than cut.
        ComboWepKeyLenChange(keys, 0, hexa);
        QCOMPARE(keys[0].MaxLength, 5);
        QCOMPARE(keys[1].MaxLength, 10);
        QCOMPARE(keys[0].Text.size(), 13);
        QVERIFY(keys[0].Look == TFieldLook::Flagged);
        QVERIFY(keys[3].Look == TFieldLook::Normal);

        // No selection counts as "128 bits".
        ApplyWepKeyLength(keys[0], -1, false);
        QCOMPARE(keys[0].MaxLength, 13);
        QVERIFY(keys[0].Look == TFieldLook::Normal);
    }

    // An ASCII key accepts any character; its look follows its length.
    void asciiKey()
    {
        TCheckedEdit key;
        // Choice 0 in ASCII form sets a maximum of 5.
        ApplyWepKeyLength(key.Edit, 0, false);
        key.Edit.Text = QStringLiteral("x!");
        key.Edit.Cursor = 2;
        // ASCII form accepts any character, so "x!" becomes last accepted, flagged only for being
        // short of 5.
        EditWepKeyChange(key, false);
        QCOMPARE(key.LastAccepted, QStringLiteral("x!"));
        QVERIFY(key.Edit.Look == TFieldLook::Flagged);
        key.Edit.Text = QStringLiteral("x!zz ");
        key.Edit.Cursor = 5;
        // With 5 characters, a space included, the key is shown normal.
        EditWepKeyChange(key, false);
        QVERIFY(key.Edit.Look == TFieldLook::Normal);
    }
};

ORVANDEL_TEST_MAIN(TestInputChecks)

} // namespace
} // namespace tst_input_checks

#include "tst_input_checks.moc"

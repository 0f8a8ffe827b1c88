// What a screen reader finds in the accessibility tree: each field named
// by its label, the tool bar's buttons by their captions, the list and
// the port list by names of their own, the status bar's text, and the
// message boxes announced with their text.

#include "control.h"
#include "endpoints.h"
#include "gui_fixture.h"
#include "login_form.h"
#include "net_config.h"
#include "test_registry.h"
#include "widget_message_box.h"

#include <QAccessible>
#include <QComboBox>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace tst_accessibility {
namespace {

namespace {
QString AccessibleName(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Every text in the accessibility subtree of face (names and values).
QStringList TreeTexts(QAccessibleInterface *face)
{
    QStringList texts;
    if (!face)
        return texts;
    texts << face->text(QAccessible::Name) << face->text(QAccessible::Value);
    for (int i = 0; i < face->childCount(); ++i)
        texts += TreeTexts(face->child(i));
    return texts;
}
} // namespace

class TstAccessibility : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TFormFixture> m_window;

private slots:
    void initTestCase()
    {
        m_window = std::make_unique<TFormFixture>();
        m_window->Start();
    }
    void cleanupTestCase() { m_window.reset(); }

    // A few fields by name, so that the names read as a user expects. A
    // drop-down's name is its accessible name on Windows; on Linux Qt
    // reports its current item as its name and the label through the
    // "labelled by" relation, which screen readers read with it.
    void fieldNames_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("edit") << "EditLogin"
                              << "Login";
        QTest::newRow("password edit") << "EditVorlPassword"
                                       << "Mot de passe";
        QTest::newRow("editable drop-down") << "ComboHttp"
                                            << "Version HTTP";
        QTest::newRow("drop-down list") << "ComboPhone"
                                        << "Tél";
        QTest::newRow("numeric edit before its unit") << "EditTimeOut"
                                                      << "Time Out";
        QTest::newRow("tolerance") << "EditDoubleScanCheckTolerance"
                                   << "à + ou -";
        QTest::newRow("Wi-Fi edit") << "EditSubnetMask"
                                    << "Subnet Mask";
        QTest::newRow("WEP key") << "EditWepKey3"
                                 << "Key 3";
        QTest::newRow("security list") << "ComboAuthentication"
                                       << "Authentication";
    }
    void fieldNames()
    {
        QFETCH(QString, field);
        auto *widget = m_window->Form->findChild<QWidget *>(field);
        QVERIFY(widget);
        QTEST(widget->accessibleName(), "name");
        if (qobject_cast<QLineEdit *>(widget))
            QTEST(AccessibleName(widget), "name");
    }

    // Every edit and drop-down of the configuration is the buddy of a label
    // and is called by that label's caption; the label stands in the
    // field's "labelled by" relation.
    void everyFieldTakesItsLabel()
    {
        TConfigForm &form = m_window->Form->Form();
        QHash<QWidget *, QLabel *> labelOf;
        for (QLabel *label : form.findChildren<QLabel *>())
            if (label->buddy())
                labelOf.insert(label->buddy(), label);
        int fields = 0;
        for (QWidget *field : form.findChildren<QWidget *>()) {
            if (!qobject_cast<QGroupBox *>(field->parentWidget())
                || (!qobject_cast<QLineEdit *>(field) && !qobject_cast<QComboBox *>(field)))
                continue;
            ++fields;
            QLabel *label = labelOf.value(field);
            QVERIFY2(label, qPrintable(field->objectName()));
            QString caption = label->text();
            QVERIFY(caption.endsWith(QLatin1String(" :")));
            caption.chop(2);
            QCOMPARE(field->accessibleName(), caption);
            if (qobject_cast<QLineEdit *>(field))
                QCOMPARE(AccessibleName(field), caption);
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
            bool related = false;
            for (const auto &[other, relation] : face->relations(QAccessible::Label))
                related = related || other->object() == label;
            QVERIFY2(related, qPrintable(field->objectName()));
        }
        QCOMPARE(fields, 51); // 24 edits and 27 drop-downs
    }

    void loginDialogNames()
    {
        TNetConfig session;
        const TWebService service;
        TFormLogin login(m_window->Form.get(), m_window->Form->Settings(), session, service, m_window->Store);
        QCOMPARE(AccessibleName(login.EditLogin), QStringLiteral("Login"));
        QCOMPARE(AccessibleName(login.EditPassword), QStringLiteral("Password"));
        QCOMPARE(login.LabelPassword->buddy(), login.EditPassword);
    }

    // The tool bar's buttons show only icons; they are called by their
    // action's caption, also once it changes (Connect turns to Disconnect).
    void toolBarAndWindowNames()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QToolButton *toolBtnConnect = Control<QToolButton>(form, "ToolBtnConnect");
        const std::pair<QToolButton *, QString> buttons[] = {
            {Control<QToolButton>(form, "ToolBtnNew"), "Nouveau"},
            {Control<QToolButton>(form, "ToolBtnOpen"), "Ouvrir"},
            {Control<QToolButton>(form, "ToolBtnSave"), "Enregistrer"},
            {Control<QToolButton>(form, "ToolBtnDownload"), "Download"},
            {Control<QToolButton>(form, "ToolBtnUpload"), "Upload"},
            {toolBtnConnect, "Connecter"},
            {Control<QToolButton>(form, "ToolBtnGetConfig"), "Récupérer Config"},
            {Control<QToolButton>(form, "ToolBtnLoadConfig"), "Charger Config"},
            {Control<QToolButton>(form, "ToolBtnGetInfos"), "Infos Douchette"}};
        for (const auto &[button, name] : buttons)
            QCOMPARE(AccessibleName(button), name);
        Control<QAction>(form, "ScanConnect")->setText(QStringLiteral("Déconnec&ter"));
        QCOMPARE(AccessibleName(toolBtnConnect), QStringLiteral("Déconnecter"));

        QCOMPARE(AccessibleName(Control<QTreeWidget>(form, "ListInfos")), QStringLiteral("Scan Infos"));
        QCOMPARE(AccessibleName(Control<QComboBox>(form, "ComboComPort")), QStringLiteral("Port COM"));
    }

    // The status bar's passing text is in the tree (the offscreen platform
    // has no accessibility bridge to watch the change being told).
    void statusBarText()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QStatusBar *statusBar = Control<QStatusBar>(form, "StatusBar");
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(Control<QToolButton>(form, "ToolBtnConnect"), &enter);
        QCOMPARE(AccessibleName(statusBar), QStringLiteral("Connecter la douchette"));
        statusBar->clearMessage();
        QCOMPARE(AccessibleName(statusBar), QString());
    }

    // A message box is a window of the application's tree that holds its
    // text.
    void messageBoxInTheTree()
    {
        const QString text = QStringLiteral("Erreur de connexion au port COM");
        QStringList seen;
        QObject *shown = nullptr;
        bool listed = false;
        QTimer::singleShot(0, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            shown = box;
            QAccessibleInterface *root = QAccessible::queryAccessibleInterface(qApp);
            for (int i = 0; root && i < root->childCount(); ++i)
                listed = listed || root->child(i)->object() == box;
            seen = TreeTexts(QAccessible::queryAccessibleInterface(box));
            box->close();
        });
        TWidgetMessageBox(m_window->Form.get()).Show(text);
        QVERIFY(shown);
        QVERIFY(listed);
        QVERIFY2(seen.contains(text), qPrintable(seen.join(QLatin1Char('|'))));
    }
};

ORVANDEL_TEST_MAIN(TstAccessibility)

} // namespace
} // namespace tst_accessibility

#include "tst_accessibility.moc"

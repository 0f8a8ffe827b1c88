// The window's port list: start-up and "Actualiser COM" run the port search
// with the window's own driver and fill ComboComPort.

#include "control.h"
#include "gui_fixture.h"
#include "main_window.h"
#include "pty_fixture.h"
#include "scanner_actions.h"
#include "test_registry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>

namespace tst_window_ports {
namespace {

namespace {
// The serial driver, which the window's scanner controller owns.
TComCipher80XX &Driver(TMainForm &form)
{
    return form.Scanner().Controller().Driver();
}
} // namespace

class TestWindowPorts : public QObject
{
    Q_OBJECT
private slots:
    void searchFillsTheListAndRefreshes()
    {
        TPty pty;
        QVERIFY(!pty.SlavePath.isEmpty());
        const QString missing = QStringLiteral("/dev/orvandel-no-such-port");
        QStringList candidates{missing, pty.SlavePath};

        TMainFormHooks hooks;
        hooks.SearchValidePortCom = [&](TMainForm &form) { form.SearchPorts(candidates); };
        TFormFixture fixture;
        TMainForm &form = fixture.Start({}, hooks);
        QComboBox *comboComPort = Control<QComboBox>(form, "ComboComPort");

        // Start-up: the port that exists is listed and selected, the missing
        // one is skipped, and the driver is left closed.
        QCOMPARE(comboComPort->count(), 1);
        QCOMPARE(comboComPort->currentText(), pty.SlavePath);
        QVERIFY(!Driver(form).Opened());

        // "Actualiser COM" searches again with the same rule.
        candidates = QStringList{missing};
        QTest::mouseClick(Control<QPushButton>(form, "btnSearchCOM"), Qt::LeftButton);
        QCOMPARE(comboComPort->count(), 0);
        QCOMPARE(comboComPort->currentIndex(), -1);
    }

    // The port of the last successful connection (DEFAULTCOM) is selected
    // while it exists, and added when the search does not list it.
    void savedPortIsSelected_data()
    {
        // Ports by role: "a" and "b" exist, "link" is a symbolic link to
        // "b", "gone" does not exist.
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("selected");
        QTest::newRow("none saved: the first") << QStringList{"a", "b"} << "" << QStringList{"a", "b"} << "a";
        QTest::newRow("listed second") << QStringList{"a", "b"} << "b" << QStringList{"a", "b"} << "b";
        QTest::newRow("not listed, exists") << QStringList{"a"} << "b" << QStringList{"a", "b"} << "b";
        QTest::newRow("nothing listed, exists") << QStringList{} << "b" << QStringList{"b"} << "b";
        QTest::newRow("a link to the device")
            << QStringList{"a", "b"} << "link" << QStringList{"a", "b", "link"} << "link";
        QTest::newRow("gone: the first") << QStringList{"a", "b"} << "gone" << QStringList{"a", "b"} << "a";
        QTest::newRow("gone, nothing listed") << QStringList{} << "gone" << QStringList{} << "";
    }
    void savedPortIsSelected()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QString, saved);
        QFETCH(QStringList, listed);
        QFETCH(QString, selected);
        TPty a, b;
        QVERIFY(!a.SlavePath.isEmpty() && !b.SlavePath.isEmpty());
        TFormFixture fixture;
        const QString link = fixture.AppDir.filePath(QStringLiteral("douchette"));
        QVERIFY(QFile::link(b.SlavePath, link));
        const QMap<QString, QString> paths{{"a", a.SlavePath},
                                           {"b", b.SlavePath},
                                           {"link", link},
                                           {"gone", QStringLiteral("/dev/orvandel-no-such-port")}};
        auto pathsOf = [&](const QStringList &roles) {
            QStringList result;
            for (const QString &role : roles)
                result.append(paths.value(role));
            return result;
        };
        QFile settings(fixture.AppDir.filePath(QStringLiteral("config.txt")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("ORVANDEL\r\nVERSION 1\r\nDEFAULTCOM " + paths.value(saved).toLocal8Bit() + "\r\n");
        settings.close();

        TMainFormHooks hooks;
        hooks.SearchValidePortCom = [&](TMainForm &form) { form.SearchPorts(pathsOf(candidates)); };
        TMainForm &form = fixture.Start({}, hooks);
        QComboBox *comboComPort = Control<QComboBox>(form, "ComboComPort");
        QStringList shown;
        for (int i = 0; i < comboComPort->count(); ++i)
            shown.append(comboComPort->itemText(i));
        QCOMPARE(shown, pathsOf(listed));
        QCOMPARE(comboComPort->currentText(), paths.value(selected));
        QVERIFY(!Driver(form).Opened());

        // "Actualiser COM" goes by the same rule.
        comboComPort->setCurrentIndex(-1);
        QTest::mouseClick(Control<QPushButton>(form, "btnSearchCOM"), Qt::LeftButton);
        QCOMPARE(comboComPort->currentText(), paths.value(selected));
    }

    // Each entry's line in the drop-down and its tool tip tell what is
    // plugged in behind it; its text, which is opened and typed, stays the
    // port's name.
    void entriesTellWhatIsPluggedIn()
    {
        TPty pty;
        QVERIFY(!pty.SlavePath.isEmpty());
        TPty unnamed;
        QVERIFY(!unnamed.SlavePath.isEmpty());
        const QString label = QStringLiteral("Vorlenta Socle 8001");
        TMainFormHooks hooks;
        hooks.SearchValidePortCom = [&](TMainForm &form) {
            form.SearchPorts({pty.SlavePath, unnamed.SlavePath},
                             [&](const QString &port) { return port == pty.SlavePath ? label : QString(); });
        };
        TFormFixture fixture;
        TMainForm &form = fixture.Start({}, hooks);

        QComboBox *combo = Control<QComboBox>(form, "ComboComPort");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), pty.SlavePath);
        QCOMPARE(combo->currentText(), pty.SlavePath);
        QCOMPARE(combo->itemData(0, Qt::ToolTipRole).toString(), label);
        QVERIFY(combo->itemData(1, Qt::ToolTipRole).toString().isEmpty());

        // The drop-down's line carries the label after the name, and the
        // drop-down is wide enough for it.
        QAbstractItemView *view = combo->view();
        QStyleOptionViewItem option;
        option.font = view->font();
        option.fontMetrics = QFontMetrics(option.font);
        const QStyledItemDelegate plain;
        const QFontMetrics metrics(view->font());
        const QModelIndex named = view->model()->index(0, 0);
        const QModelIndex bare = view->model()->index(1, 0);
        const int extra = view->itemDelegate()->sizeHint(option, named).width() - plain.sizeHint(option, named).width();
        QVERIFY2(extra >= metrics.horizontalAdvance(QStringLiteral("  ") + label) - 2,
                 qPrintable(QString::number(extra)));
        QCOMPARE(view->itemDelegate()->sizeHint(option, bare).width(), plain.sizeHint(option, bare).width());
        QVERIFY(view->minimumWidth() >= metrics.horizontalAdvance(PortListText(pty.SlavePath, label)));

        // Choosing the second entry shows and uses its name alone.
        combo->setCurrentIndex(1);
        QCOMPARE(combo->currentText(), unnamed.SlavePath);
        QCOMPARE(combo->lineEdit()->text(), unnamed.SlavePath);
    }

    void driverStartsWithTheWindowsLineOptions()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QCOMPARE(Driver(form).PortName(), QStringLiteral("COM1"));
        QVERIFY(!Driver(form).Opened());
        // Shutdown's end of link does nothing on a closed port.
        form.EndScannerLink();
        QVERIFY(!Driver(form).Opened());
    }
};

ORVANDEL_TEST_MAIN(TestWindowPorts)

} // namespace
} // namespace tst_window_ports

#include "tst_window_ports.moc"

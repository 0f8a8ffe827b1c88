// The window's port list: start-up and "Actualiser COM" run the port search
// with the window's own driver and fill ComboComPort.

#include "gui_fixture.h"
#include "main_window.h"
#include "pty_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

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

        // Start-up: the port that exists is listed and selected, the missing
        // one is skipped, and the driver is left closed.
        QCOMPARE(form.ComboComPort->count(), 1);
        QCOMPARE(form.ComboComPort->currentText(), pty.SlavePath);
        QVERIFY(!form.Driver().Opened());

        // "Actualiser COM" searches again with the same rule.
        candidates = QStringList{missing};
        QTest::mouseClick(form.btnSearchCOM, Qt::LeftButton);
        QCOMPARE(form.ComboComPort->count(), 0);
        QCOMPARE(form.ComboComPort->currentIndex(), -1);
    }

    void driverStartsWithTheWindowsLineOptions()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QCOMPARE(form.Driver().PortName(), QStringLiteral("COM1"));
        QVERIFY(!form.Driver().Opened());
        // Shutdown's end of link does nothing on a closed port.
        form.EndScannerLink();
        QVERIFY(!form.Driver().Opened());
    }
};

QTEST_MAIN(TestWindowPorts)
#include "tst_window_ports.moc"

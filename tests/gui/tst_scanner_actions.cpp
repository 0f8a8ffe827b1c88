// The window's scanner actions against the scanner simulator on a
// pseudo-terminal (and against ports where nobody answers): the three link
// states, Auto, Get Config, Load Config with its read-back, Get Infos, one
// exchange at a time, and closing the window in the middle of an exchange.

#include "block_protocol.h"
#include "config_form.h"
#include "control.h"
#include "gui_fixture.h"
#include "icons.h"
#include "image_writer.h"
#include "link_settings.h"
#include "link_test_support.h"
#include "main_window.h"
#include "message_box.h"
#include "progress_box.h"
#include "pty_fixture.h"
#include "scanner_actions.h"
#include "sim_process.h"
#include "sim_scanner_values.h"
#include "test_files.h"
#include "test_registry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/file.h>

namespace tst_scanner_actions {
namespace {

namespace {
// Command 4 as the tool frames it: sequence 1, one block, no data.
const QByteArray kEndOfLink = QByteArray::fromHex("09000909010400000000010000"
                                                  "0449");
const QString kNotConnected = QStringLiteral("La douchette n'a pas pu se connecter");
const QString kGetError = QStringLiteral("Erreur lors de la récupération de la config");

// What would have been shown in a message box, and whether the progress
// window was up behind it.
class TShown final : public TMessageBox
{
public:
    explicit TShown(const TMainForm *form = nullptr) : m_form(form), m_previous(&CurrentMessageBox())
    {
        SetMessageBox(this);
    }
    ~TShown() override { SetMessageBox(m_previous); }
    TShown(const TShown &) = delete;
    TShown &operator=(const TShown &) = delete;

    void Show(const QString &text) override
    {
        Messages.append(text);
        BoxBehind.append(m_form && m_form->ProgressBox()->isVisible());
    }

    QStringList Messages;
    QList<bool> BoxBehind;

private:
    const TMainForm *m_form;
    TMessageBox *m_previous;
};

// A configuration whose values show that it travelled.
TXMLConfigType SampleDocument()
{
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetServer_Address(QStringLiteral("10.20.30.40"));
    root.Config_Vorlenta().SetServer_Port(8443);
    root.Config_Vorlenta().SetLogin(QStringLiteral("orga-test"));
    root.Config_Wifi().WLAN_Setting().SetSSID(QStringLiteral("salle-2"));
    return root;
}

// The sample configuration as the simulator's scanner holds it; empty when
// it could not be written.
QString WriteSampleImage(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("image.bin"));
    QFile file(path);
    const QByteArray image = WriteConfigImage(SampleDocument(), SimScanner()).Image;
    if (image.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return {};
    return path;
}

struct TWindow : TWindowOnPorts
{
    explicit TWindow(const QStringList &ports) : TWindowOnPorts(ports) {}
    QString SettingsText() const
    {
        return QString::fromLatin1(ReadFileBytes(Fixture.AppDir.filePath(QStringLiteral("config.txt"))));
    }
};

// The simulator, with every byte the tool writes kept in a file.
struct TSim
{
    QTemporaryDir Dir;
    TSimProcess Process;
    QString TracePath;

    bool Start(const QStringList &arguments = {})
    {
        TracePath = Dir.filePath(QStringLiteral("trace.bin"));
        return Process.Start(arguments + QStringList{QStringLiteral("--trace"), TracePath});
    }
    QByteArray Trace() const { return ReadFileBytes(TracePath); }
    // The blocks the tool framed, after the handshake (request, answer and
    // the accept byte, unframed), as far as the simulator has read them. On
    // a loaded machine the connect may have sent its request again before
    // the answer came: those repeats come first.
    QList<QByteArray> Blocks() const
    {
        const QByteArray trace = Trace();
        const QByteArray request = HandshakeRequest();
        qsizetype at = 0;
        while (trace.mid(at + request.size(), request.size()) == request)
            at += request.size();
        return SplitFrames(trace.mid(at + kHandshakeRequestSize + kHandshakeAnswerSize + 1));
    }
    QString Path() const { return Process.Path; }
};

// The serial driver, which the window's scanner controller owns.
TComCipher80XX &Driver(TMainForm &form)
{
    return form.Scanner().Controller().Driver();
}

// Get Config, Load Config and Get Infos, enabled or not.
QList<bool> TransfersState(const TMainForm &form)
{
    QList<bool> enabled;
    for (const char *name : {"ScanGetConfig", "ScanLoadConfig", "ScanGetInfos"})
        enabled.append(Control<QAction>(form, name)->isEnabled());
    return enabled;
}

bool TransfersEnabled(const TMainForm &form)
{
    return !TransfersState(form).contains(false);
}

bool TransfersDisabled(const TMainForm &form)
{
    return !TransfersState(form).contains(true);
}

// The controls that start an exchange or change what the next one uses.
QList<bool> LineControlsEnabled(const TMainForm &form)
{
    QList<bool> enabled;
    for (const char *name : {"ScanConnect", "ScanGetConfig", "ScanLoadConfig", "ScanGetInfos"})
        enabled.append(Control<QAction>(form, name)->isEnabled());
    for (const char *name : {"btnSearchCOM", "ComboComPort", "CheckAutoConnect", "CheckCraddle"})
        enabled.append(Control<QWidget>(form, name)->isEnabled());
    return enabled;
}

// The prompts the scanner side gave the window to blink, in order; an
// empty one stops the blinking.
QStringList Prompts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts.append(arguments.at(0).toString());
    return texts;
}
} // namespace

class TestScannerActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The windows closed here are not the program's last window.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    void init() { ClearModes(); }
    void cleanup() { ClearModes(); }

    // Connect: the disconnect form, the transfers on, config.txt written,
    // "Scan Infos" filled at once. Disconnect: command 4 on the line, the
    // port closed, the connect form back, "Scan Infos" emptied.
    void connectAndDisconnect()
    {
        TSim sim;
        QVERIFY(sim.Start());
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        QToolButton *toolBtnConnect = Control<QToolButton>(form, "ToolBtnConnect");
        QAction *scanConnect = Control<QAction>(form, "ScanConnect");
        TShown shown(&form);
        QCOMPARE(Control<QComboBox>(form, "ComboComPort")->currentText(), sim.Path());
        QCOMPARE(scanConnect->property("ImageIndex").toInt(), 13);

        QTest::mouseClick(toolBtnConnect, Qt::LeftButton);
        QVERIFY(Driver(form).Opened());
        QCOMPARE(scanConnect->text(), QStringLiteral("Déconnec&ter"));
        QCOMPARE(scanConnect->toolTip(), QStringLiteral("Déconnecter"));
        QCOMPARE(scanConnect->statusTip(), QStringLiteral("Déconnecter la douchette"));
        QCOMPARE(scanConnect->property("ImageIndex").toInt(), 5);
        QCOMPARE(scanConnect->icon().pixmap(20).toImage(), AppIcon(TIconId::Disconnect).pixmap(20).toImage());
        QCOMPARE(Control<QAction>(form, "Connect1")->text(), QStringLiteral("Déconnec&ter"));
        QVERIFY(scanConnect->isEnabled());
        QCOMPARE(scanConnect->property("Tag").toInt(), 0);
        QVERIFY(TransfersEnabled(form));
        QCOMPARE(form.InfosLines().value(1), QStringLiteral("Serial\tA8400-0731-2207"));
        QCOMPARE(GroupTag(Control<QGroupBox>(form, "GroupInfos")), 1);
        QCOMPARE(form.Scanner().Values().KernelCode, QStringLiteral("84"));
        QVERIFY(window.SettingsText().contains(QStringLiteral("\r\nDEFAULTCOM ") + sim.Path() + "\r\n"));
        QVERIFY(window.SettingsText().contains(QStringLiteral("\r\nAUTO 0\r\n")));
        QCOMPARE(shown.Messages, QStringList());
        const QStringList log = window.Log();
        const qsizetype connected = log.indexOf(QStringLiteral("Douchette connectée sur port ") + sim.Path());
        QVERIFY2(connected >= 0, qPrintable(log.join('\n')));
        QCOMPARE(log.indexOf(QStringLiteral("Get Infos Config...")), connected + 1);

        QTest::mouseClick(toolBtnConnect, Qt::LeftButton);
        QVERIFY(!Driver(form).Opened());
        QTRY_VERIFY(sim.Trace().endsWith(kEndOfLink));
        QCOMPARE(scanConnect->text(), QStringLiteral("Connec&ter"));
        QCOMPARE(scanConnect->statusTip(), QStringLiteral("Connecter la douchette"));
        QCOMPARE(scanConnect->property("ImageIndex").toInt(), 13);
        QCOMPARE(scanConnect->icon().pixmap(20).toImage(), AppIcon(TIconId::Connect).pixmap(20).toImage());
        QVERIFY(scanConnect->isEnabled());
        QVERIFY(TransfersDisabled(form));
        QCOMPARE(form.InfosLines(), QStringList());
        QCOMPARE(window.Log().last(), QStringLiteral("Douchette déconnectée"));
        QCOMPARE(shown.Messages, QStringList());
    }

    // With Auto the listed ports are tried in order: the two where nobody
    // answers each get one handshake request, the third connects.
    void autoTriesEachPortInTurn()
    {
        TPty first;
        TPty second;
        TSim sim;
        QVERIFY(!first.SlavePath.isEmpty() && !second.SlavePath.isEmpty());
        QVERIFY(sim.Start());
        TWindow window({first.SlavePath, second.SlavePath, sim.Path()});
        TMainForm &form = *window.Form;
        QComboBox *comboComPort = Control<QComboBox>(form, "ComboComPort");
        QCOMPARE(comboComPort->count(), 3);
        Control<QCheckBox>(form, "CheckAutoConnect")->setChecked(true);

        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(Driver(form).Opened());
        QCOMPARE(comboComPort->currentIndex(), 2);
        QCOMPARE(first.Written(), HandshakeRequest());
        QCOMPARE(second.Written(), HandshakeRequest());
        QVERIFY(window.Log().contains(QStringLiteral("Douchette connectée sur port ") + sim.Path()));
        QVERIFY(window.SettingsText().contains(QStringLiteral("\r\nAUTO 1\r\n")));
        QVERIFY(Control<QLabel>(form, "LabelMessage")->text().isEmpty());
        QVERIFY(!Control<QTimer>(form, "TimerBlinkMessage")->isActive());
    }

    // "Socle": the speed negotiation with the cradle before the handshake;
    // the line ends at 115200 bit/s.
    void connectThroughTheCradle()
    {
        TSim sim;
        QVERIFY(sim.Start({"--cradle"}));
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        Control<QCheckBox>(form, "CheckCraddle")->setChecked(true);
        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(Driver(form).Opened());
        QCOMPARE(Driver(form).LineSettings().BaudRate, 115200u);
        // The wake byte (once per speed tried until one echoed), then the
        // speed switch 0x07, '6', 'Q' and the handshake. On a loaded machine
        // the connect's purge can drop the end of the speed switch before the
        // simulator reads it (a pseudo-terminal discards what its far end has
        // not read yet); the driver tests check those bytes exactly, so here
        // what arrived of them must be their beginning, and nothing else may
        // come before the handshake.
        QByteArray trace = sim.Trace();
        QVERIFY(trace.startsWith('\x0F'));
        while (trace.startsWith('\x0F'))
            trace.remove(0, 1);
        const qsizetype handshake = trace.indexOf(HandshakeRequest());
        QVERIFY2(handshake >= 0, trace.left(16).toHex(' ').constData());
        QVERIFY2(QByteArray("\x07"
                            "6Q")
                     .startsWith(trace.left(handshake)),
                 trace.left(16).toHex(' ').constData());
        QCOMPARE(form.InfosLines().value(0), QStringLiteral("Agent\t12"));
    }

    // Without Auto, a port that cannot be opened fails at once: no prompt,
    // nothing shown, the driver's open error and the connect's log line.
    void unusablePortFailsWithoutPrompt()
    {
        TWindow window({});
        TMainForm &form = *window.Form;
        TShown shown(&form);
        const QString missing = QStringLiteral("/dev/orvandel-no-such-port");
        Control<QComboBox>(form, "ComboComPort")->setEditText(missing);
        form.ShowInfos({QStringLiteral("Serial\tA8400-0731-2207")});
        QSignalSpy prompts(&form.Scanner().Controller(), &TScannerController::PromptChanged);

        QVERIFY(!form.Scanner().ConnectScan());
        QCOMPARE(Prompts(prompts).join(QString()), QString());
        QVERIFY(!Control<QTimer>(form, "TimerBlinkMessage")->isActive());

        QAction *connectAction = Control<QAction>(form, "ScanConnect");
        connectAction->trigger();
        QCOMPARE(Prompts(prompts).join(QString()), QString());
        QVERIFY(Control<QLabel>(form, "LabelMessage")->text().isEmpty());
        QVERIFY(!Driver(form).Opened());
        QCOMPARE(connectAction->text(), QStringLiteral("Connec&ter"));
        QVERIFY(connectAction->isEnabled());
        QVERIFY(TransfersDisabled(form));
        QCOMPARE(shown.Messages, QStringList());
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("LabelScanStatus"))->text(),
                 QStringLiteral("Impossible d'ouvrir ") + missing + QStringLiteral(" : ce port n'existe pas"));
        QCOMPARE(form.InfosLines(), QStringList());
        const QStringList log = window.Log();
        QCOMPARE(log.count(QStringLiteral("Open ") + missing + QStringLiteral(" Error : Invalid_Handle (0x0)")), 2);
        QCOMPARE(log.last(), kNotConnected);
        QVERIFY(!window.SettingsText().contains(missing));
    }

    // A connect that fails says why in the status bar, with no message, and
    // leaves the window disconnected with "Scan Infos" empty: a port that
    // will not open, or a scanner whose protocol version the handshake
    // refused (the link is not kept up, and nothing is framed on it).
    void connectFailures_data()
    {
        QTest::addColumn<int>("port");       // 0 a regular file, 1 a terminal held by another program, 2 the simulator
        QTest::addColumn<QString>("status"); // %1: the port
        QTest::newRow("not a serial port") << 0 << "Impossible d'ouvrir %1 : ce n'est pas un port série";
        QTest::newRow("port held by another program")
            << 1 << "Impossible d'ouvrir %1 : le port est déjà utilisé par un autre programme";
        QTest::newRow("protocol version refused") << 2 << "Protocole de communication non supporté (version 2)";
    }
    void connectFailures()
    {
        QFETCH(int, port);
        QFETCH(QString, status);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("not-a-port"));
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        TPty held;
        QVERIFY(held.Slave >= 0 && ::flock(held.Slave, LOCK_EX | LOCK_NB) == 0);
        TSim sim;
        QVERIFY(sim.Start({"--fault", "version-byte=2"}));
        const QString path = port == 0 ? file : port == 1 ? held.SlavePath : sim.Path();

        // The port search lists none of the first two: typed in.
        TWindow window({});
        TMainForm &form = *window.Form;
        QComboBox *comboComPort = Control<QComboBox>(form, "ComboComPort");
        QAction *scanConnect = Control<QAction>(form, "ScanConnect");
        TShown shown(&form);
        comboComPort->setEditText(path);
        form.ShowInfos({QStringLiteral("Serial\tA8400-0731-2207")});
        scanConnect->trigger();

        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("LabelScanStatus"))->text(), status.arg(path));
        QCOMPARE(shown.Messages, QStringList());
        QVERIFY(!Driver(form).Opened());
        QCOMPARE(scanConnect->text(), QStringLiteral("Connec&ter"));
        QCOMPARE(scanConnect->property("ImageIndex").toInt(), 13);
        QVERIFY(scanConnect->isEnabled());
        QVERIFY(TransfersDisabled(form));
        QCOMPARE(form.InfosLines(), QStringList());
        QCOMPARE(window.Log().last(), kNotConnected);
        QVERIFY(!window.SettingsText().contains(path));
        if (port == 2) {
            // Refused in the handshake (the answer byte 0), and no frame after.
            QTest::qWait(200); // anything written would reach the simulator by now
            QVERIFY(sim.Trace().endsWith(QByteArray(HandshakeAnswer() + QByteArray(1, '\0'))));
        }

        // The next action starts afresh: the reason goes.
        Control<QCheckBox>(form, "CheckAutoConnect")->setChecked(true);
        comboComPort->clear();
        scanConnect->trigger();
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("LabelScanStatus"))->text(),
                 QStringLiteral("Aucun port COM à essayer"));
    }

    // Closing while the connect retries on a port where nobody answers:
    // the close waits for the handler, which stops at its next turn (no
    // request after the close), and the window then goes.
    void closeDuringConnect()
    {
        TPty silent;
        QVERIFY(!silent.SlavePath.isEmpty());
        TWindow window({silent.SlavePath});
        TMainForm &form = *window.Form;
        TShown shown(&form);
        form.show();
        QByteArray beforeClose;
        bool closedAtOnce = true;
        bool blinked = false;
        bool connecting = false;
        QAction *connectAction = Control<QAction>(form, "ScanConnect");
        QTimer *blink = Control<QTimer>(form, "TimerBlinkMessage");
        QSignalSpy prompts(&form.Scanner().Controller(), &TScannerController::PromptChanged);
        QObject scope;
        QTimer::singleShot(300, &scope, [&] {
            blinked = Prompts(prompts).value(prompts.size() - 1)
                          == QStringLiteral(" Connecter la douchette en configuration facile...")
                      && blink->isActive();
            // The connecting state: the action off and guarded, no transfer.
            connecting = !connectAction->isEnabled() && connectAction->property("Tag").toInt() == 1
                         && TransfersDisabled(form) && connectAction->text() == QStringLiteral("Connec&ter");
            beforeClose = silent.Written();
            closedAtOnce = form.close();
        });

        connectAction->trigger();
        QVERIFY(blinked);
        QVERIFY(connecting);
        QVERIFY(!closedAtOnce);
        QVERIFY(beforeClose.startsWith(HandshakeRequest()));
        QCOMPARE(silent.Written(), QByteArray()); // not one more attempt
        QVERIFY(form.Scanner().Controller().CloseRequested());
        QVERIFY(!Driver(form).Opened());
        QVERIFY(!blink->isActive());
        QCOMPARE(window.Log().last(), kNotConnected);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(shown.Messages, QStringList());
    }

    // Closing in the middle of a transfer: it stops at its next wait with
    // nothing shown and nothing taken, command 4 ends the link, the port is
    // closed, and the window (deleted on close here) goes only once the
    // handler has returned.
    void closeDuringTransfer()
    {
        // Small blocks on a slow line: the transfer lasts about two seconds.
        const QTemporaryDir dir;
        const QString image = WriteSampleImage(dir);
        QVERIFY(!image.isEmpty());
        TSim sim;
        QVERIFY(sim.Start({"--config", image, "--block-size", "10", "--baud", "9600"}));
        // Owned by nobody once started: deleted on close, as a window that
        // the program would not keep.
        TFormFixture fixture;
        const QString path = sim.Path();
        TMainFormHooks hooks;
        hooks.SearchValidePortCom = [path](TMainForm &window) { window.SearchPorts({path}); };
        fixture.Start({QStringLiteral("log")}, hooks);
        QPointer<TMainForm> form = fixture.Form.release();
        form->setAttribute(Qt::WA_DeleteOnClose);
        TShown shown(form);
        form->show();
        Control<QAction>(*form, "ScanConnect")->trigger();
        QVERIFY(Driver(*form).Opened());
        const QString ipBefore = Control<QLineEdit>(form->Form(), "EditServerIp")->text();

        bool closedAtOnce = true;
        bool boxUp = false;
        int blocksTaken = 0;
        int blocks = 0;
        // Closed as soon as the first block is in, however long a loaded
        // machine takes to get there.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (form->ProgressBox()->ProgressBarFile->value() <= 0)
                return;
            watch.stop();
            boxUp = form->ProgressBox()->isVisible();
            blocksTaken = form->ProgressBox()->ProgressBarFile->value();
            blocks = form->ProgressBox()->ProgressBarFile->maximum();
            closedAtOnce = form->close();
        });
        watch.start();
        Control<QAction>(*form, "ScanGetConfig")->trigger();
        watch.stop();
        QVERIFY(boxUp);
        QVERIFY(blocksTaken > 0 && blocksTaken < blocks);
        QVERIFY(!closedAtOnce);
        QVERIFY(!form.isNull()); // the handler has returned; the window is still there
        QVERIFY(!Driver(*form).Opened());
        QVERIFY(!form->ProgressBox()->isVisible());
        QCOMPARE(Control<QLineEdit>(form->Form(), "EditServerIp")->text(), ipBefore);
        QCOMPARE(shown.Messages, QStringList());
        QTRY_VERIFY(form.isNull());
        QTRY_VERIFY(sim.Trace().endsWith(kEndOfLink));
        // On the line after the request: one acknowledgement per block taken
        // before the close, not one more, then the end of the link.
        const QList<QByteArray> written = sim.Blocks();
        const qsizetype request = written.indexOf(Block(1, 16, 0, 1, "TempCfg"));
        QVERIFY(request >= 0);
        const QList<QByteArray> frames = written.mid(request);
        QCOMPARE(frames.size(), 1 + blocksTaken + 1);
        for (int i = 1; i <= blocksTaken; ++i) {
            TBlockHeader header;
            QVERIFY(ParseBlock(frames.at(i), true, header) && header.Command == Command::Ack);
        }
        QCOMPARE(frames.last(), Block(1, 4, 0, 1));
        // Nothing was reported for the transfer: no failure line, no
        // disconnect line, and the window's own closing line last.
        const QStringList log = fixture.LogMessages();
        QVERIFY2(log.contains(QStringLiteral("Get Config...")), qPrintable(log.join('\n')));
        QVERIFY(!log.contains(kGetError));
        QVERIFY(!log.contains(QStringLiteral("Douchette déconnectée")));
        QVERIFY2(log.last().startsWith(QStringLiteral("Fermeture appli : ")), qPrintable(log.join('\n')));
    }

    // Get Config in many blocks: the progress window follows each block and
    // the fields take the scanner's configuration.
    void getConfigFillsTheFields()
    {
        const QTemporaryDir dir;
        const QString image = WriteSampleImage(dir);
        QVERIFY(!image.isEmpty());
        TSim sim;
        QVERIFY(sim.Start({"--config", image, "--block-size", "100"}));
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        TShown shown(&form);
        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(Driver(form).Opened());

        QList<QPair<int, int>> seen;
        QString title;
        QProgressBar *bar = form.ProgressBox()->ProgressBarFile;
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            title = form.ProgressBox()->LabelFile->text();
            if (value > 0)
                seen.append({value, bar->maximum()});
        });
        Control<QAction>(form, "ScanGetConfig")->trigger();
        QCOMPARE(shown.Messages, QStringList());
        QCOMPARE(title, QStringLiteral("Get Config"));
        const int blocks = BlockCount(ReadFileBytes(image).size(), 100);
        QVERIFY(blocks >= 3);
        QList<QPair<int, int>> expected;
        for (int i = 1; i <= blocks; ++i)
            expected.append({i, blocks});
        QCOMPARE(seen, expected);
        QVERIFY(!form.ProgressBox()->isVisible());
        QCOMPARE(Control<QLineEdit>(form.Form(), "EditServerIp")->text(), QStringLiteral("10.20.30.40"));
        QCOMPARE(Control<QLineEdit>(form.Form(), "EditServerPort")->text(), QStringLiteral("8443"));
        QCOMPARE(Control<QLineEdit>(form.Form(), "EditLogin")->text(), QStringLiteral("orga-test"));
        QCOMPARE(Control<QLineEdit>(form.Form(), "EditSSID")->text(), QStringLiteral("salle-2"));
        QCOMPARE(window.Log().last(), QStringLiteral("Get Config..."));
        QVERIFY(TransfersEnabled(form));
    }

    // Get Config that brings nothing usable: the message after the progress
    // window has gone, and the fields as they were.
    void getConfigFailures_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing stored") << QByteArray() << kGetError;
        QTest::newRow("bad digest") << QByteArray(200, 'x') << QStringLiteral("MD5 incorrect");
    }
    void getConfigFailures()
    {
        QFETCH(QByteArray, served);
        QFETCH(QString, message);
        const QTemporaryDir dir;
        QStringList arguments;
        if (!served.isEmpty()) {
            const QString image = dir.filePath(QStringLiteral("image.bin"));
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(served) == served.size());
            file.close();
            arguments = QStringList{"--config", image};
        }
        TSim sim;
        QVERIFY(sim.Start(arguments));
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        TShown shown(&form);
        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(form.Form().ConfigToForm(SampleDocument()));

        Control<QAction>(form, "ScanGetConfig")->trigger();
        QCOMPARE(shown.Messages, QStringList{message});
        QCOMPARE(shown.BoxBehind, QList<bool>{false});
        QCOMPARE(window.Log().last(), message);
        QCOMPARE(Control<QLineEdit>(form.Form(), "EditServerIp")->text(), QStringLiteral("10.20.30.40"));
        QCOMPARE(Control<QLineEdit>(form.Form(), "EditSSID")->text(), QStringLiteral("salle-2"));
        QVERIFY(TransfersEnabled(form));
    }

    // A config.txt that cannot be replaced does not stop the connect: the
    // reason is logged and the link goes on.
    void settingsFileNotWritten()
    {
        TSim sim;
        QVERIFY(sim.Start());
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        TShown shown(&form);
        const QString settings = window.Fixture.AppDir.filePath(QStringLiteral("config.txt"));
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ORVANDEL\r\nVERSION 1\r\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(Driver(form).Opened());
        QVERIFY(!form.InfosLines().isEmpty());
        QCOMPARE(shown.Messages, QStringList());
        QCOMPARE(ReadFileBytes(settings), QByteArray("ORVANDEL\r\nVERSION 1\r\n"));
        const QStringList log = window.Log();
        const qsizetype refused =
            log.indexOf(QStringLiteral("config.txt non enregistré : le fichier est en lecture seule"));
        QVERIFY2(refused >= 0, qPrintable(log.join('\n')));
        QCOMPARE(log.at(refused + 1), QStringLiteral("Douchette connectée sur port ") + sim.Path());
    }

    // A field that fails its check stops Load Config before anything is
    // sent: the check's message, and no transfer on the line.
    void loadConfigWithAFaultyFieldSendsNothing()
    {
        TSim sim;
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.bin"));
        QVERIFY(sim.Start({"--save", saved}));
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        TShown shown(&form);
        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(Driver(form).Opened());
        const TXMLConfigType faulty = SampleDocument();
        faulty.Config_Vorlenta().SetServer_Address(QStringLiteral("10.1.2"));
        QVERIFY(form.Form().ConfigToForm(faulty));

        Control<QAction>(form, "ScanLoadConfig")->trigger();
        QCOMPARE(shown.Messages, QStringList{QStringLiteral("L'IP du serveur est incorrecte")});
        QCOMPARE(shown.BoxBehind, QList<bool>{false});
        QVERIFY(!window.Log().contains(QStringLiteral("Load Config...")));
        QTest::qWait(200); // anything written would reach the simulator by now
        for (const QByteArray &block : sim.Blocks()) {
            TBlockHeader header;
            QVERIFY(ParseBlock(block, false, header) && header.Command != Command::LoadConfig);
        }
        QVERIFY(!QFile::exists(saved));
        QVERIFY(Driver(form).Opened());
        QVERIFY(TransfersEnabled(form));
    }

    // Blocks that the scanner does not acknowledge: 20211 in front of the
    // progress window, which goes once the message is closed.
    void loadConfigNotAcknowledged()
    {
        TSim sim;
        QVERIFY(sim.Start({"--fault", "drop-ack"}));
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        TShown shown(&form);
        if (!RealTimeRows()) {
            TLinkTimeouts waits;
            QVERIFY(ParseLinkTimeouts(kShortLinkWaits, waits));
            Driver(form).SetLinkTimeouts(waits);
        }
        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(Driver(form).Opened());

        Control<QAction>(form, "ScanLoadConfig")->trigger();
        const QString text = QStringLiteral("Erreur lors du téléchargement de la config");
        QCOMPARE(shown.Messages, QStringList{text});
        QCOMPARE(shown.BoxBehind, QList<bool>{true});
        QVERIFY(!form.ProgressBox()->isVisible());
        const QStringList log = window.Log();
        QCOMPARE(log.mid(log.size() - 2), (QStringList{"Load Config...", text}));
        QVERIFY(TransfersEnabled(form));
    }

    // Each fault of the line ends its action with the design's message,
    // never waits past its time-out, and leaves the window ready for the
    // next action. A device that goes away (its pseudo-terminal closed, the
    // simulator killed) ends the exchange at once and shows the window
    // disconnected, its port released.
    void lineFaults_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<int>("action"); // 0 connect (and its Get Infos), 1 Get Infos, 2 Get Config, 3 Load Config
        QTest::addColumn<int>("killAt"); // SIGKILL when the progress bar reaches this (0: never)
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<int>("next"); // 0 the same action, 1 Get Infos, 2 a new link, 3 disconnect

        const QString loadError = QStringLiteral("Erreur lors du téléchargement de la config");
        const QStringList slow{"--baud", "9600", "--block-size", "10"};
        // The default information block is one frame of 141 bytes, after
        // the handshake's 8: these cut the link inside the image's first block.
        const QStringList inImage{"--config", "IMAGE", "--fault"};

        QTest::newRow("noise before the image")
            << inImage + QStringList{"noise=2"} << 2 << 0 << kGetError << false << 0;
        QTest::newRow("noise on an acknowledgement")
            << QStringList{"--fault", "noise=3"} << 3 << 0 << loadError << false << 1;
        QTest::newRow("wrong sequence") << QStringList{"--config", "IMAGE",   "--block-size",
                                                       "200",      "--fault", "wrong-sequence"}
                                        << 2 << 0 << kGetError << false << 1;
        QTest::newRow("silence inside the image")
            << inImage + QStringList{"silence-after=179"} << 2 << 0 << kGetError << false << 2;
        QTest::newRow("handshake only") << QStringList{"--fault", "handshake-only"} << 0 << 0 << kGetError << false
                                        << 3;
        QTest::newRow("pseudo-terminal closed inside the image")
            << inImage + QStringList{"vanish-after=179"} << 2 << 0 << kGetError << true << 2;
        QTest::newRow("killed during Get Infos") << slow << 1 << 2 << kGetError << true << 2;
        QTest::newRow("killed during Load Config") << slow << 3 << 3 << loadError << true << 2;
    }
    void lineFaults()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(int, action);
        QFETCH(int, killAt);
        QFETCH(QString, message);
        QFETCH(bool, gone);
        QFETCH(int, next);

        const QTemporaryDir dir;
        const QString image = WriteSampleImage(dir);
        QVERIFY(!image.isEmpty());
        simArguments.replaceInStrings(QStringLiteral("IMAGE"), image);
        TSim sim;
        QVERIFY(sim.Start(simArguments));
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        QLineEdit *editServerIp = Control<QLineEdit>(form.Form(), "EditServerIp");
        QAction *scanGetInfos = Control<QAction>(form, "ScanGetInfos");
        QAction *scanConnect = Control<QAction>(form, "ScanConnect");
        TShown shown(&form);
        TLinkTimeouts waits;
        QVERIFY(ParseLinkTimeouts(kShortLinkWaits, waits));
        Driver(form).SetLinkTimeouts(waits);
        QVERIFY(form.Form().ConfigToForm(SampleDocument()));
        if (action != 0) {
            scanConnect->trigger();
            QVERIFY(Driver(form).Opened());
            QCOMPARE(shown.Messages, QStringList());
        }
        QObject scope; // a connection left behind by a failed check fires never
        if (killAt != 0) {
            connect(form.ProgressBox()->ProgressBarFile, &QProgressBar::valueChanged, &scope, [&](int value) {
                if (value >= killAt)
                    sim.Process.Kill();
            });
        }
        QVERIFY(form.Form().ConfigToForm(NewDefaultConfigDocument()));

        QAction *const actions[] = {scanConnect, scanGetInfos, Control<QAction>(form, "ScanGetConfig"),
                                    Control<QAction>(form, "ScanLoadConfig")};
        actions[action]->trigger();
        QCOMPARE(shown.Messages, QStringList{message});
        QCOMPARE(shown.BoxBehind, QList<bool>{action == 3});
        QVERIFY(!form.ProgressBox()->isVisible());
        QStringList log = window.Log();
        QCOMPARE(log.last(), message);
        QCOMPARE(editServerIp->text(),
                 QStringLiteral("0.0.0.0")); // nothing half-taken
        QVERIFY(scanConnect->isEnabled());
        const QString lost =
            QStringLiteral("Port ") + sim.Path() + QStringLiteral(" perdu (5 : Erreur d'entrée/sortie)");
        if (gone) {
            QVERIFY(!Driver(form).Opened());
            QCOMPARE(scanConnect->text(), QStringLiteral("Connec&ter"));
            QVERIFY(TransfersDisabled(form));
            QCOMPARE(form.InfosLines(), QStringList());
            QVERIFY2(log.contains(lost), qPrintable(log.join('\n')));
        } else {
            QVERIFY(Driver(form).Opened());
            QVERIFY(TransfersEnabled(form));
            QVERIFY(!log.contains(lost));
        }
        scope.disconnect();
        shown.Messages.clear();

        // The next action.
        TSim other;
        switch (next) {
        case 0:
            actions[action]->trigger();
            QCOMPARE(shown.Messages, QStringList());
            QCOMPARE(editServerIp->text(), QStringLiteral("10.20.30.40"));
            break;
        case 1:
            form.ShowInfos({});
            scanGetInfos->trigger();
            QCOMPARE(shown.Messages, QStringList());
            QVERIFY(!form.InfosLines().isEmpty());
            break;
        case 2:
            if (Driver(form).Opened())
                scanConnect->trigger(); // disconnect
            if (gone) {
                QVERIFY(other.Start());
                Control<QComboBox>(form, "ComboComPort")->setEditText(other.Path());
            }
            form.ShowInfos({});
            scanConnect->trigger();
            QVERIFY(Driver(form).Opened());
            QCOMPARE(shown.Messages, QStringList());
            QVERIFY(!form.InfosLines().isEmpty());
            break;
        case 3:
            scanConnect->trigger();
            QVERIFY(!Driver(form).Opened());
            QTRY_VERIFY(sim.Trace().endsWith(kEndOfLink));
            QCOMPARE(window.Log().last(), QStringLiteral("Douchette déconnectée"));
            break;
        }
        QVERIFY(scanConnect->isEnabled());
    }

    // The information block, read right after the connect.
    void getInfos_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<bool>("device");
        QTest::addColumn<QStringList>("version");

        // Before the block: kernel "99", device off, version 9.9.9.
        QTest::newRow("example block") << "ta=12&kn=84A1&dv=1&sv=2.3.14d_x"
                                       << QStringList{"Agent\t12", "Kernel\t84A1", "Device\t1", "Embarqué\t2.3.14d_x"}
                                       << "84" << true << QStringList{"2", "3", "14"};
        QTest::newRow("unknown key") << "xx=5&se=42" << QStringList{"xx\t5", "Serial\t42"} << "99" << false
                                     << QStringList{"9", "9", "9"};
        QTest::newRow("entry without =") << "ta=12&seul&kn=82" << QStringList{"Agent\t12", "seul", "Kernel\t82"} << "82"
                                         << false << QStringList{"9", "9", "9"};
        QTest::newRow("sv 3.1.07_12") << "sv=3.1.07_12" << QStringList{"Embarqué\t3.1.07_12"} << "99" << false
                                      << QStringList{"3", "1", "07"};
        QTest::newRow("one-character kn")
            << "kn=8&dv=0" << QStringList{"Kernel\t8", "Device\t0"} << "8" << false << QStringList{"9", "9", "9"};
        QTest::newRow("empty answer") << "" << QStringList() << "99" << false << QStringList{"9", "9", "9"};
    }
    void getInfos()
    {
        QFETCH(QString, info);
        QFETCH(QStringList, lines);
        QFETCH(QString, kernel);
        QFETCH(bool, device);
        QFETCH(QStringList, version);
        TSim sim;
        QVERIFY(sim.Start({"--info", info}));
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        QGroupBox *groupInfos = Control<QGroupBox>(form, "GroupInfos");
        QTreeWidget *listInfos = Control<QTreeWidget>(form, "ListInfos");
        TShown shown(&form);
        form.Scanner().Values() = TScannerValues{{"9", "9", "9"}, QStringLiteral("99"), false};
        form.ShowInfos({QStringLiteral("old line")});
        // Collapsed, and the list out of place: only UpdateWindows puts it back.
        form.GroupInfosClick();
        listInfos->setGeometry(0, 0, 1, 1);

        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(Driver(form).Opened());
        QCOMPARE(form.InfosLines(), lines);
        QCOMPARE(form.Scanner().Values().KernelCode, kernel);
        QCOMPARE(form.Scanner().Values().DeviceFlag, device);
        QCOMPARE(form.Scanner().Values().AppVersion, version);
        const QRect placed = listInfos->geometry();
        QVERIFY(placed != QRect(0, 0, 1, 1));
        form.UpdateWindows(); // already run by Get Infos: changes nothing
        QCOMPARE(listInfos->geometry(), placed);
        QVERIFY(!form.ProgressBox()->isVisible());
        const QStringList log = window.Log();
        if (lines.isEmpty()) {
            QCOMPARE(shown.Messages, QStringList{kGetError});
            QCOMPARE(shown.BoxBehind, QList<bool>{false});
            QCOMPARE(log.last(), kGetError);
            QCOMPARE(GroupTag(groupInfos), 0);
        } else {
            QCOMPARE(shown.Messages, QStringList());
            QCOMPARE(log.last(), QStringLiteral("Infos Config : ") + info);
            QCOMPARE(GroupTag(groupInfos), 1);
        }
    }

    // After an acknowledged load the scanner's copy is read back, under its
    // own caption from an empty bar. A verified copy is told in the status
    // bar; a difference, or a read-back that could not be made (nothing
    // back, the scanner lost on the way), in a message in front of the
    // progress window, once logged.
    void readBack_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<bool>("lose"); // the simulator killed once the read-back started
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("status");

        const QString differs = QStringLiteral("Configuration relue différente de celle envoyée : Port");
        const QString impossible = QStringLiteral("Configuration chargée, relecture impossible : ");
        const QString nothing = impossible + QStringLiteral("Erreur lors de la récupération de la config");
        const QString lost = impossible + QStringLiteral("port %1 perdu");
        // Many small blocks; at 9600 bauds where real time is spent.
        const QStringList slow =
            RealTimeRows() ? QStringList{"--baud", "9600", "--block-size", "10"} : QStringList{"--block-size", "10"};
        QTest::newRow("agreeing") << QStringList() << true << false << QString() << "Configuration vérifiée"
                                  << "Configuration vérifiée";
        QTest::newRow("agreeing, in many blocks") << slow << true << false << QString() << "Configuration vérifiée"
                                                  << "Configuration vérifiée";
        QTest::newRow("differing") << QStringList{"--fault", "alter-config"} << true << false << differs << differs
                                   << QString();
        QTest::newRow("missing") << QStringList{"--fault", "forget-config"} << true << false << nothing << nothing
                                 << QString();
        QTest::newRow("scanner lost") << slow << true << true << lost << lost << QString();
        QTest::newRow("check turned off")
            << QStringList{"--fault", "alter-config"} << false << false << QString() << "Load Config..." << QString();
    }
    void readBack()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(bool, verify);
        QFETCH(bool, lose);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        QFETCH(QString, status);
        TSim sim;
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.bin"));
        QVERIFY(sim.Start(simArguments + QStringList{"--save", saved}));
        message.replace(QStringLiteral("%1"), sim.Path());
        logged.replace(QStringLiteral("%1"), sim.Path());
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        QAction *verifyAfterLoad1 = Control<QAction>(form, "VerifyAfterLoad1");
        TShown shown(&form);
        Control<QAction>(form, "ScanConnect")->trigger();
        QVERIFY(Driver(form).Opened());
        QVERIFY(form.Form().ConfigToForm(SampleDocument()));
        QVERIFY(verifyAfterLoad1->isChecked());
        verifyAfterLoad1->setChecked(verify);

        // Every step of the bar, under the caption it was shown with.
        QList<QPair<QString, QPair<int, int>>> steps;
        QProgressBar *bar = form.ProgressBox()->ProgressBarFile;
        QObject scope;
        connect(bar, &QProgressBar::valueChanged, &scope, [&](int value) {
            const QString caption = form.ProgressBox()->LabelFile->text();
            if (value > 0)
                steps.append({caption, {value, bar->maximum()}});
            if (lose && caption == QLatin1String("Relecture de la config") && value > 0)
                sim.Process.Kill();
        });
        Control<QAction>(form, "ScanLoadConfig")->trigger();
        scope.disconnect();
        QTRY_VERIFY(QFile::exists(saved)); // the load itself went through
        QCOMPARE(shown.Messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(shown.BoxBehind, message.isEmpty() ? QList<bool>() : QList<bool>{true});
        QVERIFY(!form.ProgressBox()->isVisible());
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("LabelScanStatus"))->text(), status);
        const QStringList log = window.Log();
        QCOMPARE(log.last(), logged);
        QCOMPARE(log.count(logged), 1);
        QCOMPARE(Driver(form).Opened(), !lose);
        QCOMPARE(TransfersEnabled(form), !lose);
        QCOMPARE(form.InfosLines().isEmpty(), lose);

        // The load's bar fills up; the read-back's starts again at its first
        // block, and fills up in turn unless the scanner went first.
        const auto under = [&steps](const QString &caption) {
            QList<QPair<int, int>> found;
            for (const auto &[shownUnder, step] : steps)
                if (shownUnder == caption)
                    found.append(step);
            return found;
        };
        const QList<QPair<int, int>> loading = under(QStringLiteral("Load Config"));
        const QList<QPair<int, int>> rereading = under(QStringLiteral("Relecture de la config"));
        QCOMPARE(loading.size() + rereading.size(), steps.size());
        QVERIFY(!loading.isEmpty());
        QCOMPARE(loading.last().first, loading.last().second);
        QCOMPARE(rereading.isEmpty(), !verify);
        if (verify) {
            QCOMPARE(steps.first().first, QStringLiteral("Load Config"));
            QCOMPARE(rereading.first().first, 1);
            QCOMPARE(rereading.last().first == rereading.last().second, !lose);
        }
    }

    // While a transfer runs the line's controls are off, and a click, a
    // trigger or a direct call delivered inside the transfer's waits starts
    // nothing; "Actualiser COM" afterwards ends the link before searching.
    void oneExchangeAtATime()
    {
        const QTemporaryDir dir;
        const QString image = WriteSampleImage(dir);
        QVERIFY(!image.isEmpty());
        // Small blocks on a slow line: the transfer lasts long enough to be
        // interrupted several times.
        TSim sim;
        QVERIFY(sim.Start({"--config", image, "--block-size", "10", "--baud", "38400"}));
        TWindow window({sim.Path()});
        TMainForm &form = *window.Form;
        QAction *scanConnect = Control<QAction>(form, "ScanConnect");
        TShown shown(&form);
        scanConnect->trigger();
        QVERIFY(Driver(form).Opened());
        const QList<bool> allOn(8, true);
        QCOMPARE(LineControlsEnabled(form), allOn);

        QList<bool> during;
        bool stillRunning = false;
        QObject scope;
        QTimer::singleShot(100, &scope, [&] {
            during = LineControlsEnabled(form);
            stillRunning = form.Scanner().Busy();
            QTest::mouseClick(Control<QToolButton>(form, "ToolBtnGetInfos"), Qt::LeftButton);
            QTest::mouseClick(Control<QPushButton>(form, "btnSearchCOM"), Qt::LeftButton);
            scanConnect->trigger();
            form.Scanner().ScanConnectExecute();
            form.Scanner().ScanGetInfosExecute();
            form.Scanner().ScanLoadConfigExecute();
            form.btnSearchCOMClick();
        });
        Control<QAction>(form, "ScanGetConfig")->trigger();
        QVERIFY(stillRunning);
        QCOMPARE(during, QList<bool>(8, false));
        QCOMPARE(shown.Messages, QStringList());
        QCOMPARE(Control<QLineEdit>(form.Form(), "EditServerIp")->text(), QStringLiteral("10.20.30.40"));
        QVERIFY(Driver(form).Opened());
        QCOMPARE(LineControlsEnabled(form), allOn);
        QStringList log = window.Log();
        QCOMPARE(log.count(QStringLiteral("Get Infos Config...")), 1); // the connect's own
        QCOMPARE(log.count(QStringLiteral("Get Config...")), 1);
        QVERIFY(!log.contains(QStringLiteral("Load Config...")));
        QVERIFY(!log.contains(QStringLiteral("Douchette déconnectée")));
        QVERIFY(!sim.Trace().endsWith(kEndOfLink));

        // "Actualiser COM" while connected: command 4 and the port closed
        // first, so the list never stands beside a "connected" window on a
        // closed port.
        QTest::mouseClick(Control<QPushButton>(form, "btnSearchCOM"), Qt::LeftButton);
        QTRY_VERIFY(sim.Trace().endsWith(kEndOfLink));
        QVERIFY(!Driver(form).Opened());
        QCOMPARE(scanConnect->text(), QStringLiteral("Connec&ter"));
        QVERIFY(TransfersDisabled(form));
        QCOMPARE(Control<QComboBox>(form, "ComboComPort")->currentText(), sim.Path());
        log = window.Log();
        QVERIFY(log.contains(QStringLiteral("Douchette déconnectée")));
    }
};

ORVANDEL_TEST_MAIN(TestScannerActions)

} // namespace
} // namespace tst_scanner_actions

#include "tst_scanner_actions.moc"

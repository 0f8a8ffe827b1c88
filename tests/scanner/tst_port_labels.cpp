// What the port list says is plugged in behind a port: the USB device's
// names from a sysfs tree built here as the kernel lays it out.

#include "port_search.h"
#include "serial_port.h"
#include "test_files.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace tst_port_labels {
namespace {

namespace {

bool Link(const QString &target, const QString &link)
{
    return QDir().mkpath(QFileInfo(link).path()) && QFile::link(target, link);
}

// A USB device at devices/<usb>, holding the given attributes, with the tty
// `name` below it: ttyUSB ports hang below their own port folder under the
// interface, ttyACM ones below the interface itself.
bool AddUsbTty(const QString &root, const QString &usb, const QString &name,
               const QList<std::pair<QString, QByteArray>> &attributes)
{
    const QString device = root + QStringLiteral("/devices/pci0000:00/0000:00:14.0/") + usb;
    for (const auto &[attribute, value] : attributes)
        if (!WriteFileBytes(device + QLatin1Char('/') + attribute, value))
            return false;
    const QString interface = device + QLatin1Char('/') + usb + QStringLiteral(":1.0");
    const QString port = name.startsWith(QLatin1String("ttyACM")) ? interface : interface + QLatin1Char('/') + name;
    const QString tty = port + QStringLiteral("/tty/") + name;
    return QDir().mkpath(tty) && Link(port, tty + QStringLiteral("/device"))
           && Link(tty, root + QStringLiteral("/class/tty/") + name);
}

} // namespace

class TestPortLabels : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_root;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("sys"));
        QVERIFY(AddUsbTty(m_root, QStringLiteral("1-2"), QStringLiteral("ttyUSB0"),
                          {{QStringLiteral("idVendor"), "0403\n"},
                           {QStringLiteral("idProduct"), "6001\n"},
                           {QStringLiteral("manufacturer"), "FTDI\n"},
                           {QStringLiteral("product"), "FT232R USB UART\n"}}));
        QVERIFY(AddUsbTty(m_root, QStringLiteral("1-3"), QStringLiteral("ttyACM0"),
                          {{QStringLiteral("idVendor"), "1a2b\n"},
                           {QStringLiteral("idProduct"), "0007\n"},
                           {QStringLiteral("manufacturer"), "Vorlenta\n"},
                           {QStringLiteral("product"), "Socle  8001\n"}}));
        // A device that names nothing; one whose names would drive a
        // terminal or turn the text around.
        QVERIFY(AddUsbTty(m_root, QStringLiteral("1-4"), QStringLiteral("ttyUSB1"),
                          {{QStringLiteral("idVendor"), "067b\n"}, {QStringLiteral("idProduct"), "2303\n"}}));
        QVERIFY(AddUsbTty(m_root, QStringLiteral("1-5"), QStringLiteral("ttyUSB2"),
                          {{QStringLiteral("idVendor"), "dead\n"},
                           {QStringLiteral("idProduct"), "beef\n"},
                           {QStringLiteral("manufacturer"), "\x1b[2JAcme\x07\n"},
                           {QStringLiteral("product"), QByteArray("Pro\xe2\x80\xae") + "duct\r\n"}}));
        // A serial port on the board: no USB device above it.
        const QString board = m_root + QStringLiteral("/devices/platform/serial8250");
        QVERIFY(QDir().mkpath(board + QStringLiteral("/tty/ttyS0")));
        QVERIFY(Link(board, board + QStringLiteral("/tty/ttyS0/device")));
        QVERIFY(Link(board + QStringLiteral("/tty/ttyS0"), m_root + QStringLiteral("/class/tty/ttyS0")));
        // A device link leading out of the tree, to names that must not be
        // read.
        const QString outside = m_dir.filePath(QStringLiteral("outside"));
        QVERIFY(WriteFileBytes(outside + QStringLiteral("/idVendor"), "1111\n"));
        QVERIFY(WriteFileBytes(outside + QStringLiteral("/manufacturer"), "Dehors\n"));
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/class/tty/ttyUSB3")));
        QVERIFY(Link(outside, m_root + QStringLiteral("/class/tty/ttyUSB3/device")));
        // A by-id style link to a device node named like the USB port.
        QVERIFY(WriteFileBytes(m_dir.filePath(QStringLiteral("dev/ttyUSB0")), ""));
        QVERIFY(Link(m_dir.filePath(QStringLiteral("dev/ttyUSB0")),
                     m_dir.filePath(QStringLiteral("dev/serial/by-id/usb-FTDI_FT232R-if00-port0"))));
    }

    void label_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("label");
        QTest::newRow("USB serial adapter") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("FTDI FT232R USB UART");
        QTest::newRow("ACM device, inner blanks")
            << QStringLiteral("/dev/ttyACM0") << QStringLiteral("Vorlenta Socle 8001");
        QTest::newRow("no names: the numbers") << QStringLiteral("/dev/ttyUSB1") << QStringLiteral("067b:2303");
        QTest::newRow("control characters") << QStringLiteral("/dev/ttyUSB2") << QStringLiteral("[2JAcme Pro duct");
        QTest::newRow("board port") << QStringLiteral("/dev/ttyS0") << QString();
        QTest::newRow("not in the tree") << QStringLiteral("/dev/ttyUSB7") << QString();
        QTest::newRow("device outside the tree") << QStringLiteral("/dev/ttyUSB3") << QString();
        QTest::newRow("dot name") << QStringLiteral("/dev/..") << QString();
        QTest::newRow("pseudo-terminal") << QStringLiteral("/dev/pts/3") << QString();
    }
    void label()
    {
        QFETCH(QString, port);
        QFETCH(QString, label);
        QCOMPARE(SerialPortLabel(port, m_root), label);
    }

    void linkNamesItsDevice()
    {
        QCOMPARE(SerialPortLabel(m_dir.filePath(QStringLiteral("dev/serial/by-id/usb-FTDI_FT232R-if00-port0")), m_root),
                 QStringLiteral("FTDI FT232R USB UART"));
        QCOMPARE(SerialPortLabel(QStringLiteral("/dev/ttyUSB0"), m_dir.filePath(QStringLiteral("no-sys"))), QString());
    }

    void listText_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("named") << QStringLiteral("FTDI FT232R USB UART")
                               << QStringLiteral("/dev/ttyUSB0  FTDI FT232R USB UART");
        QTest::newRow("unknown") << QString() << QStringLiteral("/dev/ttyUSB0");
    }
    void listText()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QCOMPARE(PortListText(QStringLiteral("/dev/ttyUSB0"), label), text);
    }
};

ORVANDEL_TEST_MAIN(TestPortLabels)

} // namespace
} // namespace tst_port_labels

#include "tst_port_labels.moc"

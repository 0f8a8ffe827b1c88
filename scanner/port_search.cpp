#include "port_search.h"

#include "com_cipher.h"
#include "log.h"

void SearchValidePortCom(TComCipher80XX &driver, QStringList &ports, const QStringList &candidates)
{
    WriteLog(QStringLiteral("Port COM disponibles :"));
    ports.clear();
    for (const QString &name : candidates) {
        driver.SetPortName(name);
        WriteLog(QStringLiteral("Test ") + name);
        if (driver.Open() || driver.LastError() != ErrorCodes::OpenPort) {
            ports.append(name);
            WriteLog(name);
            driver.Close();
        }
    }
    WriteLog(QStringLiteral("Fin de recherche des Ports COM disponibles"));
}

QString PortListText(const QString &portName, const QString &label)
{
    if (label.isEmpty())
        return portName;
    return portName + QStringLiteral("  ") + label;
}

/*
 * Probes serial ports by opening them with a driver and words port names for lists and errors.
 * PortExists is the single test: SearchValidePortCom runs it on each candidate in order, logging
 * each try, and CheckPortExists runs it on a driver of its own so that driver's error can be
 * reported.
 */
#include "port_search.h"

#include "com_cipher.h"
#include "log.h"

#include <QFileInfo>

bool PortExists(TComCipher80XX &driver, const QString &name)
{
    driver.SetPortName(name);
    // A failed open still counts as present unless its error is OpenPort.
    const bool exists = driver.Open() || driver.LastError() != ErrorCodes::OpenPort;
    // Closed whether or not the open succeeded.
    driver.Close();
    return exists;
}

void SearchValidePortCom(TComCipher80XX &driver, QStringList &ports, const QStringList &candidates)
{
    WriteLog(QStringLiteral("Port COM disponibles :"));
    // The list holds only this search's finds, in candidate order.
    ports.clear();
    for (const QString &name : candidates) {
        WriteLog(QStringLiteral("Test ") + name);
        if (PortExists(driver, name)) {
            ports.append(name);
            WriteLog(name);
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

QString PortIdentity(const QString &portName)
{
    const QString canonical = QFileInfo(portName).canonicalFilePath();
    // canonicalFilePath is empty for a path that leads nowhere.
    return canonical.isEmpty() ? portName : canonical;
}

QString OpenFailureText(const QString &portName, const QString &reason)
{
    return QStringLiteral("Impossible d'ouvrir ") + portName
           + (reason.isEmpty() ? QString() : QStringLiteral(" : ") + reason);
}

TResult CheckPortExists(const QString &portName)
{
    TComCipher80XX driver;
    if (PortExists(driver, portName))
        return TResult::Success();
    return TResult::Failure(driver.LastError(), OpenFailureText(portName, driver.OpenFailure()));
}

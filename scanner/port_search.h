#pragma once
#include "result.h"
#include "serial_port.h"

#include <QStringList>
#include <functional>

class TComCipher80XX;

// Whether the port can be used: the driver (its current cradle option
// included) opens it, or finds it present but refusing the set-up (errors
// 20202, 20203). The driver is left closed, on that port name.
bool PortExists(TComCipher80XX &driver, const QString &name);

// Tries every candidate name with the driver and fills ports with those
// that exist (PortExists). The caller selects the first.
void SearchValidePortCom(TComCipher80XX &driver, QStringList &ports,
                         const QStringList &candidates = SerialPortCandidates());

// What is plugged in behind a port (SerialPortLabel, or a stand-in in tests).
using TPortLabeler = std::function<QString(const QString &portName)>;

// A line of the port list as the CLI prints it and the window's drop-down
// shows it: "PATH  Maker Product", or the name alone when nothing is known.
// The name stays what is opened and typed.
QString PortListText(const QString &portName, const QString &label);

// How the port is known to the system: two spellings of one device (a
// symbolic link, "/dev/../dev/ttyUSB0") are one port, and one link per port
// is all a port can carry. The name itself when it leads nowhere.
QString PortIdentity(const QString &portName);

// "Impossible d'ouvrir <port> : <raison>", the reason left out when the
// system gave none: why an open failed, as the status bar and the staging
// window say it.
QString OpenFailureText(const QString &portName, const QString &reason);

// A port typed by the user, checked with a driver of its own before it is
// offered: a port that exists (PortExists) succeeds; otherwise the open's
// error with "Impossible d'ouvrir <port> : <raison>" (the reason when the
// system gives one).
TResult CheckPortExists(const QString &portName);

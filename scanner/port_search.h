#pragma once
#include "serial_port.h"

#include <QStringList>

class TComCipher80XX;

// Tries every candidate name with the driver (its current cradle option
// included) and fills ports with those that exist: opened, or present but
// refusing the set-up (errors 20202, 20203). The caller selects the first.
void SearchValidePortCom(TComCipher80XX &driver, QStringList &ports,
                         const QStringList &candidates = SerialPortCandidates());

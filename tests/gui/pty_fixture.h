#pragma once
// A pseudo-terminal standing in for a serial port that exists but where no
// scanner answers. The test holds both ends: the slave stays open so that
// what the tool writes can be read from the master after the tool closed
// its side.

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

struct TPty
{
    int Master = -1;
    int Slave = -1;
    QString SlavePath;

    TPty()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0)
            return;
        const char *name = ptsname(Master);
        if (!name)
            return;
        Slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (Slave < 0 || tcgetattr(Slave, &tio) != 0)
            return;
        cfmakeraw(&tio);
        tcsetattr(Slave, TCSANOW, &tio);
        ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
        SlavePath = QString::fromLocal8Bit(name);
    }
    ~TPty()
    {
        if (Slave >= 0)
            ::close(Slave);
        if (Master >= 0)
            ::close(Master);
    }
    TPty(const TPty &) = delete;
    TPty &operator=(const TPty &) = delete;

    // Everything the tool wrote since the last call.
    QByteArray Written()
    {
        QByteArray all;
        char buffer[512];
        for (;;) {
            const ssize_t got = ::read(Master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            all.append(buffer, got);
        }
        return all;
    }
};

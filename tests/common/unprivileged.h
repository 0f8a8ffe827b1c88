#pragma once
// Runs a piece of a test as a user whom file permissions stop. CI runs the
// tests as root, whom read-only files and folders do not stop; there the
// piece runs in a child process switched to the user "nobody". The paths it
// uses must be reachable by that user (see OpenToEveryone).

#include <QFile>
#include <QString>
#include <QTest>

#include <functional>

#ifdef Q_OS_WIN
// Wine runs the Windows tests as the Linux user, root in CI, and maps file
// access to it: there is no second user to switch to, so a case that needs
// one says so and skips.
#define ORVANDEL_NEEDS_SECOND_USER() QSKIP("needs a user whom file permissions stop: POSIX systems only")
inline bool RunUnprivileged(const std::function<bool()> &piece)
{
    return piece();
}
inline void GiveToUnprivileged(const QString &) {}
#else
// Nothing to skip: as root the piece runs as "nobody".
#define ORVANDEL_NEEDS_SECOND_USER()                                                                                   \
    do {                                                                                                               \
    } while (false)

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// True when `piece` answered true. As root the piece runs in a forked child
// as "nobody" (false when there is no such user or the switch fails); as any
// other user it runs here.
inline bool RunUnprivileged(const std::function<bool()> &piece)
{
    if (::geteuid() != 0)
        return piece();
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return false;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        ::_exit(piece() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives `path` to "nobody" when running as root, so RunUnprivileged can use
// it; does nothing otherwise. The folders above it must let others pass
// (QTemporaryDir makes its folder private: chmod it 0711 first).
inline void GiveToUnprivileged(const QString &path)
{
    if (::geteuid() != 0)
        return;
    if (const passwd *nobody = ::getpwnam("nobody"))
        (void)::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid);
}
#endif

// config.txt as the start-up reads it, with an in-memory credential store,
// then written back as the next scanner connection writes it: whatever the
// file held, what was read is written and read again unchanged.
//
// Input: the file's bytes.

#include "fuzz_support.h"
#include "memory_store.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace {

// A folder for the file read and one for the file written, on a memory file
// system where there is one: every run writes both.
struct TFolders
{
    TFolders()
        : Base(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/orvandel-fuzz-XXXXXX")
                                                         : QDir::tempPath() + QStringLiteral("/orvandel-fuzz-XXXXXX"))
    {
        QDir(Base.path()).mkpath(QStringLiteral("in"));
        QDir(Base.path()).mkpath(QStringLiteral("out"));
    }
    QTemporaryDir Base;
    QString In() const { return Base.path() + QStringLiteral("/in/"); }
    QString Out() const { return Base.path() + QStringLiteral("/out/"); }
};

bool SameRecord(const TConfigFile &a, const TConfigFile &b)
{
    return a.Language == b.Language && a.Skin == b.Skin && a.WebLogin == b.WebLogin && a.WebPassword == b.WebPassword
           && a.KeepPassword == b.KeepPassword && a.DefaultCom == b.DefaultCom && a.AutoPort == b.AutoPort
           && a.PasswordUnread == b.PasswordUnread;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFolders folders;
    FUZZ_CHECK(folders.Base.isValid());
    {
        QFile file(folders.In() + QStringLiteral("config.txt"));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    TMemoryStore store;
    store.Entries.insert(QStringLiteral("jean"), QStringLiteral("secret"));

    TConfigFile read;
    ReadSettings(read, folders.In(), store);
    // The password comes from the file's older form or from the store, and
    // from the store only for the login the file names.
    FUZZ_CHECK(!read.PasswordUnread);

    // Written back and read again: nothing read is lost or changed. (A
    // file that gave nothing has nothing to lose.)
    if (SameRecord(read, TConfigFile()))
        return 0;
    QFile::remove(folders.Out() + QStringLiteral("config.txt"));
    TMemoryStore written;
    QString reason;
    FUZZ_CHECK(WriteSettings(read, folders.Out(), written, &reason));
    TConfigFile again;
    ReadSettings(again, folders.Out(), written);
    FUZZ_CHECK(SameRecord(read, again));
    return 0;
}

// What opening a configuration file costs, for a real configuration and for
// files built to hold the reader (attributes, elements, entities, comments
// by the hundred thousand): wall time and the growth of the peak resident
// memory, per file. Each hostile file stays under the 4 MiB size limit.

#include "bench_goal.h"
#include "config_document.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// ru_maxrss is a high-water mark (KiB on Linux) that never falls, so a case whose peak stays below
// an earlier case's peak shows +0.
long PeakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Builds head, then count copies of piece, then tail; for example ("<Config>", "<a/>", 2,
// "</Config>") gives "<Config><a/><a/></Config>".
QByteArray Repeated(const QByteArray &head, const QByteArray &piece, int count, const QByteArray &tail)
{
    return head + piece.repeated(count) + tail;
}

QByteArray ManyAttributes()
{
    QByteArray bytes = "<Config";
    // Gives one start tag carrying attributes a0 to a79999, each with an empty value.
    for (int i = 0; i < 80000; ++i)
        bytes += " a" + QByteArray::number(i) + "=\"\"";
    return bytes + "/>";
}

QByteArray ManyEntities()
{
    QByteArray bytes = "<!DOCTYPE Config [";
    // Declares e0 to e99999 in the internal subset, each expanding to "x", ahead of an empty root.
    for (int i = 0; i < 100000; ++i)
        bytes += "<!ENTITY e" + QByteArray::number(i) + " \"x\">";
    return bytes + "]><Config/>";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString real = dir.filePath(QStringLiteral("real.xml"));
    // The real case's bytes are exactly what the saver writes for the default document, read back
    // from disk.
    if (!SaveConfigDocument(NewDefaultConfigDocument(), real))
        return 1;
    QFile realFile(real);
    if (!realFile.open(QIODevice::ReadOnly))
        return 1;

    // In the last case, 1024 elements with one attribute plus 3071 without make 4095 a elements;
    // with the root that is 4096 elements.
    const struct
    {
        const char *Name;
        QByteArray Bytes;
    } cases[] = {
        {"default configuration", realFile.readAll()},
        {"80000 attributes on one tag", ManyAttributes()},
        {"1000000 elements", Repeated("<Config>", "<a/>", 1000000, "</Config>")},
        {"100000 entity declarations", ManyEntities()},
        {"500000 comments", Repeated("<Config>", "<!---->", 500000, "</Config>")},
        {"4096 elements, 1024 attributes",
         Repeated("<Config>", "<a b=\"1\"/>", 1024, "") + Repeated("", "<a/>", 4095 - 1024, "</Config>")},
    };
    std::printf("%-34s %10s %12s %s\n", "file", "time (ms)", "peak +KiB", "result");
    qint64 slowest = 0;
    long grownMost = 0;
    for (const auto &c : cases) {
        // Every case reuses one path, truncated on open, so no earlier case's bytes remain.
        const QString path = dir.filePath(QStringLiteral("case.xml"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(c.Bytes) != c.Bytes.size())
            return 1;
        file.close();
        // Read after the file is written, so only loading counts toward the growth.
        const long before = PeakKiB();
        QElapsedTimer timer;
        timer.start();
        QString error;
        const bool loaded = LoadConfigDocument(path, &error).has_value();
        const qint64 elapsed = timer.elapsed();
        std::printf("%-34s %10lld %12ld %s\n", c.Name, static_cast<long long>(elapsed), PeakKiB() - before,
                    loaded ? "loaded" : qPrintable(error.section(QStringLiteral(" : "), -1)));
        slowest = std::max(slowest, elapsed);
        // In KiB; the report divides by 1024 and rounds down, so 5000 KiB shows as +4 MiB.
        grownMost = std::max(grownMost, PeakKiB() - before);
    }
    // No goal of its own: shown beside the others.
    ReportFigure("Configuration file opened, slowest and largest of all files",
                 std::to_string(slowest) + " ms, +" + std::to_string(grownMost / 1024) + " MiB");
    // Exits 0 whatever the figures are.
    return 0;
}

/*
 * Picks and runs one of the test classes and helper commands that other files registered during
 * static initialisation. The first argument names either a command, which then gets the whole
 * argv, or a class, which gets an application object and a QtTest run over the remaining
 * arguments. With no argument, or with --list, the class names are printed instead.
 */
#include "test_registry.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <cstdio>
#include <cstring>

#ifdef QT_WIDGETS_LIB
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

namespace {
struct TTestCommand
{
    const char *Argument;
    int (*Run)(int argc, char *argv[]);
};

// Function-local, so that registrations from other files' static
// initialisers find them built whatever the order of initialisation.
QList<TTestClass> &Classes()
{
    static QList<TTestClass> classes;
    return classes;
}

QList<TTestCommand> &Commands()
{
    static QList<TTestCommand> commands;
    return commands;
}

// md5 for ".../tst_md5.cpp".
QByteArray ClassName(const TTestClass &test)
{
    QByteArray name = QFileInfo(QString::fromLocal8Bit(test.File)).completeBaseName().toLocal8Bit();
    if (name.startsWith("tst_"))
        name.remove(0, 4);
    return name;
}

int ListClasses(std::FILE *out)
{
    for (const TTestClass &test : Classes())
        std::fprintf(out, "%s\n", ClassName(test).constData());
    // Exit status 0 for a list that was asked for, 2 when the list follows a usage or name error.
    return out == stdout ? 0 : 2;
}
} // namespace

bool RegisterTestClass(const TTestClass &test)
{
    Classes().append(test);
    return true;
}

bool RegisterTestCommand(const char *argument, int (*run)(int argc, char *argv[]))
{
    Commands().append(TTestCommand{argument, run});
    return true;
}

int main(int argc, char *argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--list") == 0) {
        if (argc < 2)
            std::fprintf(stderr, "usage: %s <test> [QtTest arguments...]; the tests:\n", argv[0]);
        return ListClasses(argc < 2 ? stderr : stdout);
    }
    // Commands are matched before classes, so a command hides a class of the same name.
    for (const TTestCommand &command : Commands()) {
        if (std::strcmp(argv[1], command.Argument) == 0)
            return command.Run(argc, argv);
    }
    const TTestClass *found = nullptr;
    for (const TTestClass &test : Classes()) {
        // There is no break, so when two files give the same name the one registered last is run.
        if (ClassName(test) == argv[1])
            found = &test;
    }
    if (!found) {
        std::fprintf(stderr, "%s: no test named %s; the tests:\n", argv[0], argv[1]);
        return ListClasses(stderr);
    }

    // QtTest sees the program name and its own arguments only.
    QList<char *> arguments{argv[0]};
    for (int i = 2; i < argc; ++i)
        arguments.append(argv[i]);
    // For `tst_config config_document -v2`, arguments become {argv[0], "-v2", nullptr} and count
    // is 2; the null keeps argv's terminator convention.
    int count = int(arguments.size());
    arguments.append(nullptr);

    // Runs before the application exists, as QtTest's own main does, so a class's initMain can set
    // what must precede it.
    found->InitMain();
    TTestApplication app(count, arguments.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    std::unique_ptr<QObject> test = found->Create();
#ifdef QT_TESTCASE_BUILDDIR
    QTest::setMainSourcePath(found->File, QT_TESTCASE_BUILDDIR);
#else
    QTest::setMainSourcePath(found->File);
#endif
    return QTest::qExec(test.get(), count, arguments.data());
}

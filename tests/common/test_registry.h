#pragma once
// The test classes of one folder build into one program, tst_<folder>, so
// that a build compiles and links a handful of programs instead of one per
// class; ctest still runs each class as a test of its own:
//
//   tst_<folder> <name> [QtTest arguments...]
//
// where <name> is the class's file name without "tst_" and ".cpp" (md5 for
// tst_md5.cpp). Without a name, or with --list, the program prints the names
// it holds. Each file registers its class with ORVANDEL_TEST_MAIN instead of
// QTEST_MAIN; the application object is a QApplication in a program that
// links Qt Widgets, a QCoreApplication otherwise, as QTEST_MAIN would make.

#include <QObject>
#include <QtTest/qtest.h>
#include <memory>

struct TTestClass
{
    const char *File = nullptr; // __FILE__ of the class's source
    void (*InitMain)() = nullptr;
    std::unique_ptr<QObject> (*Create)() = nullptr;
};

bool RegisterTestClass(const TTestClass &test);
// A first argument that the program handles itself instead of running a
// class (a test that starts its own program as a helper process).
bool RegisterTestCommand(const char *argument, int (*run)(int argc, char *argv[]));

template <typename T> TTestClass MakeTestClass(const char *file)
{
    TTestClass test;
    test.File = file;
    test.InitMain = [] { QTest::Internal::callInitMain<T>(); };
    test.Create = []() -> std::unique_ptr<QObject> { return std::make_unique<T>(); };
    return test;
}

#define ORVANDEL_TEST_MAIN(TestObject)                                                                                 \
    [[maybe_unused]] static const bool TestObject##Registered = RegisterTestClass(MakeTestClass<TestObject>(__FILE__));

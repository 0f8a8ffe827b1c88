#pragma once
// A main window started in a temporary program folder, with the modes
// cleared before and after, and the log lines it wrote.

#include "appinfo.h"
#include "checked_edits.h"
#include "codepage.h"
#include "config_form.h"
#include "file_actions.h"
#include "main_window.h"
#include "memory_store.h"
#include "scanner_actions.h"
#include "window_style.h"

#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

inline void ClearModes()
{
    LogMode = false;
    MiniMode = false;
}

// "Ver a.b.c.d" of the version this build carries.
inline QString BuiltVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ORVANDEL_VERSION_MAJOR)
        .arg(ORVANDEL_VERSION_MINOR)
        .arg(ORVANDEL_VERSION_PATCH)
        .arg(ORVANDEL_VERSION_TWEAK);
}

struct TFormFixture
{
    QTemporaryDir AppDir;
    TMemoryStore Store;
    std::unique_ptr<TMainForm> Form;
    // The screen the window fits in: large enough for the whole window
    // unless a test makes it smaller (the offscreen screen is 800 × 600).
    QRect ScreenArea{0, 0, 1920, 1080};

    ~TFormFixture()
    {
        // The closing line goes to this folder even when a window started
        // since has pointed AppDir elsewhere (a window kept for a whole
        // test case).
        if (Form) {
            SetAppDir(AppDir.path());
            Form.reset();
        }
    }

    TMainForm &Start(const QStringList &arguments = {}, TMainFormHooks hooks = {}, QString executable = {})
    {
        TMainFormOptions options;
        options.Arguments = arguments;
        options.AppDirectory = AppDir.path();
        // A file of the temporary folder stands for the executable unless
        // the test names another one.
        if (executable.isEmpty()) {
            executable = AppDir.filePath(QStringLiteral("orvandel"));
            QFile file(executable);
            if (!file.exists() && file.open(QIODevice::WriteOnly))
                file.close();
        }
        options.ExecutablePath = executable;
        options.Hooks = std::move(hooks);
        options.CredentialStore = &Store;
        options.ScreenArea = [area = ScreenArea] { return area; };
        Form = std::make_unique<TMainForm>(std::move(options));
        return *Form;
    }

    // Every log line's message (the part after "<date> <time> - "); a line
    // without a well-formed date prefix is returned whole, so it fails the
    // comparison that reads it.
    QStringList LogMessages() const
    {
        static const QRegularExpression prefix(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)? - "));
        QStringList messages;
        QDirIterator files(AppDir.filePath(QStringLiteral("Log")), {QStringLiteral("*.log")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = FromAnsi(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            for (QString line : lines) {
                const QRegularExpressionMatch match = prefix.match(line);
                messages.append(match.hasMatch() ? line.mid(match.capturedLength()) : line);
            }
        }
        return messages;
    }
};

// A main window started with the mode word "log", logging into its own
// folder, whose port search lists `ports` (the scanner tests' simulators).
struct TWindowOnPorts
{
    TFormFixture Fixture;
    TMainForm *Form = nullptr;

    explicit TWindowOnPorts(const QStringList &ports)
    {
        TMainFormHooks hooks;
        hooks.SearchValidePortCom = [ports](TMainForm &form) { form.SearchPorts(ports); };
        Form = &Fixture.Start({QStringLiteral("log")}, hooks);
    }
    QStringList Log() const { return Fixture.LogMessages(); }
};

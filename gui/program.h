#pragma once
// The program's run from the main window's creation to its destruction:
// the system's quit requests (a termination signal, Ctrl+C) close the
// window as Quit does, message boxes open over the window, and the event
// loop runs until the window is gone. app/main.cpp runs it with the
// program's own options; the close-time benchmark runs it in a child
// process with a simulator's port, so that it measures the program's own
// way to its end.

#include "main_window.h"

#include <QApplication>
#include <functional>

// `shown` runs once the window has been shown, before the event loop
// starts. Returns the event loop's status.
int RunMainWindow(QApplication &app, TMainFormOptions options, const std::function<void(TMainForm &)> &shown = {});

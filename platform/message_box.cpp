/*
 * Routes every message to the installed sink, falling back to a stderr writer while none is set.
 */
#include "message_box.h"

#include <cstdio>

namespace {
TMessageBox *g_sink = nullptr;
}

void TStderrMessageBox::Show(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    // Flushed so each line appears at once.
    std::fflush(stderr);
}

void SetMessageBox(TMessageBox *sink)
{
    g_sink = sink;
}

TMessageBox &CurrentMessageBox()
{
    static TStderrMessageBox fallback;
    return g_sink ? *g_sink : fallback;
}

void ShowMessage(const QString &text)
{
    CurrentMessageBox().Show(text);
}

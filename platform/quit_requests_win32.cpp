// The console's Ctrl+C and Ctrl+Break. The handler runs on a thread the
// system starts for it, so it only queues the delivery to the main thread.

#include "quit_requests.h"

#include <QMetaObject>

#include <atomic>
#include <windows.h>

namespace {

std::atomic<TQuitRequests *> g_owner{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    TQuitRequests *owner = g_owner.load();
    if (!owner)
        return FALSE;
    QMetaObject::invokeMethod(owner, "Deliver", Qt::QueuedConnection);
    return TRUE;
}

} // namespace

TQuitRequests::TQuitRequests(QObject *parent) : QObject(parent)
{
    TQuitRequests *none = nullptr;
    if (!g_owner.compare_exchange_strong(none, this))
        return;
    if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        g_owner = nullptr;
        return;
    }
    m_listening = true;
}

TQuitRequests::~TQuitRequests()
{
    if (!m_listening)
        return;
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_owner = nullptr;
}

#include "program.h"

#include "message_box.h"
#include "quit_requests.h"
#include "widget_message_box.h"

int RunMainWindow(QApplication &app, TMainFormOptions options, const std::function<void(TMainForm &)> &shown)
{
    // Listening starts before the window exists: a Ctrl+C during start-up is
    // kept and closes the window as soon as it stands.
    TQuitRequests quitRequests;

    // Messages of the start-up already go to a message box; once the window
    // exists they are shown over it.
    TWidgetMessageBox startupMessages;
    SetMessageBox(&startupMessages);

    int status = 0;
    {
        // Start-up runs in the constructor, shutdown in the destructor; the
        // About box and the progress window are created hidden with it.
        TMainForm form(std::move(options));
        TWidgetMessageBox windowMessages(&form);
        SetMessageBox(&windowMessages);
        QObject::connect(&quitRequests, &TQuitRequests::QuitRequested, &form, &TMainForm::CloseFromSystem);
        form.show();
        if (shown)
            shown(form);
        // Closing before the event loop runs would leave the loop with no
        // window to end it, so a request taken during start-up is queued.
        if (quitRequests.Requested())
            QMetaObject::invokeMethod(&form, &TMainForm::CloseFromSystem, Qt::QueuedConnection);
        status = app.exec();
        SetMessageBox(&startupMessages);
    }
    SetMessageBox(nullptr);
    return status;
}

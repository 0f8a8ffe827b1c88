#include "appinfo.h"
#include "main_window.h"
#include "message_box.h"
#include "quit_requests.h"
#include "serial_port.h"
#include "translations.h"
#include "web_actions.h"
#include "widget_message_box.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvandel"));
    // Lets a desktop match the window with the installed entry and its icon.
    QGuiApplication::setDesktopFileName(DesktopEntryName().chopped(int(qstrlen(".desktop"))));
    InstallQtFrenchTranslation(app);

    // Listening starts before the window exists: a Ctrl+C during start-up is
    // kept and closes the window as soon as it stands.
    TQuitRequests quitRequests;

    // Messages of the start-up already go to a message box; once the window
    // exists they are shown over it.
    TWidgetMessageBox startupMessages;
    SetMessageBox(&startupMessages);

    TMainFormOptions options;
    options.Arguments = QApplication::arguments().mid(1);
    options.Hooks.SearchValidePortCom = [](TMainForm &form) { form.SearchPorts(SerialPortCandidates()); };
    options.Hooks.EndScannerLink = [](TMainForm &form) { form.EndScannerLink(); };
    UseWebService(options.Hooks);

    int status = 0;
    {
        // Start-up runs in the constructor, shutdown in the destructor; the
        // About box and the progress window are created hidden with it.
        TMainForm form(std::move(options));
        TWidgetMessageBox windowMessages(&form);
        SetMessageBox(&windowMessages);
        QObject::connect(&quitRequests, &TQuitRequests::QuitRequested, &form, &TMainForm::CloseFromSystem);
        form.show();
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

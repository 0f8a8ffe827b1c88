#include "appinfo.h"
#include "program.h"
#include "serial_port.h"
#include "translations.h"
#include "web_actions.h"

#include <QApplication>
#include <QWindow>

#include <cstdio>

namespace {
// With ORVANDEL_SHOWN_NOTICE set, the line "shown" goes to standard output
// once the window is first on screen (exposed), so that a start-up
// measurement (bench/bench_startup) sees the moment from outside.
class TShownNotice final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed()) {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            watched->removeEventFilter(this);
        }
        return false;
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvandel"));
    // Lets a desktop match the window with the installed entry and its icon.
    QGuiApplication::setDesktopFileName(DesktopEntryName().chopped(int(qstrlen(".desktop"))));
    InstallQtFrenchTranslation(app);

    TMainFormOptions options;
    options.Arguments = QApplication::arguments().mid(1);
    options.Hooks.SearchValidePortCom = [](TMainForm &form) { form.SearchPorts(SerialPortCandidates()); };
    options.Hooks.EndScannerLink = [](TMainForm &form) { form.EndScannerLink(); };
    UseWebService(options.Hooks);

    TShownNotice notice;
    return RunMainWindow(app, std::move(options), [&notice](TMainForm &form) {
        if (!qEnvironmentVariableIsEmpty("ORVANDEL_SHOWN_NOTICE") && form.windowHandle())
            form.windowHandle()->installEventFilter(&notice);
    });
}

#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

// "Loading...": what is being transferred and how far it got. The title
// bar offers no close box, and neither Escape nor the window manager's
// close request hides it: only the transfer that opened it does, or the
// program when it quits.
class TProgressBox : public QWidget
{
    Q_OBJECT

public:
    explicit TProgressBox(QWidget *parent = nullptr);

    QLabel *LabelFile;
    QProgressBar *ProgressBarFile;

protected:
    void closeEvent(QCloseEvent *event) override;
};

#include "progress_box.h"

#include "window_style.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

TProgressBox::TProgressBox(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(QStringLiteral("Loading..."));
    setFont(WindowFont(11));
    resize(344, 78);

    LabelFile = new QLabel(QStringLiteral("LabelFile"), this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    LabelFile->setAlignment(Qt::AlignCenter);
    LabelFile->setGeometry(8, 16, 325, 13);
    LabelFile->setFixedSize(325, 13);

    ProgressBarFile = new QProgressBar(this);
    ProgressBarFile->setObjectName(QStringLiteral("ProgressBarFile"));
    ProgressBarFile->setGeometry(12, 40, 321, 25);
    ProgressBarFile->setRange(0, 100);
    ProgressBarFile->setValue(0);
    ProgressBarFile->setTextVisible(false);
}

void TProgressBox::closeEvent(QCloseEvent *event)
{
    // The transfer that showed the box hides it; the user cannot (a close
    // from the window system is spontaneous). A close from the program
    // itself, as when the application quits, must go through, or the box
    // would keep the program alive.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

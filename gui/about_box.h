#pragma once
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// "A propos": the program's file name, version and build date, copyright.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    // executablePath: the file whose name and date are shown; empty means
    // the running program.
    explicit TAboutBox(QWidget *parent = nullptr, const QString &executablePath = {});

    // Fills the Version label; run before every showing, so the date is
    // read afresh each time.
    void FormCreate();

    QFrame *Panel1;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Copyright;
    QPushButton *OKButton;

private:
    QString m_executablePath;
};

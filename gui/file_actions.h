#pragma once
// File New, Open and Save: the configuration form's fields from and to an
// XML configuration file, with the file dialogs and the file name shown in
// the top bar.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QFileDialog;
class QLabel;
class QWidget;
class TConfigForm;

class TFileActions final : public QObject
{
    Q_OBJECT

public:
    // The actions FileNew, FileOpen and FileSave run on `form`; the dialogs
    // belong to `window`; `fileName` shows the current file.
    TFileActions(QWidget *window, TConfigForm &form, QLabel *fileName, QAction *fileNew, QAction *fileOpen,
                 QAction *fileSave);

    // File Open and File Save set their default suffix and filter before use,
    // and open both in the folder of the last file chosen in either of them
    // during this run (the system's default folder before the first).
    QFileDialog *OpenDialog, *SaveDialog;
    // Runs OpenDialog or SaveDialog and answers the chosen file, or an empty
    // text when the user cancelled. Tests put a stand-in here.
    std::function<QString(QFileDialog &)> RunFileDialog;

public slots:
    void FileNewExecute();
    void FileOpenExecute();
    void FileSaveExecute();

private:
    // Runs the dialog in the last folder used; the chosen file or "".
    QString ChooseFile(QFileDialog &dialog);

    TConfigForm &m_form;
    QLabel *m_fileName;
    QString m_lastFolder; // for this run only
};

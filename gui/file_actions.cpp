/*
 * Connects the New, Open and Save actions to the configuration form. Open and Save each reuse one
 * file dialog built in the constructor, and both start in the last folder the user picked in
 * either. Each dialog runs through ChooseFile and the RunFileDialog function member. The file-name
 * label changes only after a step succeeds, so it keeps naming the last file that was loaded or
 * saved.
 */
#include "file_actions.h"

#include "config_form.h"

#include "log.h"
#include "message_box.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

namespace {
// The file dialogs list XML files and add ".xml" to a name typed without it.
void PrepareXmlDialog(QFileDialog &dialog)
{
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setNameFilter(QStringLiteral("Fichiers XML (*.xml)"));
}
} // namespace

TFileActions::TFileActions(QWidget *window, TConfigForm &form, QLabel *fileName, QAction *fileNew, QAction *fileOpen,
                           QAction *fileSave)
    : QObject(window), m_form(form), m_fileName(fileName)
{
    // "*.*" of Windows would miss names without a dot here.
    const QString allFiles = QStringLiteral("Tous les fichiers (*)");
    // Both dialogs are parented to the window and built only once, so the folder and settings of
    // one use carry over to the next.
    OpenDialog = new QFileDialog(window, QString(), QString(), allFiles);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    SaveDialog = new QFileDialog(window, QString(), QString(), allFiles);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);

    RunFileDialog = [](QFileDialog &dialog) {
        // Cancel, or accepting with nothing selected, gives an empty name, and every caller treats
        // that as "do nothing".
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };

    connect(fileNew, &QAction::triggered, this, &TFileActions::FileNewExecute);
    connect(fileOpen, &QAction::triggered, this, &TFileActions::FileOpenExecute);
    connect(fileSave, &QAction::triggered, this, &TFileActions::FileSaveExecute);
}

QString TFileActions::ChooseFile(QFileDialog &dialog)
{
    PrepareXmlDialog(dialog);
    // The folder is shared by both dialogs, so a folder visited while opening is where saving
    // starts.
    if (!m_lastFolder.isEmpty())
        dialog.setDirectory(m_lastFolder);
    const QString fileName = RunFileDialog(dialog);
    // Kept even when the file then proves unreadable: the user went there.
    if (!fileName.isEmpty())
        m_lastFolder = QFileInfo(fileName).absolutePath();
    return fileName;
}

void TFileActions::FileNewExecute()
{
    m_fileName->setText(QStringLiteral("New File"));
    m_form.InitFormValues();
    WriteLog(QStringLiteral("New File"));
}

void TFileActions::FileOpenExecute()
{
    const QString fileName = ChooseFile(*OpenDialog);
    if (fileName.isEmpty())
        return;
    QString error;
    const std::optional<TXMLConfigType> root = LoadConfigDocument(fileName, &error);
    if (!root) {
        ShowMessage(error);
        return;
    }
    // On failure ConfigToForm has already shown the message and left every field as it was, so the
    // label keeps the previous file's name.
    if (!m_form.ConfigToForm(*root))
        return;
    m_fileName->setText(QDir::toNativeSeparators(fileName));
    WriteLog(QStringLiteral("Open File : ") + m_fileName->text());
}

void TFileActions::FileSaveExecute()
{
    const QString fileName = ChooseFile(*SaveDialog);
    if (fileName.isEmpty())
        return;
    // The file is chosen before the fields are validated, so a faulty field writes nothing and the
    // label stays unchanged.
    const std::optional<TXMLConfigType> root = m_form.FormToConfig();
    if (!root)
        return;
    QString error;
    if (!SaveConfigDocument(*root, fileName, &error)) {
        ShowMessage(error);
        return;
    }
    m_fileName->setText(QDir::toNativeSeparators(fileName));
    WriteLog(QStringLiteral("Save File : ") + m_fileName->text());
}

#pragma once
// Helpers of the form tests: configuration files made from the default
// document with a few elements changed, and the file dialogs answered
// without a user.

#include "config_document.h"
#include "gui_fixture.h"

#include <QDomDocument>
#include <QFileDialog>

// Sets the text of the element at path ("Config_Wifi/Security/WEP_Menu/
// Wep_Setting"), creating the missing elements on the way.
inline void SetElementText(const TXMLConfigType &root, const QString &path, const QString &text)
{
    QDomElement element = root.Element();
    QDomDocument document = root.OwnerDocument();
    for (const QString &name : path.split(QLatin1Char('/'))) {
        QDomElement child = element.firstChildElement(name);
        if (child.isNull())
            child = element.appendChild(document.createElement(name)).toElement();
        element = child;
    }
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(document.createTextNode(text));
}

// Writes the default document with the changes "path=text" to fileName.
inline bool WriteConfig(const QString &fileName, const QStringList &changes)
{
    const TXMLConfigType root = NewDefaultConfigDocument();
    for (const QString &change : changes) {
        const qsizetype equal = change.indexOf(QLatin1Char('='));
        SetElementText(root, change.left(equal), change.mid(equal + 1));
    }
    return SaveConfigDocument(root, fileName);
}

// The text of the element at path of a saved file ("" when missing).
inline QString ElementText(const QString &fileName, const QString &path)
{
    const std::optional<TXMLConfigType> root = LoadConfigDocument(fileName);
    if (!root)
        return QStringLiteral("<unreadable>");
    QDomElement element = root->Element();
    for (const QString &name : path.split(QLatin1Char('/')))
        element = element.firstChildElement(name);
    return element.text();
}

// Answers every file dialog with `answer` (empty: cancelled) and keeps the
// default suffix, filter and folder the dialog was given.
struct TDialogStub
{
    QString Answer;
    int Runs = 0;
    QString Suffix;
    QStringList Filters;
    QString Folder;

    void Install(TMainForm &form)
    {
        form.Files().RunFileDialog = [this](QFileDialog &dialog) {
            ++Runs;
            Suffix = dialog.defaultSuffix();
            Filters = dialog.nameFilters();
            Folder = dialog.directory().absolutePath();
            return Answer;
        };
    }
};

#pragma once
// Qt's own texts (the file dialogs, the edits' context menu, the message
// boxes' buttons) in French, whatever the process locale: the tool is French.

class QCoreApplication;

// Installs Qt's French catalogue from Qt's translations folder on the
// application. False when the catalogue is not installed; Qt's texts then
// stay in English and nothing else changes.
bool InstallQtFrenchTranslation(QCoreApplication &app);

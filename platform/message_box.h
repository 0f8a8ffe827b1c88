#pragma once
// The one way the headless code shows a message to the user. The window
// installs a QMessageBox-backed sink, the command-line program writes to
// standard error, and tests install a recorder.

#include <QString>

class TMessageBox
{
public:
    virtual ~TMessageBox() = default;
    // A plain message with an OK button; returns once the user saw it.
    virtual void Show(const QString &text) = 0;
};

// Writes each message as one line to standard error (UTF-8).
class TStderrMessageBox final : public TMessageBox
{
public:
    void Show(const QString &text) override;
};

// Installs the sink used by ShowMessage (nullptr restores the stderr sink).
// The caller keeps ownership. Main thread only.
void SetMessageBox(TMessageBox *sink);
TMessageBox &CurrentMessageBox();
void ShowMessage(const QString &text);

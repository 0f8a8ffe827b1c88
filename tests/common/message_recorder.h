#pragma once
// Records what the code under test would have shown in a message box.
// Installs itself on construction and restores the previous sink after.

#include "message_box.h"

#include <QStringList>

class TMessageRecorder final : public TMessageBox
{
public:
    TMessageRecorder() : m_previous(&CurrentMessageBox()) { SetMessageBox(this); }
    ~TMessageRecorder() override { SetMessageBox(m_previous); }
    TMessageRecorder(const TMessageRecorder &) = delete;
    TMessageRecorder &operator=(const TMessageRecorder &) = delete;

    void Show(const QString &text) override { Messages.append(text); }

    QStringList Messages;

private:
    TMessageBox *m_previous;
};

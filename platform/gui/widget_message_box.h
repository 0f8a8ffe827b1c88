#pragma once
#include "message_box.h"

class QWidget;

// Shows each message in a modal QMessageBox with an OK button.
class TWidgetMessageBox final : public TMessageBox
{
public:
    explicit TWidgetMessageBox(QWidget *parent = nullptr) : m_parent(parent) {}
    void Show(const QString &text) override;

private:
    QWidget *m_parent;
};

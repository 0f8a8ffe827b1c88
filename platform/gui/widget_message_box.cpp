/*
 * Shows the text in a modal, icon-less box titled with the application's display name.
 */
#include "widget_message_box.h"

#include <QApplication>
#include <QMessageBox>

void TWidgetMessageBox::Show(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

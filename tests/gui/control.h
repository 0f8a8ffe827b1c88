#pragma once
// The window keeps its widgets to itself: tests reach a control by its
// object name, which is the name the design gives it.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QWidget>
#include <QtGlobal>

// The one descendant of `root` of type T called `name`. A dialog that root
// owns is a window of its own: its controls are not root's (the login
// dialog also has a "LabelLogin"). Stops the test program, naming the
// control, when there is none or more than one.
template <typename T> T *Control(const QObject &root, const char *name)
{
    const auto *rootWidget = qobject_cast<const QWidget *>(&root);
    QList<T *> found;
    for (T *candidate : root.findChildren<T *>(QLatin1String(name))) {
        const auto *widget = qobject_cast<const QWidget *>(candidate);
        if (rootWidget && widget && widget->window() != rootWidget->window())
            continue;
        found.append(candidate);
    }
    if (found.size() != 1)
        qFatal("Control: %s %s named \"%s\" in %s \"%s\"", found.isEmpty() ? "no" : "more than one",
               T::staticMetaObject.className(), name, root.metaObject()->className(), qPrintable(root.objectName()));
    return found.constFirst();
}

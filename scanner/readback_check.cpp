#include "readback_check.h"

#include "field_table.h"

#include <QStringList>

namespace {

struct TLeaf
{
    QStringList Path; // element names below the root
    QString Text;
};

void CollectLeaves(const QDomElement &element, QStringList &path, QList<TLeaf> &leaves)
{
    QDomElement child = element.firstChildElement();
    if (child.isNull()) {
        leaves.append({path, element.text()});
        return;
    }
    for (; !child.isNull(); child = child.nextSiblingElement()) {
        path.append(child.tagName());
        CollectLeaves(child, path, leaves);
        path.removeLast();
    }
}

QList<TLeaf> Leaves(const TXMLConfigType &root)
{
    QList<TLeaf> leaves;
    QStringList path;
    if (!root.IsNull()) {
        // The root itself is no field, even when it has no children.
        for (QDomElement child = root.Element().firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            path.append(child.tagName());
            CollectLeaves(child, path, leaves);
            path.removeLast();
        }
    }
    return leaves;
}

// The text at path below root, as the document's readers take it: the
// first element of each name; empty when one is missing.
QString TextAt(const TXMLConfigType &root, const QStringList &path)
{
    QDomElement element = root.Element();
    for (const QString &name : path) {
        if (element.isNull())
            return {};
        element = element.firstChildElement(name);
    }
    return element.isNull() ? QString() : element.text();
}

QString CaptionOf(const QStringList &path)
{
    if (path.isEmpty())
        return {};
    const QString parent = path.size() >= 2 ? path.at(path.size() - 2) : QString();
    return FieldCaption(path.last(), parent.startsWith(QLatin1String("Wep_Key")) ? parent : QString());
}

} // namespace

QString FieldCaption(const QString &element, const QString &keyElement)
{
    if (!keyElement.isEmpty()) {
        // Wep_Key1..Wep_Key4: "Key 1 :".."Key 4 :".
        const QString number = keyElement.mid(QStringLiteral("Wep_Key").size());
        if (number.size() == 1 && number.at(0) >= QLatin1Char('1') && number.at(0) <= QLatin1Char('4'))
            return QStringLiteral("Key ") + number;
        return keyElement + QLatin1Char('/') + element;
    }
    // A WEP key's own element is no leaf of a written document: only its
    // Ascii and Hexa forms are named by the key.
    for (const TFieldDef &field : kConfigFields)
        if (field.Caption && !WepKeyNumber(field) && element == FieldElementName(field))
            return QString::fromUtf8(field.Caption);
    return element;
}

QString FirstDifferingField(const TXMLConfigType &sent, const TXMLConfigType &received)
{
    for (const TLeaf &leaf : Leaves(sent))
        if (leaf.Text != TextAt(received, leaf.Path))
            return CaptionOf(leaf.Path);
    for (const TLeaf &leaf : Leaves(received))
        if (leaf.Text != TextAt(sent, leaf.Path))
            return CaptionOf(leaf.Path);
    return {};
}

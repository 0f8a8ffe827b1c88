#include "window_style.h"

#include <QAction>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QStringList>

namespace {
// Folders where Linux systems keep the fonts that Wine ships.
const char *const kWineFontDirs[] = {"/usr/share/wine/fonts/", "/usr/lib/wine/fonts/",
                                     "/opt/wine-stable/share/wine/fonts/"};

const char *const kTag = "Tag";

bool EnsureFamily(const QString &family, const QStringList &files)
{
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return true;
    bool loaded = false;
    for (const char *dir : kWineFontDirs)
        for (const QString &file : files)
            if (QFontDatabase::addApplicationFont(QLatin1String(dir) + file) >= 0)
                loaded = true;
    return loaded;
}

QFont FontOf(const QString &family, const QStringList &files, int pixelSize, const QStringList &standIns = {})
{
    static QHash<QString, bool> known;
    if (!known.contains(family))
        known.insert(family, EnsureFamily(family, files));
    QStringList families;
    // A font made of bitmaps (Wine's MS Sans Serif) only comes in its few
    // pixel sizes: on a screen scaled by 2 its glyphs stay at one of them
    // while the layout doubles, which shows tiny, spread-out text. Only
    // outline fonts are laid out the same at every scale.
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive) || QFontDatabase::isSmoothlyScalable(family))
        families.append(family);
    // The stand-ins are common sans fonts no wider than Tahoma, so that the
    // fixed field places still hold every caption (plain DejaVu Sans and
    // Verdana are about a tenth wider and would clip some).
    families += standIns;
    families += {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans"),
                 QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return font;
}

QString ShortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}
} // namespace

QFont WindowFont(int pixelSize)
{
    return FontOf(QStringLiteral("Tahoma"), {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}, pixelSize);
}

QFont DialogFont(int pixelSize)
{
    // Windows itself draws MS Sans Serif with its outline twin when it scales.
    return FontOf(QStringLiteral("MS Sans Serif"), {QStringLiteral("ms_sans_serif.ttf")}, pixelSize,
                  {QStringLiteral("Microsoft Sans Serif")});
}

void SetHelp(QWidget *widget, const QString &hint)
{
    widget->setToolTip(ShortHint(hint));
    widget->setStatusTip(LongHint(hint));
}

void SetHelp(QAction *action, const QString &hint)
{
    action->setToolTip(ShortHint(hint));
    action->setStatusTip(LongHint(hint));
}

QString AccessibleCaption(const QString &caption)
{
    QString name;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "&&" stands for one "&"; a single "&" only marks the mnemonic.
        if (caption.at(i) == QLatin1Char('&') && ++i >= caption.size())
            break;
        name += caption.at(i);
    }
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

void LabelField(QLabel *label, QWidget *field)
{
    label->setBuddy(field);
    field->setAccessibleName(AccessibleCaption(label->text()));
}

QGroupBox *MakeGroup(QWidget *parent, const char *name, const QString &caption, const QRect &place)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    group->setFont(WindowFont(13));
    group->setGeometry(place);
    SetGroupTag(group, 1); // every group starts expanded
    return group;
}

int Tag(const QObject *object)
{
    return object->property(kTag).toInt();
}

void SetTag(QObject *object, int tag)
{
    object->setProperty(kTag, tag);
}

int GroupTag(const QGroupBox *group)
{
    return Tag(group);
}

void SetGroupTag(QGroupBox *group, int tag)
{
    SetTag(group, tag);
}

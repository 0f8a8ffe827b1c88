/*
 * Gives each window picture a QIcon: AppIcon asks the desktop theme first, but only New, Open,
 * Save, Exit and About have a theme name, so every other id and any name the theme lacks falls
 * back to DrawnIcon. DrawnIcon paints the picture with Draw on a 32-unit grid and scales it into
 * pixmaps of 16, 24 and 32 pixels, all held in one QIcon. Draw picks the picture by id and builds
 * it from small shared helpers (page, arrow, scanner, plug), each of which sets its own pen and
 * brush.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Every coordinate below is on this 32 by 32 grid; DrawnIcon scales the painter so the same paths
// fill the smaller pixmaps.
constexpr int kSize = 32;

const QColor kInk(0x30, 0x30, 0x30);
const QColor kPaper(0xfb, 0xfb, 0xf4);
const QColor kBlue(0x2a, 0x6f, 0xc9);
const QColor kGreen(0x2e, 0x9b, 0x48);
const QColor kRed(0xc9, 0x3a, 0x2a);
const QColor kYellow(0xe8, 0xb9, 0x3a);

// A sheet with its top-right corner cut from (20,3) to (26,9); the polyline then draws the folded
// corner over the outline.
void Page(QPainter &p)
{
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawPath(page);
    p.drawPolyline(QPolygonF({QPointF(20, 3), QPointF(20, 9), QPointF(26, 9)}));
}

// An arrow pointing down (or up) centred on x, from y0 to y1.
void Arrow(QPainter &p, qreal x, qreal y0, qreal y1, const QColor &colour)
{
    // dir is +1 for an arrow pointing down (y1 > y0) and -1 for one pointing up, and the head
    // starts 7 units before the tip: Arrow(p, 16, 11, 30) gives a shaft 6 wide from y 11 to 23 and
    // a head 16 wide from 23 to the tip at 30, while the Upload call (30, 11) puts the head
    // between 18 and the tip at 11.
    const qreal dir = y1 > y0 ? 1 : -1;
    QPainterPath arrow;
    arrow.moveTo(x - 3, y0);
    arrow.lineTo(x + 3, y0);
    arrow.lineTo(x + 3, y1 - dir * 7);
    arrow.lineTo(x + 8, y1 - dir * 7);
    arrow.lineTo(x, y1);
    arrow.lineTo(x - 8, y1 - dir * 7);
    arrow.lineTo(x - 3, y1 - dir * 7);
    arrow.closeSubpath();
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawPath(arrow);
}

// The hand-held scanner: a slim body with its screen and keys.
void Scanner(QPainter &p, const QRectF &body)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0x5a, 0x5f, 0x66));
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(QColor(0x9f, 0xd8, 0xf0));
    // The screen is inset 2.5 units at the sides and 3 at the top and takes 35% of the body's
    // height; the keys start 3 units below it.
    const QRectF screen(body.left() + 2.5, body.top() + 3, body.width() - 5, body.height() * 0.35);
    p.drawRect(screen);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xdd, 0xdd, 0xdd));
    const qreal keyTop = screen.bottom() + 3;
    // Three rows of keys, 4 units apart, in two columns: for a body 12 wide the columns start at
    // left + 3 and left + 6, and each key is (12 - 8) / 2 = 2 wide, which leaves a gap of 1
    // between them.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRect(
                QRectF(body.left() + 3 + col * (body.width() - 6) / 2, keyTop + row * 4, (body.width() - 8) / 2, 2.5));
}

// connected joins the two halves; apart, the gap of 6 moves each half 3 units outward, and a slash
// is drawn across the picture.
void Plug(QPainter &p, bool connected)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(connected ? kGreen : QColor(0x99, 0x99, 0x99));
    // Two halves of a plug, joined or apart.
    const qreal gap = connected ? 0 : 6;
    // With the gap the left half is 7 wide and ends at x 11, and the right half spans 21 to 28;
    // the prongs run from 11 to 18, stopping 3 units short of the right half.
    p.drawRoundedRect(QRectF(4, 11, 10 - gap / 2, 10), 2, 2);
    p.drawRoundedRect(QRectF(18 + gap / 2, 11, 10 - gap / 2, 10), 2, 2);
    p.drawLine(QPointF(14 - gap / 2, 14), QPointF(18 + gap / 2 - (connected ? 0 : 3), 14));
    p.drawLine(QPointF(14 - gap / 2, 18), QPointF(18 + gap / 2 - (connected ? 0 : 3), 18));
    // The cords at both outer edges are the same in either state.
    p.drawLine(QPointF(1, 16), QPointF(4, 16));
    p.drawLine(QPointF(28, 16), QPointF(31, 16));
    if (!connected) {
        p.setPen(QPen(kRed, 2.5));
        p.drawLine(QPointF(12, 4), QPointF(20, 28));
    }
}

// Each case sets its own pen and brush; an id without a case leaves the pixmap transparent.
void Draw(QPainter &p, TIconId id)
{
    switch (id) {
    case TIconId::New:
        Page(p);
        p.setPen(QPen(kYellow.darker(130), 2));
        p.drawLine(QPointF(12, 18), QPointF(21, 18));
        p.drawLine(QPointF(16.5, 13.5), QPointF(16.5, 22.5));
        break;
    case TIconId::Open: {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kYellow.darker(110));
        p.drawPolygon(QPolygonF(
            {QPointF(3, 8), QPointF(12, 8), QPointF(14, 11), QPointF(27, 11), QPointF(27, 27), QPointF(3, 27)}));
        p.setBrush(kYellow);
        p.drawPolygon(QPolygonF({QPointF(3, 27), QPointF(8, 15), QPointF(31, 15), QPointF(27, 27)}));
        break;
    }
    case TIconId::Save:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(0xdd, 0xdd, 0xdd));
        p.drawRect(QRectF(8, 18, 16, 10));
        break;
    case TIconId::Download:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xcf, 0xd8, 0xdc));
        p.drawEllipse(QRectF(3, 2, 26, 8));
        Arrow(p, 16, 11, 30, kBlue);
        break;
    case TIconId::Upload:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xcf, 0xd8, 0xdc));
        p.drawEllipse(QRectF(3, 2, 26, 8));
        Arrow(p, 16, 30, 11, kGreen);
        break;
    case TIconId::Exit:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0x8b, 0x5a, 0x2b));
        p.drawRect(QRectF(5, 3, 16, 26));
        p.setBrush(kYellow);
        p.drawEllipse(QRectF(16, 15, 3, 3));
        Arrow(p, 25, 8, 24, kRed);
        break;
    case TIconId::Connect: Plug(p, true); break;
    case TIconId::Disconnect: Plug(p, false); break;
    case TIconId::GetConfig:
        Scanner(p, QRectF(3, 3, 12, 26));
        Arrow(p, 24, 5, 28, kBlue);
        break;
    case TIconId::LoadConfig:
        Scanner(p, QRectF(3, 3, 12, 26));
        Arrow(p, 24, 28, 5, kGreen);
        break;
    case TIconId::GetInfos:
    case TIconId::About: {
        // GetInfos and About share the same information sign and differ only in its colour.
        const QColor colour = id == TIconId::About ? kBlue : kGreen;
        p.setPen(QPen(colour.darker(140), 1.5));
        p.setBrush(colour);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 7.5, 4.5, 4.5));
        p.drawRoundedRect(QRectF(14, 14, 4.5, 11), 1, 1);
        break;
    }
    case TIconId::Application:
        Scanner(p, QRectF(9, 2, 14, 28));
        p.setPen(QPen(kRed, 2));
        p.drawLine(QPointF(2, 9), QPointF(8, 9));
        p.drawLine(QPointF(24, 9), QPointF(30, 9));
        break;
    }
}

// An empty name makes AppIcon draw the picture instead.
QString ThemeName(TIconId id)
{
    switch (id) {
    case TIconId::New: return QStringLiteral("document-new");
    case TIconId::Open: return QStringLiteral("document-open");
    case TIconId::Save: return QStringLiteral("document-save");
    case TIconId::Exit: return QStringLiteral("application-exit");
    case TIconId::About: return QStringLiteral("help-about");
    default: return {};
    }
}
} // namespace

QIcon DrawnIcon(TIconId id)
{
    QIcon icon;
    // One pixmap for each size, so that the icon has a native one for menus, tool bars and the
    // window; the scale factor is, for example, 16 / 32 = 0.5.
    for (const int size : {16, 24, kSize}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(qreal(size) / kSize, qreal(size) / kSize);
        Draw(painter, id);
        // Painting is ended before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon AppIcon(TIconId id)
{
    const QString name = ThemeName(id);
    // Checking that the theme has the name keeps a theme without it from giving an empty icon; the
    // drawn picture is used instead.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return DrawnIcon(id);
}

/*
 * Computes where the collapsible groups go and the client size from the design rectangles and the
 * expanded flags, then fits that size to the screen. Lefts and widths come from WindowDesign; each
 * top follows the bottom of the group above plus a gap. An open outer group is as tall as its
 * inner groups plus margins; a collapsed one keeps only CollapsedHeight. FitClientArea then clips
 * the size to the room, adding scroll-bar thickness.
 */
#include "window_layout.h"

#include <algorithm>

namespace {
int Bottom(const QRect &rect)
{
    // The first row below the rect: top 25, height 120 gives 145, where QRect::bottom() would give
    // 144.
    return rect.top() + rect.height();
}

QRect Placed(const QRect &design, int top, int height)
{
    return {design.left(), top, design.width(), height};
}
} // namespace

TWindowLayout LayOutWindow(const TWindowLayoutInput &input)
{
    namespace D = WindowDesign;
    const TGroupFlags &expanded = input.Expanded;
    auto height = [](bool open, int full) { return open ? full : D::CollapsedHeight; };
    TWindowLayout out;

    out.VorlNet = Placed(D::GroupVorlNet, 25, height(expanded.VorlNet, 120));
    const int secondRow = Bottom(out.VorlNet) + 5;
    out.Douchette = Placed(D::GroupDouchette, secondRow, height(expanded.Douchette, 175));
    out.Details = Placed(D::GroupDetails, secondRow, height(expanded.Details, 175));
    // GroupDetails sits beside GroupDouchette and does not count.
    out.Vorlenta = Placed(D::GroupVorlenta, input.ToolBarHeight + input.TopBarHeight + 5,
                          height(expanded.Vorlenta, out.VorlNet.height() + out.Douchette.height() + 35));

    out.Network = Placed(D::GroupNetwork, 25, height(expanded.Network, 80));
    out.WLAN = Placed(D::GroupWLAN, Bottom(out.Network) + 5, height(expanded.WLAN, 82));
    out.Security = Placed(D::GroupSecurity, Bottom(out.WLAN) + 5, height(expanded.Security, 265));
    // All expanded: 80 + 82 + 265 + 45 gives Wifi 472.
    out.Wifi = Placed(D::GroupWifi, Bottom(out.Vorlenta) + 10,
                      height(expanded.Wifi, out.Network.height() + out.WLAN.height() + out.Security.height() + 45));

    const int infosTop = out.Vorlenta.top();
    const int infosLeft = out.Wifi.left() + out.Wifi.width() + 10;
    int clientWidth = 0;
    if (expanded.Infos) {
        // Measured at InfosLeft, the group's place before the move, not at infosLeft.
        clientWidth = input.InfosLeft + D::GroupInfos.width() + 10;
        out.Infos = QRect(infosLeft, infosTop, D::GroupInfos.width(), Bottom(out.Wifi) - infosTop);
    } else {
        // Collapsed, the group keeps its caption line in a strip at the
        // window's right edge, where a click opens it again.
        out.Infos = QRect(infosLeft, infosTop, input.InfosCaptionWidth, D::CollapsedHeight);
        clientWidth = infosLeft + input.InfosCaptionWidth + 10;
    }
    // Clamped at 0: a collapsed Infos of 25 leaves 25 - 29 - 10 below zero.
    out.ListInfos = QRect(D::ListInfos.left(), D::ListInfos.top(), D::ListInfos.width(),
                          std::max(0, out.Infos.height() - D::ListInfos.top() - 10));
    out.Client = QSize(clientWidth, Bottom(out.Wifi) + 5 + input.StatusBarHeight);
    return out;
}

QSize FitClientArea(const QSize &content, const QSize &room, int scrollBar)
{
    if (!room.isValid())
        return content;
    bool tall = content.height() > room.height();
    const bool wide = content.width() + (tall ? scrollBar : 0) > room.width();
    // The horizontal bar takes height from a band that only just fitted.
    tall = tall || content.height() + (wide ? scrollBar : 0) > room.height();
    return {std::min(content.width() + (tall ? scrollBar : 0), room.width()),
            std::min(content.height() + (wide ? scrollBar : 0), room.height())};
}

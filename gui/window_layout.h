#pragma once
// Where the main window's collapsible groups go and how large the window's
// client area is, worked out from the groups' expanded flags alone, so that
// the figures can be checked without building a window.

#include <QRect>
#include <QSize>

// Design places in the parent's client area. Lefts and widths stay as they
// are here; the layout sets tops and heights.
namespace WindowDesign {
inline constexpr QRect GroupVorlenta{8, 62, 889, 331};
inline constexpr QRect GroupVorlNet{20, 21, 861, 121};
inline constexpr QRect GroupDetails{20, 148, 185, 173};
inline constexpr QRect GroupDouchette{211, 148, 670, 173};
inline constexpr QRect GroupWifi{8, 399, 889, 476};
inline constexpr QRect GroupNetwork{28, 25, 853, 80};
inline constexpr QRect GroupWLAN{28, 111, 853, 82};
inline constexpr QRect GroupSecurity{28, 199, 853, 265};
inline constexpr QRect GroupInfos{903, 60, 258, 805};
inline constexpr QRect ListInfos{11, 29, 238, 764};
// Height of a group collapsed to its caption line.
inline constexpr int CollapsedHeight = 25;
} // namespace WindowDesign

struct TGroupFlags
{
    bool Vorlenta = true, VorlNet = true, Details = true, Douchette = true;
    bool Wifi = true, Network = true, WLAN = true, Security = true;
    bool Infos = true;
};

struct TWindowLayoutInput
{
    TGroupFlags Expanded;
    int ToolBarHeight = 0;
    int TopBarHeight = 0;
    int StatusBarHeight = 0;
    // GroupInfos' left as it stands before this layout: the expanded
    // window's width counts the group there, before it moves next to
    // GroupWifi.
    int InfosLeft = WindowDesign::GroupInfos.left();
    // The width a collapsed GroupInfos needs to show its whole caption.
    int InfosCaptionWidth = 0;
};

struct TWindowLayout
{
    QRect Vorlenta, VorlNet, Details, Douchette;
    QRect Wifi, Network, WLAN, Security;
    QRect Infos, ListInfos;
    QSize Client;
};

TWindowLayout LayOutWindow(const TWindowLayoutInput &input);

// The client size on a screen that leaves `room` for the client area (an
// invalid size: no limit). The whole content's size when it fits, so that
// nothing changes on a large screen; otherwise no larger than the room, the
// groups scrolling between the bars, with the thickness of each scroll bar
// that then shows added where the room allows it.
QSize FitClientArea(const QSize &content, const QSize &room, int scrollBar);

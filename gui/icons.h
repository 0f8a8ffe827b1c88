#pragma once
// The pictures of the window: the desktop theme's icon where one exists,
// otherwise a simple one drawn here.

#include <QIcon>

enum class TIconId {
    New,
    Open,
    Save,
    Download,
    Upload,
    Exit,
    Connect,
    Disconnect,
    GetConfig,
    LoadConfig,
    GetInfos,
    About,
    Application,
};

QIcon AppIcon(TIconId id);
// The drawn picture alone, without looking at the theme.
QIcon DrawnIcon(TIconId id);

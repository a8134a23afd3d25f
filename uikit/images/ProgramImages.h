#pragma once
// The program's images: its own icon (an SVG of ours) and the images of toolbar buttons, each taken
// from the desktop's icon theme when the theme has the standard name, else our own, so that a bare
// desktop shows them too. SVG images need Qt's SVG image plugin (Debian libqt6svg6) at run time.

#include <QByteArray>
#include <QIcon>

// The program's icon, for its windows.
QIcon ProgramIcon();
// The icon's SVG file, as registration installs it.
QByteArray ProgramIconSvg();

// The theme's image of themeName (may be null: none fits) or, when the theme lacks it, our own
// image of that file name in resources/icons.
QIcon ThemedImage(const char* themeName, const char* ownFile);

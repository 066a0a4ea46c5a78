// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's pictures, drawn by the program: tab icons, button pictures, the relay diagram
// and the logo.

#include <QIcon>
#include <QPixmap>

namespace kl::ui {

enum class TabIcon { Measure, Settings, Info, Trend };
enum class ButtonPicture { Save, Refresh, Folder, Factory };

QIcon DrawTabIcon(TabIcon which);
QIcon DrawButtonPicture(ButtonPicture which);
// How a relay follows the value in mode 0 and mode 1, around threshold +/- hysteresis.
QPixmap DrawRelayDiagram(int width, int height);
QPixmap DrawLogo(int width, int height);

}  // namespace kl::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colours of the window, in one place.

#include <QColor>

namespace kl::ui {

// Off and wrong: a relay shown OFF, a rejected entry field, the not-connected state.
inline const QColor kColourOffRed{253, 124, 102};
inline const QColor kColourRelayOn{154, 205, 50};
inline const QColor kColourConnected{175, 216, 135};
// The readouts: orange digits on dark blue.
inline const QColor kColourReadoutBack{9, 59, 144};
inline const QColor kColourReadoutText{255, 165, 0};
// Header bars.
inline const QColor kColourHeaderTop{70, 110, 180};
inline const QColor kColourHeaderBottom{30, 60, 130};
// Lamps.
inline const QColor kColourLampOn{0, 230, 0};
inline const QColor kColourLampOff{0, 80, 0};

}  // namespace kl::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Creates the window's controls at their places with their design texts. Every text is shown
// as plain text: no markup, no mnemonics.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kl::ui {

class HeaderBar;
class Lamp;

// The face that stands in for Tahoma, Arial and MS Sans Serif (same widths as Arial).
inline constexpr const char* kUiFontFamily = "Liberation Sans";

QFont UiFont(int pixelSize, bool bold = false);
// Makes UiFont(11) the application's font, so that every control, drop-down list, tool tip and
// message box uses it. Call once, after the application object and before the first widget:
// a widget made earlier keeps the font it was made with.
void SetApplicationFont();
// Escapes "&" so that a text never becomes a keyboard mnemonic.
QString NoMnemonic(const QString& text);

QLabel* MakeLabel(QWidget* parent, const char* name, QRect place, const QString& text,
                  bool fixedSize = false);
QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect place, const QString& text);
QComboBox* MakeCombo(QWidget* parent, const char* name, QRect place, const QStringList& items);
QCheckBox* MakeCheck(QWidget* parent, const char* name, QRect place, const QString& text);
QGroupBox* MakeGroup(QWidget* parent, const char* name, QRect place, const QString& title = {});
QWidget* MakePanel(QWidget* parent, const char* name, QRect place);
HeaderBar* MakeHeader(QWidget* parent, const char* name, QRect place, const QString& text,
                      int pixelSize, bool centred);
QPushButton* MakeButton(QWidget* parent, const char* name, QRect place, const QString& text);
Lamp* MakeLamp(QWidget* parent, const char* name, QPoint place);
// A fixed-size readout: orange bold digits on dark blue, right-aligned.
QLabel* MakeReadout(QWidget* parent, const char* name, QRect place, const QString& text,
                    int pixelSize);
// Fills a control's background (base and window) with a colour.
void SetBackground(QWidget* control, const QColor& colour);
// Sets one colour role of a control's palette.
void SetTextColour(QWidget* control, QPalette::ColorRole role, const QColor& colour);
// The background of an edit field (its base colour only).
void SetFieldColour(QWidget* field, const QColor& colour);
// A hint shown as plain text.
void SetHint(QWidget* control, const QString& hint);

}  // namespace kl::ui

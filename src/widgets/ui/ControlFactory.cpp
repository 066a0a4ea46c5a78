// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ui/ControlFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTextDocument>

#include "widgets/ui/Colours.h"
#include "widgets/ui/Widgets.h"

namespace kl::ui {
namespace {

template <typename W>
W* Place(W* w, const char* name, QRect r) {
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(r);
  return w;
}

}  // namespace

QFont UiFont(int pixelSize, bool bold) {
  QFont f(QString::fromLatin1(kUiFontFamily));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

void SetApplicationFont() {
  QApplication::setFont(UiFont(11));
}

QString NoMnemonic(const QString& text) {
  QString escaped = text;
  // Each "&" becomes "&&", which buttons, check boxes and group titles show as one literal "&";
  // for example "R&D" is shown as written instead of as "RD" with an underlined D that Alt+D would
  // trigger.
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect r, const QString& text, bool fixedSize) {
  auto* l = Place(new QLabel(parent), name, r);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  // The "autoSize" property records on the widget whether it was allowed to grow with its text, so
  // a fixed-size label can be told apart from a growing one later.
  l->setProperty("autoSize", !fixedSize);
  if (!fixedSize) {
    // Labels grow with their text from their top-left corner, as a translation may be longer.
    l->setMinimumSize(r.size());
    // adjustSize sizes the label to its text but never below the minimum set above; a 80×16 design
    // rectangle whose translated text needs 120 px becomes 120 px wide, while a shorter text keeps
    // 80 px.
    l->adjustSize();
    // Resizing keeps the top-left corner where the design placed it, so a longer text always grows
    // rightwards and downwards.
    l->move(r.topLeft());
  }
  return l;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect r, const QString& text) {
  auto* e = Place(new QLineEdit(parent), name, r);
  e->setText(text);
  return e;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, QRect r, const QStringList& items) {
  auto* c = Place(new QComboBox(parent), name, r);
  // A non-editable combo lets the user pick only one of the given items, never type a value.
  c->setEditable(false);
  c->addItems(items);
  // An empty item list leaves the combo with no current item (index -1) instead of selecting a
  // missing first entry.
  c->setCurrentIndex(items.isEmpty() ? -1 : 0);
  // The drop-down shows up to 12 entries before it needs a scroll bar.
  c->setMaxVisibleItems(12);
  return c;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, QRect r, const QString& text) {
  auto* c = Place(new QCheckBox(parent), name, r);
  c->setText(NoMnemonic(text));
  // Check boxes grow with their text like labels (the box itself is wider here).
  c->setProperty("autoSize", true);
  // As with labels, the design rectangle is the smallest size the check box can take once
  // adjustSize fits it to its text.
  c->setMinimumSize(r.size());
  c->adjustSize();
  c->move(r.topLeft());
  return c;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, QRect r, const QString& title) {
  auto* g = Place(new QGroupBox(parent), name, r);
  g->setTitle(NoMnemonic(title));
  return g;
}

QWidget* MakePanel(QWidget* parent, const char* name, QRect r) {
  auto* f = Place(new QFrame(parent), name, r);
  f->setFrameStyle(QFrame::Panel | QFrame::Raised);
  return f;
}

HeaderBar* MakeHeader(QWidget* parent, const char* name, QRect r, const QString& text,
                      int pixelSize, bool centred) {
  return Place(new HeaderBar(text, pixelSize, centred, parent), name, r);
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect r, const QString& text) {
  auto* b = Place(new QPushButton(parent), name, r);
  b->setText(NoMnemonic(text));
  // With auto-default off, a button that gets focus in a dialog does not become the one pressed by
  // Enter.
  b->setAutoDefault(false);
  return b;
}

Lamp* MakeLamp(QWidget* parent, const char* name, QPoint p) {
  auto* l = new Lamp(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->move(p);
  return l;
}

QLabel* MakeReadout(QWidget* parent, const char* name, QRect r, const QString& text,
                    int pixelSize) {
  // The readout is made as a fixed-size label, so it keeps its design rectangle and right-aligned
  // digits stay at its right edge whatever the text length.
  auto* l = MakeLabel(parent, name, r, text, true);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setFont(UiFont(pixelSize, true));
  // Without auto-fill the palette's Window colour is not painted, so the dark blue background
  // would not appear.
  l->setAutoFillBackground(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, kColourReadoutBack);
  pal.setColor(QPalette::WindowText, kColourReadoutText);
  l->setPalette(pal);
  return l;
}

void SetBackground(QWidget* control, const QColor& colour) {
  // Auto-fill makes the Window colour paint; setting both Base and Window colours covers controls
  // that paint their background with either role, such as edit fields and labels.
  control->setAutoFillBackground(true);
  QPalette pal = control->palette();
  pal.setColor(QPalette::Base, colour);
  pal.setColor(QPalette::Window, colour);
  control->setPalette(pal);
}

void SetTextColour(QWidget* control, QPalette::ColorRole role, const QColor& colour) {
  QPalette pal = control->palette();
  pal.setColor(role, colour);
  control->setPalette(pal);
}

void SetFieldColour(QWidget* field, const QColor& colour) {
  // Only the Base role changes and auto-fill is left alone, as an edit field paints its own base
  // area.
  QPalette pal = field->palette();
  pal.setColor(QPalette::Base, colour);
  field->setPalette(pal);
}

void SetHint(QWidget* control, const QString& hint) {
  // The unconverted hint is kept in the "hint" property beside the converted tool tip; an empty
  // hint gives an empty tool tip, so none is shown.
  control->setProperty("hint", hint);
  // Qt shows a tool tip that looks like markup as rich text; convert so it never is.
  control->setToolTip(hint.isEmpty() ? QString() : Qt::convertFromPlainText(hint));
}

}  // namespace kl::ui

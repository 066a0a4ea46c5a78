// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the window can be read in full, in the window's font, in both languages and
// with the Polish defaults: no text is wider than the room its control gives it, none is cut
// by the control that holds it, and none runs into another control or text.

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include "WindowFixture.h"
#include "acquisition/ui/AcquisitionGroup.h"
#include "configuration/ui/ConfigurationPage.h"
#include "widgets/ui/ControlFactory.h"

namespace kl::testing {
namespace {

// One drawn text: where the control draws it, in window coordinates.
struct DrawnText {
  QWidget* control;
  QString text;
  QRect room;  // the space the control gives the text
  QRect ink;   // the space the text takes
};

QString describe(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                   : w->objectName();
}

class TextFitTest : public WindowTest {
 protected:
  QRect toWindow(const QWidget* w, QRect r) const {
    return r.translated(w->mapTo(form_.get(), QPoint(0, 0)));
  }

  // Text laid out in the room the way Qt's styles draw it (aligned, one line).
  DrawnText drawn(QWidget* w, const QString& text, QRect room, Qt::Alignment align) const {
    const QFontMetrics fm(w->font());
    const QSize size(fm.horizontalAdvance(text), fm.height());
    const QRect ink = QStyle::alignedRect(w->layoutDirection(), align, size, room);
    return {w, text, toWindow(w, room), toWindow(w, ink)};
  }

  void collect(QWidget* w, std::vector<DrawnText>& out) const {
    QStyle* style = w->style();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty()) return;
      QRect room = label->contentsRect();
      if (label->indent() > 0) room.adjust(label->indent(), 0, -label->indent(), 0);
      out.push_back(drawn(w, label->text(), room, label->alignment()));
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      QStyleOptionButton opt;
      opt.initFrom(check);
      opt.text = check->text();
      const QRect room = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, check);
      out.push_back(drawn(w, shown(check->text()), room, Qt::AlignLeft | Qt::AlignVCenter));
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      QStyleOptionButton opt;
      opt.initFrom(button);
      QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
      // The picture stands left of the text, 4 px apart.
      if (!button->icon().isNull()) room.setLeft(room.left() + button->iconSize().width() + 4);
      out.push_back(drawn(w, shown(button->text().trimmed()), room, Qt::AlignCenter));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (group->title().isEmpty()) return;
      QStyleOptionGroupBox opt;
      opt.initFrom(group);
      opt.text = group->title();
      opt.textAlignment = group->alignment();
      opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
      QRect room = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, w);
      out.push_back(drawn(w, shown(group->title()), room & group->rect(), Qt::AlignLeft));
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
      // Tabs are as wide as their captions; what can go wrong there is the face.
      for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        const QRect room = tab.adjusted(bar->iconSize().width(), 0, 0, 0);
        out.push_back(drawn(w, shown(bar->tabText(i)), room, Qt::AlignCenter));
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // Any entry can be the chosen one, so each must fit the box.
      for (int i = 0; i < combo->count(); ++i) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.currentText = combo->itemText(i);
        QRect room =
            style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, w);
        out.push_back(drawn(w, combo->itemText(i), room.adjusted(1, 0, -1, 0),
                            Qt::AlignLeft | Qt::AlignVCenter));
      }
    }
  }

  // The text as drawn: "&&" shows as "&".
  static QString shown(QString text) { return text.replace(QStringLiteral("&&"), "&"); }

  static bool isControl(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const kl::ui::Lamp*>(w);
  }

  // Every fault on the tab shown now, one line each.
  QStringList faults() const {
    std::vector<DrawnText> texts;
    std::vector<QWidget*> controls;
    for (QWidget* w : form_->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      collect(w, texts);
      if (isControl(w)) controls.push_back(w);
    }
    QStringList out;
    for (const DrawnText& t : texts) {
      const QString what = describe(t.control) + " \"" + t.text + "\"";
      const QString family = QFontInfo(t.control->font()).family();
      if (family != QLatin1String(kl::ui::kUiFontFamily)) out << what + " is drawn in " + family;
      if (t.ink.width() > t.room.width()) {
        out << QStringLiteral("%1 needs %2 px, has %3")
                   .arg(what)
                   .arg(t.ink.width())
                   .arg(t.room.width());
      }
      for (QWidget* p = t.control->parentWidget(); p && p != form_.get(); p = p->parentWidget()) {
        if (!toWindow(p, p->rect()).contains(t.ink)) out << what + " is cut by " + describe(p);
      }
      for (QWidget* c : controls) {
        if (c == t.control || c->isAncestorOf(t.control) || t.control->isAncestorOf(c)) continue;
        if (t.ink.intersects(toWindow(c, c->rect()))) out << what + " runs into " + describe(c);
      }
    }
    // Group box captions are the one text drawn over the controls' common parent.
    for (const DrawnText& a : texts) {
      if (!qobject_cast<QGroupBox*>(a.control)) continue;
      for (const DrawnText& b : texts) {
        if (a.control != b.control && a.ink.intersects(b.ink)) {
          out << describe(a.control) + " caption overlaps " + describe(b.control);
        }
      }
    }
    out.removeDuplicates();
    return out;
  }

  // Looks at every tab in turn; one fault a line.
  std::string faultsOnEveryTab() const {
    QStringList out;
    for (int i = 0; i < form_->PageControl1->count(); ++i) {
      form_->PageControl1->setCurrentIndex(i);
      out << faults();
    }
    form_->PageControl1->setCurrentIndex(0);
    return out.join('\n').toStdString();
  }

  // The check measures texts in the window's face; where it is not installed (Windows
  // without it, Wine's offscreen platform) another face would be measured.
  void SetUp() override {
    if (!QFontDatabase::hasFamily(QString::fromLatin1(kl::ui::kUiFontFamily))) {
      GTEST_SKIP() << kl::ui::kUiFontFamily << " is not installed here";
    }
    WindowTest::SetUp();
  }

  void startShown() {
    start();
    form_->show();
    ASSERT_TRUE(WaitUntil([&] { return form_->isVisible(); }));
  }

  void useShippedLanguageFile() {
    QFile shipped(QStringLiteral(KL_SOURCE_DIR "/lang/lang.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    writeFile("lang.ini", shipped.readAll());
  }

  void chooseLanguage(const QString& name) {
    form_->ComboBoxLanguage->setCurrentText(name);
    form_->ComboBoxLanguageChange();
  }
};

TEST_F(TextFitTest, PolishDefaultsFitWithoutLanguageFile) {
  startShown();
  ASSERT_EQ(form_->TabSheet_Configuration->Label_Baudrate->text(),
            "Predkosc transmisji");  // really the defaults
  const std::string faults = faultsOnEveryTab();
  EXPECT_TRUE(faults.empty()) << faults;
}

TEST_F(TextFitTest, BothLanguagesFitAtStartAndAfterSwitching) {
  useShippedLanguageFile();
  writeFile("config.ini", "[Options]\r\nLanguage=0\r\n");
  startShown();
  ASSERT_EQ(form_->GroupBox8->Label_DataAcqSpeed->text(),
            form_->Translate("LABEL_DATAACQSPEED", ""));
  std::string faults = faultsOnEveryTab();
  EXPECT_TRUE(faults.empty()) << "Polski at start:\n" << faults;
  for (const char* language : {"English", "Polski"}) {
    chooseLanguage(QString::fromLatin1(language));
    ASSERT_EQ(form_->LanguageName, language);
    faults = faultsOnEveryTab();
    EXPECT_TRUE(faults.empty()) << language << " after switching:\n" << faults;
  }
}

}  // namespace
}  // namespace kl::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// The profile comparison dialog.

#include "configuration/ui/ProfileDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/ui/Colours.h"

namespace kl::ui {

using kl::profile::Parameter;
using kl::profile::ProfileProblem;
using kl::shell::TextKey;

namespace {

// Column indexes of the table: the order must match the header labels set in the constructor, and
// ColumnCount gives the table its number of columns.
enum Column { NameColumn, IndicatorColumn, ProfileColumn, ColumnCount };

}  // namespace

const QColor& ProfileDialog::DifferenceColour() {
  // A function-local static is built once on the first call, so the returned reference stays valid
  // for every caller.
  static const QColor colour(255, 236, 139);  // light yellow: look here
  return colour;
}

const QColor& ProfileDialog::OutOfRangeColour() {
  // The same off-red that marks a field the settings tab cannot read, so a rejected value looks
  // alike in both places.
  return kColourOffRed;
}

// An empty list gives an empty string; each name is the parameter's key as InfoOf holds it.
QString ParameterNames(const std::vector<Parameter>& parameters) {
  QStringList names;
  for (const Parameter p : parameters) names << QString::fromLatin1(kl::profile::InfoOf(p).key);
  return names.join(QStringLiteral(", "));
}

QString DescribeProblem(const ProfileDialog::Translator& translate, const ProfileProblem& p) {
  using Kind = ProfileProblem::Kind;
  const QString key = QString::fromStdString(p.key);
  const QString value = QString::fromStdString(p.value);
  switch (p.kind) {
    case Kind::Unreadable:
      return translate(kl::shell::kProfileUnreadable);
    case Kind::TooLarge:
      return translate(kl::shell::kProfileTooLarge);
    case Kind::NoSection:
      return translate(kl::shell::kProfileNoSection);
    case Kind::MissingKey:
      return translate(kl::shell::kProfileMissingKey).arg(key);
    case Kind::RepeatedKey:
      return translate(kl::shell::kProfileRepeatedKey).arg(p.line).arg(key);
    case Kind::NotANumber:
      return translate(kl::shell::kProfileNotANumber).arg(p.line).arg(key, value);
    case Kind::OutOfRange:
      return translate(kl::shell::kProfileOutOfRange).arg(p.line).arg(key, value);
  }
  // Reached only for a kind outside the listed enumerators, which then gives an empty description.
  return {};
}

// The reading is copied into reading_, so the dialog does not depend on the caller's object once
// it is built.
ProfileDialog::ProfileDialog(Translator translate, const kl::profile::ProfileReading& reading,
                             const kl::profile::Values& indicator, QString separator,
                             QWidget* parent)
    : QDialog(parent),
      translate_(std::move(translate)),
      reading_(reading),
      indicator_(indicator),
      separator_(std::move(separator)) {
  setObjectName(QStringLiteral("ProfileDialog"));
  setWindowTitle(translate_(kl::shell::kMessageBoxProfile));
  auto* layout = new QVBoxLayout(this);
  // Dereferenced without a check: the header's rule that reading holds a profile must hold.
  const kl::profile::Profile& profile = *reading_.profile;
  // The comment is the user's own text: it starts a line of its own, shown as typed.
  const QString comment = QString::fromStdString(profile.comment);
  // kProfileAbout takes firmware, save time and comment in that order. An empty comment fills its
  // placeholder with nothing, so no empty line is added.
  auto* about = new QLabel(
      translate_(kl::shell::kProfileAbout)
          .arg(QString::fromStdString(profile.firmware), QString::fromStdString(profile.saved),
               comment.isEmpty() ? QString() : QLatin1Char('\n') + comment),
      this);
  about->setObjectName(QStringLiteral("Label_ProfileAbout"));
  // Plain text keeps markup-like characters in the user's comment from being read as rich text.
  about->setTextFormat(Qt::PlainText);
  about->setWordWrap(true);
  layout->addWidget(about);

  // One row per parameter; fillTable puts each parameter in the row given by its enum value.
  table_ = new QTableWidget(int(kl::profile::kParameterCount), ColumnCount, this);
  table_->setObjectName(QStringLiteral("Table_Profile"));
  table_->setHorizontalHeaderLabels({translate_(kl::shell::kProfileColumnParameter),
                                     translate_(kl::shell::kProfileColumnIndicator),
                                     translate_(kl::shell::kProfileColumnProfile)});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(table_);

  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("Label_ProfileResult"));
  result_->setWordWrap(true);
  layout->addWidget(result_);

  auto* buttons = new QHBoxLayout;
  write_ = new QPushButton(translate_(kl::shell::kButtonProfileWrite), this);
  write_->setObjectName(QStringLiteral("Button_ProfileWrite"));
  auto* close = new QPushButton(translate_(kl::shell::kButtonProfileClose), this);
  close->setObjectName(QStringLiteral("Button_ProfileClose"));
  buttons->addStretch();
  buttons->addWidget(write_);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // The button only raises writeRequested. The owner does the writing and reports back through
  // setWriting, setIndicatorValues and setResultText.
  connect(write_, &QPushButton::clicked, this, &ProfileDialog::writeRequested);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  // The order matters. Rows must hold their text before their heights are measured, and setWriting
  // needs write_ and result_, which are built above.
  fillTable();
  fitTableHeight();
  setWriting(false);
  // The width is fixed at 460. The height is 520 unless the contents ask for more: a size hint of
  // 600 opens the dialog 600 high.
  resize(460, std::max(520, sizeHint().height()));
}

// Every row in view: the table asks for the height of its header and all its rows, so the
// dialog opens tall enough that nothing needs scrolling.
void ProfileDialog::fitTableHeight() {
  table_->resizeRowsToContents();
  // The frame is counted twice, once above and once below the rows.
  int height = table_->horizontalHeader()->sizeHint().height() + 2 * table_->frameWidth();
  for (int row = 0; row < table_->rowCount(); ++row) height += table_->rowHeight(row);
  table_->setMinimumHeight(height);
}

QString ProfileDialog::valueText(Parameter parameter, double value) const {
  QString text = QString::fromStdString(kl::profile::ValueText(parameter, value));
  // Only float parameters take the user's separator: with separator "," a text "12.5" becomes
  // "12,5". Whole numbers pass unchanged.
  if (kl::profile::InfoOf(parameter).isFloat) text.replace(QLatin1Char('.'), separator_);
  return text;
}

// Called again by setIndicatorValues: every cell gets a new item, replacing the one set before.
void ProfileDialog::fillTable() {
  const kl::profile::Values& wanted = reading_.profile->values;
  const auto differing = kl::profile::Differences(indicator_, wanted);
  for (const auto& info : kl::profile::kParameters) {
    // Assumes the enum values of the parameters run from 0 below kParameterCount, so each one
    // names its own row.
    const int row = static_cast<int>(info.parameter);
    const auto i = static_cast<std::size_t>(info.parameter);
    auto* name = new QTableWidgetItem(QString::fromLatin1(info.key));
    auto* have = new QTableWidgetItem(valueText(info.parameter, indicator_[i]));
    auto* want = new QTableWidgetItem(valueText(info.parameter, wanted[i]));
    const bool differs =
        std::find(differing.begin(), differing.end(), info.parameter) != differing.end();
    // A differing parameter is coloured across its whole row.
    for (QTableWidgetItem* item : {name, have, want}) {
      if (differs) item->setBackground(DifferenceColour());
    }
    // Problems are matched to the row by key. The out-of-range colour is set after the difference
    // colour, so it wins on the profile cell.
    for (const ProfileProblem& problem : reading_.outOfRange) {
      if (problem.key != info.key) continue;
      want->setBackground(OutOfRangeColour());
      want->setText(QString::fromStdString(problem.value));  // as the file has it
      want->setToolTip(DescribeProblem(translate_, problem));
    }
    table_->setItem(row, NameColumn, name);
    table_->setItem(row, IndicatorColumn, have);
    table_->setItem(row, ProfileColumn, want);
  }
}

// Any out-of-range value refuses the profile, and every such problem is listed, joined with "; ".
// Only without them is the comparison reported as same or differing.
QString ProfileDialog::summary() const {
  if (!reading_.outOfRange.empty()) {
    QStringList problems;
    for (const ProfileProblem& p : reading_.outOfRange) problems << DescribeProblem(translate_, p);
    return translate_(kl::shell::kProfileRefused).arg(problems.join(QStringLiteral("; ")));
  }
  const auto differing = kl::profile::Differences(indicator_, reading_.profile->values);
  if (differing.empty()) return translate_(kl::shell::kProfileSame);
  return translate_(kl::shell::kProfileDiffer).arg(ParameterNames(differing));
}

void ProfileDialog::setIndicatorValues(const kl::profile::Values& indicator) {
  // The result line is left as it is here; only the table is redrawn.
  indicator_ = indicator;
  fillTable();
}

void ProfileDialog::setWriting(bool writing) {
  // Writing needs both: no write in progress and a reading that allows writing.
  write_->setEnabled(!writing && reading_.writable());
  result_->setText(writing ? translate_(kl::shell::kProfileWriting) : summary());
}

// Replaces whatever the line shows, the summary or the writing notice alike.
void ProfileDialog::setResultText(const QString& text) {
  result_->setText(text);
}

}  // namespace kl::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The comparison of a profile with the indicator: every parameter with the indicator's value
// beside the profile's, differences highlighted, values the indicator does not take marked,
// the "Write to indicator" button and the line that tells how writing went.

#include <QDialog>
#include <functional>

#include "configuration/core/Profile.h"
#include "shell/core/LanguageTexts.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kl::ui {

class ProfileDialog : public QDialog {
  Q_OBJECT
 public:
  using Translator = std::function<QString(const kl::shell::TextKey&)>;

  // reading must hold a profile; separator: the user's decimal separator.
  ProfileDialog(Translator translate, const kl::profile::ProfileReading& reading,
                const kl::profile::Values& indicator, QString separator, QWidget* parent);

  // Shows the indicator's values anew (after writing) and the differences they leave.
  void setIndicatorValues(const kl::profile::Values& indicator);
  // While writing, the button is off and the result line says so.
  void setWriting(bool writing);
  void setResultText(const QString& text);

  QTableWidget* table() const { return table_; }
  QPushButton* writeButton() const { return write_; }
  QLabel* resultLabel() const { return result_; }

  // Highlights: a parameter that differs, and a profile value the indicator does not take.
  static const QColor& DifferenceColour();
  static const QColor& OutOfRangeColour();

 signals:
  void writeRequested();

 private:
  QString valueText(kl::profile::Parameter parameter, double value) const;
  void fillTable();
  void fitTableHeight();
  QString summary() const;

  Translator translate_;
  kl::profile::ProfileReading reading_;
  kl::profile::Values indicator_;
  QString separator_;
  QTableWidget* table_;
  QLabel* result_;
  QPushButton* write_;
};

// "P1, LED" for a list of parameters.
QString ParameterNames(const std::vector<kl::profile::Parameter>& parameters);
// A problem of a profile in the user's language, naming the line and the key.
QString DescribeProblem(const ProfileDialog::Translator& translate,
                        const kl::profile::ProfileProblem& problem);

}  // namespace kl::ui

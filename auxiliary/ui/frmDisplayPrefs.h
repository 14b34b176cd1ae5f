// "Display Preferences": edits a working copy of the project's display
// preferences; OK and Apply make it the project's record, save it and ask the
// main window to apply it (Refresh_DPrefs); Cancel drops what was not applied.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>

#include "auxiliary/core/AuxiliaryWindows.h"

namespace orvella {

class frmDisplayPrefs : public QDialog {
  Q_OBJECT

 public:
  // Shows the colour dialog; an invalid colour means the user cancelled.
  using ColourChooser = std::function<QColor(QWidget* parent)>;

  explicit frmDisplayPrefs(Project& m, QWidget* mainWindow = nullptr, ColourChooser chooser = {});

  const auxiliary::DisplayPrefsEditor& WorkingCopy() const { return editor_; }

  // Handlers, public so the main window's menu and tests can drive them.
  void cmdTrace_Click(int index);     // 1..8
  void cmdPlotBack_Click(int index);  // 0..3
  void optFreq_Click(int index);      // 0..2
  void optReport_Click(int index);    // 0..2
  void cmdOK_Click(int index);        // 0 OK, 1 Apply
  void cmdCancel_Click();

  QPushButton* cmdTrace(int index) const { return cmdTrace_[index - 1]; }
  QPushButton* cmdPlotBack(int index) const { return cmdPlotBack_[index]; }
  QRadioButton* optFreq(int index) const { return optFreq_[index]; }
  QRadioButton* optReport(int index) const { return optReport_[index]; }
  QLineEdit* txtMachName() const { return txtMachName_; }
  QPushButton* cmdOK(int index) const { return cmdOK_[index]; }
  QPushButton* cmdCancel() const { return cmdCancel_; }
  // OK or Apply was pressed at least once: preferences were applied, even
  // when the dialog was then cancelled.
  bool Applied() const { return applied_; }

 signals:
  // OK or Apply put new preferences in the project: the main window applies
  // them.
  void Refresh_DPrefs();
  // F1: the main window's Help command with this item.
  void helpRequested(int item);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load(QWidget* mainWindow);
  void Build();
  static void SetFace(QPushButton* button, Long stored);

  Project& m_;
  ColourChooser chooser_;
  auxiliary::DisplayPrefsEditor editor_;
  std::array<QPushButton*, 8> cmdTrace_{};
  std::array<QPushButton*, 4> cmdPlotBack_{};
  std::array<QRadioButton*, 3> optFreq_{};
  std::array<QRadioButton*, 3> optReport_{};
  QLineEdit* txtMachName_ = nullptr;
  std::array<QPushButton*, 2> cmdOK_{};
  QPushButton* cmdCancel_ = nullptr;
  bool applied_ = false;
};

}  // namespace orvella

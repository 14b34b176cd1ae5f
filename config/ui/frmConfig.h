// frmConfig, the modal "Balance Configuration" dialog: tab 0 "Acquisition"
// (hardware, analyser settings, cutoffs, high-pass filter, overload, the
// derived quantities) and tab 1 "Input Channels" (the channel grid and the
// tach grid with their in-place editors). The rules live in ConfigSession;
// the handlers here move values between it and the widgets.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "config/core/ConfigSession.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace orvella {

class frmConfig : public QDialog {
 public:
  // Opens on tab (0 acquisition, 1 channels).
  frmConfig(Project& m, ConfigHooks& hooks, QWidget* parent = nullptr, int tab = 0);
  ~frmConfig() override;

  // The tab shown last, for the next opening.
  int Tab() const { return tab_; }
  // What OK or Apply applied, even when the dialog then was cancelled;
  // empty when nothing was applied.
  std::optional<ConfigChange> Change() const;

  // What a key does in an in-place editor: Enter and Tab commit, Escape
  // hides without committing, Up and Down commit and move a row; the
  // keypad's decimal key types a full stop whatever the keyboard layout.
  enum class EditKey { None, Commit, Cancel, CommitUp, CommitDown, DecimalPoint };
  static EditKey EditKeyCode(int key, Qt::KeyboardModifiers modifiers);

  ConfigSession& session() { return session_; }

  // Acquisition tab.
  void cmbHardware_Click(int index);
  void cmbAFreq_Click(int index);
  void cmbBSize_Click(int index);
  void combo2_Click(int index);
  void cmbNPlanes_Click(int index);
  void cmbIntEU_Click(int index);
  void optHPF_Click(int index);
  void chkOverload_Click();
  bool txtOverload_LostFocus();
  void gridINT_Click(int column);
  void txtINT_LostFocus();
  void SSTab1_Click(int tab);

  // Input Channels tab.
  void gridCHNL_Click(int row, int column);
  void gridTach_Click(int column);
  void CommitEditor();  // the open in-place editor, if any
  void CancelEditor();
  void cmbList_Click(int index);  // the open drop-down's choice
  void mnuSetDefaults_Click();
  void mnuCopyChannel_Click();
  void mnuPasteChannel_Click();
  void mnuFillDown_Click();
  void mnuFillUp_Click();

  // Buttons: index 0 OK (apply and close), 1 Apply.
  void cmdOK_Click(int index);
  void cmdCancel_Click();

  // Widgets by their control names, for the tests.
  QTabWidget* SSTab1() const { return SSTab1_; }
  QComboBox* cmbHardware() const { return cmbHardware_; }
  QComboBox* cmbAFreq() const { return cmbAFreq_; }
  QComboBox* cmbBSize() const { return cmbBSize_; }
  QComboBox* combo2(int index) const { return combo2_[index - 2]; }
  QComboBox* cmbNPlanes() const { return cmbNPlanes_; }
  QLabel* lblFRange() const { return lblFRange_; }
  QTableWidget* gridINT() const { return gridINT_; }
  QLineEdit* txtOverload() const { return txtOverload_; }
  QCheckBox* chkOverload() const { return chkOverload_; }
  QRadioButton* optHPF(int index) const { return optHPF_[index]; }
  QGroupBox* frameHPF() const { return frameHPF_; }
  QGroupBox* frameOverload() const { return frameOverload_; }
  QTableWidget* gridCHNL() const { return gridCHNL_; }
  QTableWidget* gridTach() const { return gridTach_; }
  QLineEdit* txtEdit() const { return txtEdit_; }
  QLineEdit* txtTach() const { return txtTach_; }
  QComboBox* openList() const { return list_; }
  QMenu* mnuEdit() const { return mnuEdit_; }
  QAction* mnuPasteChannel() const { return mnuPasteChannel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Editing { None, Channel, Tach, Cutoff, List };

  QWidget* BuildAcquisitionTab();
  QWidget* BuildChannelsTab();
  void FillAcquisitionTab();
  void FillFrequencyList();
  void FillLinesList();
  void FillPlanesList();
  void RefreshDerived();
  // The averages box shows the stored number of averages.
  bool AveragesTaken() const;
  void RefreshCutoffs();
  void ShowHardwareFrames();
  void SetupChannelGrid();
  void RefreshChannelGrid();
  void RefreshTachGrid();
  void AfterChannelChange();
  void ShowEditorOver(QWidget* editor, QTableWidget* grid, int row, int column);
  void HideEditor(QWidget* editor, QTableWidget* grid);
  void MoveToNextCell();
  bool HandleEditorKey(QKeyEvent* event);
  int CurrentChannel() const;

  Project& m_;
  ConfigHooks& hooks_;
  ConfigSession session_;
  int tab_ = 0;
  bool filling_ = false;
  bool validating_ = false;
  Editing editing_ = Editing::None;
  int editRow_ = 0, editColumn_ = 0;

  QMenuBar* menuBar_ = nullptr;
  QMenu* mnuEdit_ = nullptr;
  QAction* mnuPasteChannel_ = nullptr;
  QTabWidget* SSTab1_ = nullptr;
  QComboBox* cmbHardware_ = nullptr;
  QComboBox* cmbAFreq_ = nullptr;
  QComboBox* cmbBSize_ = nullptr;
  std::array<QComboBox*, 2> combo2_{};
  QComboBox* cmbNPlanes_ = nullptr;
  QComboBox* cmbIntEU_ = nullptr;
  QTableWidget* gridINT_ = nullptr;
  QLineEdit* txtINT_ = nullptr;
  QGroupBox* frameHPF_ = nullptr;
  std::array<QRadioButton*, 2> optHPF_{};
  QButtonGroup* hpfGroup_ = nullptr;
  QGroupBox* frameOverload_ = nullptr;
  QCheckBox* chkOverload_ = nullptr;
  QLineEdit* txtOverload_ = nullptr;
  QLabel* lblFRange_ = nullptr;
  QTableWidget* gridCHNL_ = nullptr;
  QTableWidget* gridTach_ = nullptr;
  QLineEdit* txtEdit_ = nullptr;
  QLineEdit* txtTach_ = nullptr;
  QComboBox* list_ = nullptr;  // cmbIType, cmbIntegration or cmbFSV, one at a time
  std::array<QPushButton*, 2> cmdOK_{};
  QPushButton* cmdCancel_ = nullptr;
};

// Opens the dialog modal over owner on tab, which then holds the tab shown
// last; what was applied, or empty when nothing was.
std::optional<ConfigChange> ShowConfigDialog(Project& m, ConfigHooks& hooks, QWidget* owner,
                                             int& tab);

}  // namespace orvella

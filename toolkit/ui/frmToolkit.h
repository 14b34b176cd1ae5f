// The balance toolkit window: the calculators of Toolkit on nine tabs, with
// the unit system and material selectors beside them. Every input and mode
// lives in the project's window layout (ToolkitState), so the toolkit reopens
// as it was left; closing the window writes the window-layout file.
//
// The window is top-level and independent of the main window. The main
// window creates it on demand (typically with Qt::WA_DeleteOnClose), and
// clears the check mark of its Window-menu entry when toolkitClosed() is
// emitted. Controls carry the object names of their roles ("txtDBdia",
// "optTW_1", "gridRO") so tests and the main window can find them.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "toolkit/core/Toolkit.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace orvella {

class GridCellEditor;
class HelpLauncher;
class Project;
class ToolkitPicture;

class frmToolkit : public QWidget {
  Q_OBJECT

 public:
  // help: where F1 sends its request; nullptr opens the help document.
  // tab: the tab to open on, as tabShown last told the owner.
  explicit frmToolkit(Project& m, HelpLauncher* help = nullptr, QWidget* parent = nullptr,
                      int tab = 0);
  ~frmToolkit() override;

  // The help topic of each tab.
  static const std::array<int, 9> kTabHelpContext;
  // The help topic of the tab shown now.
  int HelpContext() const;

  Toolkit& Calculators() { return tk_; }

  // The navigation keys of the grids' in-place editors.
  static bool EditKeyCode(QTableWidget* grid, QLineEdit* editor, int key,
                          Qt::KeyboardModifiers shift);

 signals:
  // Emitted when the window closes: the main window unchecks its Window-menu
  // entry of the toolkit.
  void toolkitClosed();
  // A tab is shown: the owner keeps it to reopen the toolkit there for the
  // rest of the program run (not stored).
  void tabShown(int tab);

 protected:
  void closeEvent(QCloseEvent* event) override;  // Form_Unload
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct EntryBox {
    QLineEdit* box;
    Single* field;
    double min, max;
    int group;
    bool angle;  // shown with "000" when the window opens
  };

  void Form_Load(int tab);  // opens on tab
  QWidget* MakeSelectors();
  QWidget* MakeTrialTab();
  QWidget* MakeSplitTab();
  QWidget* MakeResolveTab();
  QWidget* MakeChordTab();
  QWidget* MakeRunoutTab();
  QWidget* MakeArcTab();
  QWidget* MakeToleranceTab();
  QWidget* MakeStockTab();
  QWidget* MakeDrillTab();

  QLineEdit* Entry(const char* name, Single* field, double min, double max, int group,
                   bool angle = false);
  QLabel* Caption(const char* name);
  QLabel* Result(const char* name);
  QButtonGroup* Options(const char* name, int count);
  QTableWidget* Grid(const char* name, int rows, const std::vector<int>& widthsTwips,
                     const std::vector<int>& heightsTwips);

  void SetCaptions();
  void ShowEntries();
  void ShowResults();
  void ShowSplitInputs();
  void ShowRunoutGrid();
  void ShowResolveGrid();
  void Recalc(int group);
  void EntryBox_LostFocus(const EntryBox& entry);
  // The effect of selecting an option (enabling, showing); no calculation.
  void ApplyOption(QButtonGroup* group, int index);
  void Option_Click(QButtonGroup* group, Integer* field, int index, int recalcGroup);
  void cmbBalGrade_Click(int index);
  void SSTab1_Click(int tab);
  void gridRO_Commit(int row, int column, const QString& text);
  void gridEWT_Commit(int row, int column, const QString& text);

  Project& m_;
  ToolkitState& state_;
  Toolkit tk_;
  std::unique_ptr<HelpLauncher> ownHelp_;
  HelpLauncher* help_;
  std::vector<EntryBox> entries_;
  bool committing_ = false;

  QTabWidget* SSTab1 = nullptr;
  QButtonGroup *optEU = nullptr, *optMaterial = nullptr, *optTW = nullptr, *OptSW = nullptr,
               *optCAA = nullptr, *optArc = nullptr, *optStock = nullptr, *optFlat = nullptr,
               *optRound = nullptr, *optDB = nullptr;
  QPushButton* cmdReCalc = nullptr;
  QTableWidget *gridRO = nullptr, *gridEWT = nullptr;
  QLineEdit *txtEdit = nullptr, *txtEWT = nullptr;
  GridCellEditor *roEditor_ = nullptr, *ewtEditor_ = nullptr;
  QComboBox* cmbBalGrade = nullptr;
  QGroupBox *frameFlat = nullptr, *frameRound = nullptr;
  ToolkitPicture* imageStock[2] = {nullptr, nullptr};
  QLabel *lblTW = nullptr, *lblSW = nullptr, *lblEWT = nullptr, *lblCAA = nullptr,
         *lblARC = nullptr, *lblUBT = nullptr, *lblUBTgrade = nullptr, *lblFlat = nullptr,
         *lblRound = nullptr, *lblDB = nullptr;
  // Captions that carry unit labels.
  QLabel *lblTWr = nullptr, *lblTWrpm = nullptr, *lblSWwt = nullptr, *lblSWa1 = nullptr,
         *lblSWa2 = nullptr, *lblSWbWt = nullptr, *lblSWeA1 = nullptr, *lblCAAr = nullptr,
         *lblArcR = nullptr, *lblArcWt = nullptr, *lblUBTwt = nullptr, *lblUBTrpm = nullptr,
         *lblFlatW = nullptr, *lblFlatH = nullptr, *lblRoundD = nullptr, *lblDBdia = nullptr;
  QLineEdit *txtSWwt = nullptr, *txtSWa1 = nullptr, *txtSWa2 = nullptr, *txtSWbWt = nullptr,
            *txtSWeA1 = nullptr;
  QLineEdit *txtTWwt[2] = {nullptr, nullptr}, *txtCAA[3] = {nullptr, nullptr, nullptr};
  QLineEdit *txtArcL = nullptr, *txtArcWtL = nullptr, *txtFlatL = nullptr, *txtFlatWt = nullptr,
            *txtRoundL = nullptr, *txtRoundWt = nullptr, *txtDBwt = nullptr, *txtDBlen = nullptr;
};

}  // namespace orvella

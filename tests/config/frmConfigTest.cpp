// The configuration dialog driven through its widgets on the offscreen
// platform: a configuration applied from a stand-in main window rebuilds its
// operations, the in-place editors commit and refuse, the toggles, the
// hardware change, the refused apply and the tab and menu states.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "config/ui/ConfigPictures.h"
#include "config/ui/frmConfig.h"
#include "model/ProjectFiles.h"
#include "tests/support/RecordingConfigHooks.h"
#include "tests/support/TestSupport.h"

using namespace orvella;

namespace {

// What the main window does with Edit > Configuration: open the dialog and,
// once a configuration was accepted, rebuild the operation names and list.
class MainStandIn : public QMainWindow {
 public:
  // The list is filled here once, so a later count can compare the operation names before and
  // after the dialog.
  MainStandIn(Project& m, ConfigHooks& hooks) : m_(m), hooks_(hooks) {
    list = new QListWidget;
    setCentralWidget(list);
    FillOperationsList();
  }
  // The list is rebuilt only when ShowConfigDialog reports an accepted configuration. tab is
  // handed in so the dialog opens on it, and the test expects it to hold the last shown tab
  // afterwards.
  void mnuEditConfiguration() {
    if (ShowConfigDialog(m_, hooks_, this, tab)) {
      BuildOperationNames(m_);
      FillOperationsList();
    }
  }
  void FillOperationsList() {
    // Empty operation names are skipped, so the count covers named operations only.
    list->clear();
    for (const auto& name : m_.OpName)
      if (!name.empty()) list->addItem(QString::fromStdString(name));
  }
  QListWidget* list;
  int tab = 0;  // the dialog's tab shown last

 private:
  Project& m_;
  ConfigHooks& hooks_;
};

// The click goes through the viewport at the cell's centre, so the grid's own mouse handling runs
// as it would for a user's click.
void ClickCell(QTableWidget* grid, int row, int column) {
  const QRect cell = grid->visualItemRect(grid->item(row, column));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Shows the dialog as the active window, so focus moves as on a desktop.
void ShowActive(frmConfig& dialog) {
  // Focus moves, such as leaving a box with Tab, need an active window. A failed wait only warns,
  // and the test goes on.
  dialog.show();
  dialog.activateWindow();
  if (!QTest::qWaitForWindowActive(&dialog)) qWarning("dialog not active");
}

// Clicks an entry of the Edit.. menu, as the grid's context menu offers it.
void ClickMenu(frmConfig& dialog, const char* name) {
  // The action is looked up first under the Edit menu and then anywhere in the dialog. Triggering
  // it runs the same handler as picking the menu entry.
  auto* action = dialog.mnuEdit()->findChild<QAction*>(name);
  if (action == nullptr) action = dialog.findChild<QAction*>(name);
  QVERIFY2(action != nullptr, name);
  action->trigger();
}

}  // namespace

// Qt Test runs each private slot as a test function in declaration order and calls init before
// each one.
class frmConfigTest : public QObject {
  Q_OBJECT

 private:
  // The fixture is held by pointer so init can replace it with a fresh one, message log included,
  // for every test.
  std::unique_ptr<test::ModelFixture> fx;
  test::RecordingConfigHooks hooks;
  Project& model() { return fx->model; }

 private slots:
  void init() {
    fx = std::make_unique<test::ModelFixture>();
    hooks = {};
    model().ProjectPath = fx->Path("machine");
    SetProjectDefaults(model());
    model().TachChannel = 1;
    // The names are built for the default set-up, so the main window starts with six entries for
    // one plane.
    BuildOperationNames(model());
  }

  // The dialog runs modally, so its checks run from a zero-delay timer that fires inside the
  // dialog's event loop. seen confirms the callback ran, because a failing QVERIFY inside the
  // lambda leaves only the lambda.
  void appliedConfigurationRebuildsTheMainWindow() {
    MainStandIn main(model(), hooks);
    main.show();
    QCOMPARE(main.list->count(), 6);  // one plane
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<frmConfig*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      seen = true;
      QCOMPARE(dialog->windowTitle(), QString("Balance Configuration"));
      // Tab 1 holds the channel grid.
      dialog->SSTab1()->setCurrentIndex(1);
      // Channel 3 becomes a velocity channel through the type drop-down.
      ClickCell(dialog->gridCHNL(), 2, kColType);
      QComboBox* types = dialog->openList();
      QVERIFY(types != nullptr && types->isVisible());
      QCOMPARE(types->objectName(), QString("cmbIType"));
      // The popup is closed and the pick is made through cmbList_Click. Entry 1 is Velocity, and
      // picking it also renames the channel.
      types->hidePopup();
      dialog->cmbList_Click(1);
      QCOMPARE(dialog->gridCHNL()->item(2, kColName)->text(), QString("Velocity  3"));
      dialog->SSTab1()->setCurrentIndex(0);
      // With channels 2 and 3 as responses, the planes list has two entries. activated is emitted
      // by hand because setCurrentIndex alone does not emit it.
      QCOMPARE(dialog->cmbNPlanes()->count(), 2);
      dialog->cmbNPlanes()->setCurrentIndex(1);
      emit dialog->cmbNPlanes()->activated(1);
      // OK closes the dialog, which ends the modal loop and lets mnuEditConfiguration return.
      QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK_0"), Qt::LeftButton);
    });
    main.mnuEditConfiguration();
    QVERIFY(seen);
    QCOMPARE(model().RunData.PlaneCount, Integer{2});
    QCOMPARE(model().ProjectSetup.Channels.ChannelType[3], kVelocity);
    // The second plane adds two operation names, eight in all, with Trial Run 2 at row 4.
    QCOMPARE(main.list->count(), 8);
    QCOMPARE(main.list->item(4)->text(), QString("Trial Run 2"));
    QVERIFY(std::filesystem::exists(fx->Path("machine.orv")));
    QCOMPARE(main.tab, 0);  // the tab shown last
  }

  void textEditorCommitsRefusesAndCancels() {
    frmConfig dialog(model(), hooks);
    dialog.show();
    dialog.SSTab1()->setCurrentIndex(1);
    QTableWidget* grid = dialog.gridCHNL();
    // A click on the side cell switches it without opening an editor.
    ClickCell(grid, 1, kColSide);  // L -> R
    QCOMPARE(grid->item(1, kColSide)->text(), QString("R"));
    ClickCell(grid, 1, kColLocation);
    QVERIFY(dialog.txtEdit()->isVisible());
    dialog.txtEdit()->setText("30");
    QTest::keyClick(dialog.txtEdit(), Qt::Key_Return);
    QVERIFY(!dialog.txtEdit()->isVisible());
    // The typed 30 is stored as 330 while the cell shows 030.
    QCOMPARE(dialog.session().Channels.SensorAngle[2], 330.0);
    QCOMPARE(grid->item(1, kColLocation)->text(), QString("030"));

    ClickCell(grid, 1, kColLocation);
    dialog.txtEdit()->setText("200");
    // 200 is refused when Tab leaves the editor: one message appears and the stored angle keeps
    // 330.
    QTest::keyClick(dialog.txtEdit(), Qt::Key_Tab);
    QCOMPARE(fx->ui.messages.size(), std::size_t{1});
    QCOMPARE(dialog.session().Channels.SensorAngle[2], 330.0);

    ClickCell(grid, 1, kColName);
    dialog.txtEdit()->setText("Changed");
    // Escape closes the editor and drops the typed name.
    QTest::keyClick(dialog.txtEdit(), Qt::Key_Escape);
    QVERIFY(!dialog.txtEdit()->isVisible());
    QCOMPARE(grid->item(1, kColName)->text(), QString("Acceleration 2"));

    // Down commits and moves to the next row.
    ClickCell(grid, 1, kColMvPerEu);
    dialog.txtEdit()->setText("250");
    // The new value shows with one decimal.
    QTest::keyClick(dialog.txtEdit(), Qt::Key_Down);
    QCOMPARE(grid->item(1, kColMvPerEu)->text(), QString("250.0"));
    QCOMPARE(grid->currentRow(), 2);
  }

  void iepeRuleAndTachPictures() {
    frmConfig dialog(model(), hooks);
    dialog.show();
    dialog.SSTab1()->setCurrentIndex(1);
    QTableWidget* grid = dialog.gridCHNL();
    // Grid row 1 is channel 2. The IEPE state is shown through the picture role rather than text.
    ClickCell(grid, 1, kColIepe);
    QCOMPARE(dialog.session().Channels.IepeOn[2], Long{1});
    QCOMPARE(grid->item(1, kColIepe)->data(kPictureRole).toInt(),
             static_cast<int>(CellPicture::CheckOn));
    ClickCell(grid, 1, kColFsVoltage);
    QCOMPARE(dialog.openList()->objectName(), QString("cmbFSV"));
    QCOMPARE(dialog.openList()->itemText(0), QString("+/- 25.00"));
    dialog.openList()->hidePopup();
    // Entry 0, the 25 V range, switches coupling to DC and IEPE off, and a later IEPE click leaves
    // it off.
    dialog.cmbList_Click(0);
    QCOMPARE(grid->item(1, kColCoupling)->text(), QString("DC"));
    QCOMPARE(dialog.session().Channels.IepeOn[2], Long{0});
    ClickCell(grid, 1, kColIepe);
    QCOMPARE(dialog.session().Channels.IepeOn[2], Long{0});

    QTableWidget* tach = dialog.gridTach();
    QCOMPARE(tach->item(0, kTachPulses)->text(), QString("1.000"));
    ClickCell(tach, 0, kTachSlope);
    QCOMPARE(tach->item(0, kTachSlope)->data(kPictureRole).toInt(),
             static_cast<int>(CellPicture::Rising));
    // 5 V is refused against the ±FSV bound, and the cell keeps -1.000. The message text is
    // compared exactly as the code spells it.
    ClickCell(tach, 0, kTachVolts);
    QVERIFY(dialog.txtTach()->isVisible());
    dialog.txtTach()->setText("5");
    QTest::keyClick(dialog.txtTach(), Qt::Key_Return);
    QCOMPARE(QString::fromStdString(fx->ui.messages.back()),
             QString("-FSV < Trigger Voltage <  +FSV\nInvalid Value Entred."));
    QCOMPARE(tach->item(0, kTachVolts)->text(), QString("-1.000"));
  }

  // The default hardware shows the high-pass frame. Hardware 1 hides it along with the overload
  // frame and the IEPE and coupling columns.
  void hardwareChangeRebuildsListsFramesAndColumns() {
    frmConfig dialog(model(), hooks);
    dialog.show();
    QVERIFY(dialog.frameHPF()->isVisible());
    dialog.cmbHardware_Click(1);
    QVERIFY(!dialog.frameHPF()->isVisible());
    QVERIFY(!dialog.frameOverload()->isVisible());
    QVERIFY(dialog.gridCHNL()->isColumnHidden(kColIepe));
    QVERIFY(dialog.gridCHNL()->isColumnHidden(kColCoupling));
    QCOMPARE(dialog.cmbBSize()->count(), 3);  // 1000 Hz on the 16-channel front end
    // Entry 9 is 2000 Hz on this list. The index is set and the handler called, which adds the
    // 1600-line block size.
    dialog.cmbAFreq()->setCurrentIndex(9);    // 2000 Hz
    dialog.cmbAFreq_Click(9);
    QCOMPARE(dialog.cmbBSize()->count(), 4);
    QVERIFY(dialog.lblFRange()->text().contains("Frequency Resolution:"));
    QCOMPARE(dialog.gridCHNL()->item(1, kColFsVoltage)->text(), QString("+/- 20.00"));
    // cmdOK_1 applies without closing the dialog. The hardware change makes Apply forget the
    // device once.
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK_1"), Qt::LeftButton);
    QCOMPARE(hooks.forgotten, 1);
    QVERIFY(dialog.isVisible());  // Apply stays open
  }

  // Making channel 3 a tach gives two tach channels, so OK is refused: the dialog stays open, one
  // message names the rule, and the model keeps its types.
  void refusedApplyKeepsTheDialogOpen() {
    model().ProjectSetup.Channels.ChannelType[3] = kTach;
    const auto before = model().ProjectSetup.Channels.ChannelType;
    frmConfig dialog(model(), hooks);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK_0"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(QString::fromStdString(fx->ui.messages.back()),
             QString("Only 1 Tach Input Channel can be configured."));
    QVERIFY(model().ProjectSetup.Channels.ChannelType == before);
  }

  // After an Apply, Cancel still reports a change, so a caller can rebuild from what was applied.
  // A dialog cancelled with no Apply reports none.
  void cancelAfterApplyStillRebuilds() {
    frmConfig dialog(model(), hooks);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK_1"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    QVERIFY(dialog.Change().has_value());

    frmConfig second(model(), hooks);
    second.show();
    QTest::mouseClick(second.findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    QVERIFY(!second.Change().has_value());
  }

  void fieldChecksTabsMenuAndHelp() {
    // With fx->run switched on, the rate, the block size and combo2(3) are locked, while
    // combo2(2), the averages box, stays editable.
    fx->run.Switch(true);
    // The last argument opens the dialog on tab 1.
    frmConfig dialog(model(), hooks, nullptr, 1);
    dialog.show();
    QCOMPARE(dialog.SSTab1()->currentIndex(), 1);
    // Edit is enabled on tab 1 and disabled on tab 0. Paste becomes enabled only after a Copy.
    QVERIFY(dialog.mnuEdit()->isEnabled());
    QVERIFY(!dialog.mnuPasteChannel()->isEnabled());
    dialog.mnuCopyChannel_Click();
    QVERIFY(dialog.mnuPasteChannel()->isEnabled());
    dialog.SSTab1()->setCurrentIndex(0);
    QVERIFY(!dialog.mnuEdit()->isEnabled());
    QCOMPARE(dialog.Tab(), 0);
    QVERIFY(!dialog.cmbAFreq()->isEnabled());
    QVERIFY(!dialog.cmbBSize()->isEnabled());
    QVERIFY(!dialog.combo2(3)->isEnabled());
    QVERIFY(dialog.combo2(2)->isEnabled());

    QComboBox* averages = dialog.combo2(2);
    averages->setFocus();
    // Ctrl+A selects the box's text so the typed 10 replaces it. Ten blocks of 2048 samples at
    // 1000 Hz take 10 × 0.8 = 8.000 seconds.
    QTest::keyClick(averages, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(averages, "10");
    QTest::keyClick(averages, Qt::Key_Return);
    QCOMPARE(dialog.session().Analyzer.Averages, Integer{10});
    QVERIFY(dialog.lblFRange()->text().contains("8.000 Seconds"));

    // The check box enables the overload text, and the lost-focus handler returns whether the
    // value was taken.
    dialog.chkOverload()->click();
    QVERIFY(dialog.txtOverload()->isEnabled());
    dialog.txtOverload()->setText("49.9");
    QVERIFY(!dialog.txtOverload_LostFocus());
    dialog.txtOverload()->setText("100");
    QVERIFY(dialog.txtOverload_LostFocus());
    QCOMPARE(dialog.txtOverload()->text(), QString("100.0"));

    // Row 1's cutoff editor is txtINT. 1000 equals the analysis rate and is dropped, so the row
    // keeps 5.000.
    dialog.gridINT_Click(1);
    auto* txtINT = dialog.gridINT()->findChild<QLineEdit*>("txtINT");
    txtINT->setText("1000");  // the analysis rate: dropped
    QTest::keyClick(txtINT, Qt::Key_Return);
    QCOMPARE(dialog.gridINT()->item(1, 1)->text(), QString("5.000"));

    // F1 asks the hooks for help topic 2 on this tab. EditKeyCode maps the keypad period to a
    // decimal point and Tab to a commit.
    QTest::keyClick(&dialog, Qt::Key_F1);
    QCOMPARE(hooks.helpTopic, 2);
    QCOMPARE(frmConfig::EditKeyCode(Qt::Key_Period, Qt::KeypadModifier),
             frmConfig::EditKey::DecimalPoint);
    QCOMPARE(frmConfig::EditKeyCode(Qt::Key_Tab, {}), frmConfig::EditKey::Commit);
  }

  // A number typed into the averages box is taken or refused however the
  // box is left: Tab, Enter, or the Apply button straight away.
  void typedAveragesAreCheckedHoweverTheBoxIsLeft_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leave");
    // 0 marks a refused entry, in which case the value stays at the 20 picked first.
    QTest::addColumn<int>("taken");  // 0: refused
    QTest::newRow("7, Tab") << "7"
                            << "tab" << 7;
    QTest::newRow("7, Enter") << "7"
                              << "enter" << 7;
    QTest::newRow("7, Apply") << "7"
                              << "apply" << 7;
    QTest::newRow("50, Apply") << "50"
                               << "apply" << 50;
    // 2.6 rounds to 3 before the range check.
    QTest::newRow("2.6 rounds, Tab") << "2.6"
                                     << "tab" << 3;
    QTest::newRow("0, Tab") << "0"
                            << "tab" << 0;
    QTest::newRow("51, Enter") << "51"
                               << "enter" << 0;
    QTest::newRow("51, Apply") << "51"
                               << "apply" << 0;
  }
  void typedAveragesAreCheckedHoweverTheBoxIsLeft() {
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(int, taken);
    frmConfig dialog(model(), hooks);
    // The dialog must be active so that Tab moves focus out of the box as on a desktop.
    ShowActive(dialog);
    QComboBox* averages = dialog.combo2(2);
    averages->setFocus();
    // A pick from the list first: 20.
    for (int i = 0; i < 6 && averages->currentText() != "20"; ++i)
      QTest::keyClick(averages, Qt::Key_Down);
    QCOMPARE(dialog.session().Analyzer.Averages, Integer{20});
    // Ctrl+A selects the picked text so the typed value replaces it.
    QTest::keyClick(averages, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(averages, typed);
    if (leave == "tab") QTest::keyClick(averages, Qt::Key_Tab);
    if (leave == "enter") QTest::keyClick(averages, Qt::Key_Return);
    if (leave == "apply")
      QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK_1"), Qt::LeftButton);

    const int expected = taken == 0 ? 20 : taken;
    QCOMPARE(dialog.session().Analyzer.Averages, Integer(expected));
    // On refusal there is one message, focus returns to the box, and the typed text is selected
    // for correction.
    if (taken == 0) {
      QCOMPARE(fx->ui.messages.size(), std::size_t{1});
      QCOMPARE(QString::fromStdString(fx->ui.messages[0]),
               QString("1 < Number of Averages < 50\nInvalid Value Entered."));
      QVERIFY(averages->hasFocus());
      QCOMPARE(averages->lineEdit()->selectedText(), typed);
    } else {
      QVERIFY(fx->ui.messages.empty());
      QCOMPARE(averages->currentText(), QString::number(taken));
      // Each 2048-sample block takes 0.8 s at the default 1000 Hz, so the shown time is 0.8 s
      // times the averages taken.
      QVERIFY(dialog.lblFRange()->text().contains(
          QString::fromStdString(FormatMagnitude(taken * 2048 / 2560.0) + " Seconds")));
    }
    // A refused value stops Apply before it writes, so the model keeps its default 5 although the
    // session holds 20. An accepted value reaches the model.
    if (leave == "apply")
      QCOMPARE(model().ProjectSetup.Analyzer.Averages, Integer(taken == 0 ? 5 : taken));
  }

  // Fill Down and Fill Up act on the column of the cell last clicked,
  // whichever way its editor closed.
  void fillActsOnTheClickedColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("up");
    QTest::newRow("typed, Enter") << int(kColMvPerEu) << "enter" << false;
    QTest::newRow("typed, Escape") << int(kColMvPerEu) << "escape" << false;
    QTest::newRow("list pick") << int(kColIntegration) << "pick" << false;
    QTest::newRow("list pick, Fill Up") << int(kColIntegration) << "pick" << true;
    QTest::newRow("typed, Enter, Fill Up") << int(kColGaugeMin) << "enter" << true;
  }
  // The rows hold distinct values, so a fill that copies the wrong row or column shows up.
  void fillActsOnTheClickedColumn() {
    QFETCH(int, column);
    QFETCH(QString, action);
    QFETCH(bool, up);
    // Three acceleration rows whose every cell differs.
    auto& c = model().ProjectSetup.Channels;
    // For channels 2 to 4: EU/V is 20, 30, 40; integration is 2, 0, 2; volts, taken from the array
    // at ch, are 2.5, 1, 0.5; angles are 20, 30, 40.
    for (int ch = 2; ch <= 4; ++ch) {
      c.ChannelType[ch] = kAcceleration;
      c.EUPerVolt[ch] = 10.0 * ch;
      c.RangeHigh[ch] = ch;
      c.Integration[ch] = ch == 3 ? 0 : 2;
      c.RangeIndex[ch] = ch;
      c.FullScaleVolts[ch] = std::array<double, 5>{25, 5, 2.5, 1, 0.5}[ch];
      c.SensorAngle[ch] = 10.0 * ch;
    }
    frmConfig dialog(model(), hooks);
    ShowActive(dialog);
    dialog.SSTab1()->setCurrentIndex(1);
    QTableWidget* grid = dialog.gridCHNL();
    // Fill Down copies from row 1 (channel 2) into row 2, and Fill Up copies from row 3 (channel
    // 4) into row 2.
    const int source = up ? 3 : 1, target = 2;  // rows
    ClickCell(grid, source, column);
    if (action == "pick") {
      QComboBox* list = dialog.openList();
      list->hidePopup();
      // Up moves the integration list from Double to Single and commits the pick.
      QTest::keyClick(list, Qt::Key_Up);  // Double -> Single
    } else {
      QVERIFY(dialog.txtEdit()->isVisible());
      QTest::keyClick(dialog.txtEdit(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(dialog.txtEdit(), "4");
      // Escape drops the typed 4, yet the clicked column still decides what Fill acts on.
      QTest::keyClick(dialog.txtEdit(), action == "enter" ? Qt::Key_Return : Qt::Key_Escape);
    }
    // The next column's text is kept so the check below can confirm the fill touched one column
    // only.
    const QString neighbour = grid->item(target, column + 1)->text();
    ClickMenu(dialog, up ? "mnuFillUp" : "mnuFillDown");
    QCOMPARE(grid->item(target, column)->text(), grid->item(source, column)->text());
    QCOMPARE(grid->item(target, column + 1)->text(), neighbour);
  }

  // A pasted row and a filled FS Voltage column take the source's range as a
  // whole: index, volts, and on the 25 V range IEPE off and DC coupling.
  void pastedAndFilledRangesStayConsistent() {
    auto& c = model().ProjectSetup.Channels;
    c.RangeIndex[2] = 1;  // 5 V
    for (int ch = 3; ch <= 4; ++ch) {
      c.ChannelType[ch] = kAcceleration;
      c.RangeIndex[ch] = 1, c.FullScaleVolts[ch] = 5, c.Coupling[ch] = 1, c.IepeOn[ch] = 1;
    }
    frmConfig dialog(model(), hooks);
    ShowActive(dialog);
    dialog.SSTab1()->setCurrentIndex(1);
    QTableWidget* grid = dialog.gridCHNL();
    // w reads the session's channel arrays, which the grid's edits change before any Apply.
    const auto& w = dialog.session().Channels;
    ClickCell(grid, 1, kColFsVoltage);
    dialog.openList()->hidePopup();
    QTest::keyClick(dialog.openList(), Qt::Key_Home);  // +/- 25.00
    QCOMPARE(grid->item(1, kColFsVoltage)->text(), QString("+/- 25.00"));
    ClickMenu(dialog, "mnuCopyChannel");
    // A click on the name cell followed by Escape selects row 2 without editing it.
    ClickCell(grid, 2, kColName);
    QTest::keyClick(dialog.txtEdit(), Qt::Key_Escape);
    ClickMenu(dialog, "mnuPasteChannel");
    QCOMPARE(grid->item(2, kColFsVoltage)->text(), QString("+/- 25.00"));
    // Index 3 is the channel on row 2. The pasted range index 0 and IEPE off reach the session,
    // not just the grid text.
    QCOMPARE(w.RangeIndex[3], Long{0});
    QCOMPARE(grid->item(2, kColCoupling)->text(), QString("DC"));
    QCOMPARE(w.IepeOn[3], Long{0});

    ClickCell(grid, 2, kColFsVoltage);
    dialog.openList()->hidePopup();
    // Picking the range the row already has still makes this the column Fill acts on, and Fill
    // Down carries the whole range to row 3.
    QTest::keyClick(dialog.openList(), Qt::Key_Home);  // the same 25 V: no change
    ClickMenu(dialog, "mnuFillDown");
    QCOMPARE(grid->item(3, kColFsVoltage)->text(), QString("+/- 25.00"));
    QCOMPARE(w.RangeIndex[4], Long{0});
    QCOMPARE(grid->item(3, kColCoupling)->text(), QString("DC"));
    // Apply writes the pasted and filled ranges to the model.
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK_1"), Qt::LeftButton);
    QCOMPARE(model().ProjectSetup.Channels.RangeIndex[3], Long{0});
    QCOMPARE(model().ProjectSetup.Channels.FullScaleVolts[4], 25.0);
  }

  // A channel added to the table gets a range of the hardware's list and,
  // once applied, its plot button on; channels already there keep theirs.
  void newChannelGetsARangeAndIsPlotted() {
    model().WindowLayout.PlotChannel[2] = 0;  // switched off by the operator
    frmConfig dialog(model(), hooks);
    ShowActive(dialog);
    dialog.SSTab1()->setCurrentIndex(1);
    QTableWidget* grid = dialog.gridCHNL();
    // Row 2 is channel 3, and Home picks Acceleration, entry 0 of the type list.
    ClickCell(grid, 2, kColType);
    QComboBox* types = dialog.openList();
    types->hidePopup();
    QTest::keyClick(types, Qt::Key_Home);  // Acceleration
    QCOMPARE(grid->item(2, kColType)->text(), QString("Acceleration"));
    // The new channel gets the 5 V range, entry 1 of the range list, as the open list confirms
    // below.
    QCOMPARE(grid->item(2, kColFsVoltage)->text(), QString("+/- 5.000"));
    ClickCell(grid, 2, kColFsVoltage);
    QCOMPARE(dialog.openList()->currentIndex(), 1);
    dialog.openList()->hidePopup();
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK_1"), Qt::LeftButton);
    QCOMPARE(model().ProjectSetup.Channels.RangeIndex[3], Long{1});
    QCOMPARE(model().ProjectSetup.Channels.FullScaleVolts[3], 5.0);
    // Apply turns plotting on for the new channel 3 and leaves channel 2 as the operator set it.
    QCOMPARE(model().WindowLayout.PlotChannel[3], Integer{1});
    QCOMPARE(model().WindowLayout.PlotChannel[2], Integer{0});
  }
};

// QTEST_MAIN supplies main with a QApplication. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(frmConfigTest)
#include "frmConfigTest.moc"

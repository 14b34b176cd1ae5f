// The trial weights and solution windows driven through their controls, on
// an in-memory project, with the main window and the report viewer
// replaced by recorders.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <memory>

#include "tests/support/BalanceFixture.h"
#include "tests/support/RecordingWeightsHost.h"
#include "weights/ui/PolarPlot.h"
#include "weights/ui/SolutionOptionsPanel.h"
#include "weights/ui/StoredColour.h"
#include "weights/ui/frmBWeights.h"
#include "weights/ui/frmSolution.h"

using namespace orvella;
using orvella::test::RecordingWeightsHost;
using orvella::testing::Cplx;
using orvella::testing::LinearMachine;
using orvella::testing::Polar;
using orvella::testing::TestProject;

namespace {

// Stands in for whatever opens a report: every request is kept as one string in `started`, and
// `works` is handed back, so a test can check what would have been launched and can make the
// viewer fail.
class RecordingLauncher : public ReportLauncher {
 public:
  bool OpenFile(const std::string& path) override {
    started.push_back("open " + path);
    return works;
  }
  // Joins the program and its arguments with single spaces. For example, program "libreoffice"
  // with arguments {"--calc"} is recorded as "libreoffice --calc", which is the form the report
  // cases compare against.
  bool StartProgram(const std::string& program, const std::vector<std::string>& args) override {
    std::string line = program;
    for (const auto& a : args) line += " " + a;
    started.push_back(line);
    return works;
  }
  // Requests are kept in call order. `works` is the one answer given by both methods.
  std::vector<std::string> started;
  bool works = true;
};

// A project with P planes and N channels whose runs give a solution.
void RecordRuns(TestProject& t, int planes, int channels) {
  // Builds the machine per channel j: an unbalance of (3 + j) at (20 + 50j)°, so channel 0 is 3 @
  // 20 and channel 1 is 4 @ 70, and one response per plane. The matching plane (j == p) gets 0.05
  // and every other plane 0.012, so each channel is moved most by its own plane.
  LinearMachine machine;
  for (int j = 0; j < channels; ++j) {
    machine.v0.push_back(Polar(3.0 + j, 20.0 + 50.0 * j));
    std::vector<Cplx> row;
    for (int p = 0; p < planes; ++p)
      row.push_back(Polar(j == p ? 0.05 : 0.012, 60.0 * j + 100.0 * p));
    machine.alpha.push_back(row);
  }
  // Plane p's trial weight is 25 at 30p degrees. The keep choices use plane numbers from 1, unlike
  // the 0-based loop indexes above, and all are cleared before the machine is handed the project.
  for (int p = 0; p < planes; ++p) machine.trial.push_back(Polar(25, 30.0 * p));
  for (int p = 1; p <= planes; ++p) t.Keep(p, false);
  machine.RecordTrialRuns(t);
}

// Precondition: the cell must already hold an item, because the result of `item()` is used without
// a check.
QString Cell(QTableWidget* grid, int row, int column) {
  return grid->item(row, column)->text();
}

// Every label of the plot lies inside it and clear of every other label.
void CheckLabelsHaveRoom(const PolarPlot* plot) {
  // A failed QVERIFY here returns only from this helper, but QtTest still marks the calling test
  // as failed.
  const auto labels = plot->labels();
  QVERIFY(!labels.empty());
  // `rect()` starts at (0,0), so the label rectangles are taken to be in the plot's own
  // coordinates.
  const QRect inside = plot->rect();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto& a = labels[i];
    QVERIFY2(inside.contains(a.rect),
             qPrintable(QString("'%1' at %2,%3 %4x%5 leaves the %6 px plot")
                            .arg(a.text)
                            .arg(a.rect.x())
                            .arg(a.rect.y())
                            .arg(a.rect.width())
                            .arg(a.rect.height())
                            .arg(inside.width())));
    // Each pair is compared once, with k after i. With 5 labels that makes 10 overlap checks.
    for (std::size_t k = i + 1; k < labels.size(); ++k)
      QVERIFY2(!a.rect.intersects(labels[k].rect),
               qPrintable(QString("'%1' overlaps '%2'").arg(a.text, labels[k].text)));
  }
}

// WCAG contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
  // Relative luminance: each sRGB channel is linearised, then weighted. A channel of 0.5 becomes
  // about 0.214, white gives 1 and black gives 0.
  const auto lum = [](const QColor& c) {
    const auto ch = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double la = lum(a), lb = lum(b);
  // Taking the larger luminance over the smaller makes the ratio independent of argument order and
  // never below 1. White against black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// The first eight slots drive the trial weights window and the last ten drive the solution window.
class WeightsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void opensFromLayoutDefaultsOnTheStepsPlane();
  void typedWeightsCommitAndMoveOn();
  void fixedLocationsAndTheirBoxes();
  void clearButtons();
  void closingCommitsAndRecordsTheLayout();
  void keepBoxShowsAndStoresThePlanesChoice();
  void everyWeightRowAndLabelHasRoom();
  void polarTextReadsOnThePlotBackground();

  void solutionLoadShowsGridAndControls();
  void squareSolutionHidesChannelRowAndGoodman();
  void channelAndKeepClicksRecompute();
  void goodmanBoxStoresAndRecomputes();
  void reportButtons();
  void closingTheSolution();
  void closingTellsAFailedLayoutSave();
  void solutionHeadingSaysKeepOrRemovePerPlane();
  void solutionShowsUnitsExpectedResultsAndCopiesItsPlot();
  void solutionPlotLabelsHaveRoom();
};

void WeightsWindowTest::opensFromLayoutDefaultsOnTheStepsPlane() {
  TestProject t(2, 2);
  t.m.RunData.CurrentStep = 4;  // a run step: 2.5 rounds to plane 2
  t.SetTrialWeight(2, 0, 12.5f, 45);
  RecordingWeightsHost host;
  frmBWeights w(t.m, host);
  QCOMPARE(w.windowTitle(), QString("Trial Weights - Balance Plane 2"));
  QCOMPARE(w.plane(), 2);
  // Where it opens is the child-window owner's (ChildGeometryTest).
  QCOMPARE(t.m.WindowLayout.WeightsOpen, kTrue);
  // 11 rows are the heading row plus ten weight rows. Grid row 1 holds the plane's weight index 0,
  // so 12.5 @ 45 shows as "12.50" and "045".
  QCOMPARE(w.gridBplane->rowCount(), 11);
  QCOMPARE(Cell(w.gridBplane, 0, 1), QString("Weight"));
  QCOMPARE(Cell(w.gridBplane, 1, 1), QString("12.50"));
  QCOMPARE(Cell(w.gridBplane, 1, 2), QString("045"));
  // The default location mode ticks the first option and leaves the starting-angle box disabled.
  QVERIFY(w.optBalLoc[0]->isChecked());
  QVERIFY(!w.txtBAngle[0]->isEnabled());
  QCOMPARE(w.lblEffWt->text(), QString::fromUtf8("Effective Weight:\n12.50   @   045\u00B0 "));
  // Only the one weight that was set draws an arrow, and the effective weight equals it.
  QCOMPARE(w.cwgBal->arrowCount(), 1);
  QCOMPARE(w.gridBplane->toolTip(), QString("Trial Weights for Balance Plane  2"));
}

// Typing on the grid opens the cell editor seeded with the typed character. Enter commits the
// value to the model, redraws the plot and the effective weight, and moves the current cell.
void WeightsWindowTest::typedWeightsCommitAndMoveOn() {
  TestProject t(1, 1);
  t.m.RunData.CurrentStep = 1;
  RecordingWeightsHost host;
  frmBWeights w(t.m, host);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.gridBplane->setFocus();
  w.gridBplane->setCurrentCell(1, 1);
  QTest::keyClicks(w.gridBplane, "7");  // a typed character opens the editor with it
  QVERIFY(w.txtBplane->isVisible());
  QCOMPARE(w.txtBplane->text(), QString("7"));
  QTest::keyClicks(w.txtBplane, ".5");
  QTest::keyClick(w.txtBplane, Qt::Key_Return);
  QVERIFY(!w.txtBplane->isVisible());
  QCOMPARE(w.gridBplane->currentColumn(), 2);  // Enter moves to the next column
  QCOMPARE(Cell(w.gridBplane, 1, 1), QString("7.500"));
  // The plane is indexed from 1 and the weight from 0: grid row 1 is `Weight[0]` of plane 1.
  QCOMPARE(t.m.RunData.TrialWeights[1].Weight[0], 7.5f);
  QCOMPARE(w.cwgBal->arrowCount(), 1);
  QVERIFY(w.lblEffWt->text().contains("7.500   @   000"));

  // The angle, then Enter from the last column goes to the next row's weight.
  QTest::keyClicks(w.gridBplane, "9");
  // The "9" typed on the grid seeded the editor, and "0" makes 90.
  QTest::keyClicks(w.txtBplane, "0");
  QTest::keyClick(w.txtBplane, Qt::Key_Return);
  QCOMPARE(t.m.RunData.TrialWeights[1].Angle[0], 90.0f);
  QCOMPARE(w.gridBplane->currentRow(), 2);
  QCOMPARE(w.gridBplane->currentColumn(), 1);

  // A weight that is not a number is stored as 0.
  QTest::keyClicks(w.gridBplane, "x");
  QTest::keyClick(w.txtBplane, Qt::Key_Return);
  // Row 2 maps to `Weight[1]`.
  QCOMPARE(t.m.RunData.TrialWeights[1].Weight[1], 0.0f);
}

// The second location option (mode 1) fixes the locations evenly. Ten locations give 11 rows, 360
// / 10 = 36° apart, so row 2 reads "036".
void WeightsWindowTest::fixedLocationsAndTheirBoxes() {
  TestProject t(1, 1);
  t.m.RunData.CurrentStep = 1;
  RecordingWeightsHost host;
  frmBWeights w(t.m, host);
  w.optBalLoc[1]->click();
  QCOMPARE(t.m.ProjectSetup.Planes.LocationMode[1], Integer{1});
  QVERIFY(w.txtBAngle[0]->isEnabled() && w.txtBAngle[1]->isEnabled());
  QCOMPARE(w.gridBplane->rowCount(), 11);
  QCOMPARE(Cell(w.gridBplane, 2, 2), QString("036"));

  // The angle column of fixed locations does not open the editor.
  w.gridBplane->setCurrentCell(2, 2);
  QTest::keyClicks(w.gridBplane, "5");
  QVERIFY(w.txtBplane->isHidden());

  // Box 1 holds the location count and box 0 the starting angle. `messages` is the running total
  // of messages shown so far.
  struct Case {
    int box;
    const char* typed;
    const char* shown;
    int rows;
    int messages;
  } const cases[] = {
      {1, "361", " 10", 11, 1}, {1, "1", " 10", 11, 2},  {1, "16", " 16", 17, 2},
      {0, "23", "000", 17, 3},  {0, "22", "022", 17, 3}, {1, "7.5", " 8", 9, 3},
  };
  // Each case, traced in order: 361 and 1 are refused and 10 is restored, each with a message. 16
  // is taken and gives 17 rows. With 16 locations the start must stay below 360 / 16 = 22.5, so 23
  // is refused (third message) and 22 is kept. 7.5 shows as 8 and gives 9 rows.
  for (const auto& c : cases) {
    w.txtBAngle[c.box]->setText(c.typed);
    // The focus-loss handler is called directly, so each value is checked without moving focus in
    // a shown window.
    w.txtBAngle_LostFocus(c.box);
    QCOMPARE(w.txtBAngle[c.box]->text(), QString(c.shown));
    QCOMPARE(w.gridBplane->rowCount(), c.rows);
    QCOMPARE(static_cast<int>(t.ui.messages.size()), c.messages);
  }
  // The third message, at index 2, comes from the refused starting angle 23.
  QCOMPARE(QString::fromStdString(t.ui.messages[2]),
           QString("Invalid Value Entered.\n0. < Starting Angle < 022"));

  // Back in the first mode the grid returns to 11 rows, even though 8 was the count just stored.
  w.optBalLoc[0]->click();
  QCOMPARE(w.gridBplane->rowCount(), 11);
  QVERIFY(!w.txtBAngle[1]->isEnabled());
}

// Step 1 makes plane 1 current. The first button clears only that plane and the plot's arrows; the
// second clears every plane.
void WeightsWindowTest::clearButtons() {
  TestProject t(2, 2);
  t.m.RunData.CurrentStep = 1;
  t.SetTrialWeight(1, 0, 4, 10);
  t.SetTrialWeight(2, 0, 6, 20);
  RecordingWeightsHost host;
  frmBWeights w(t.m, host);
  w.cmdClearWts->click();
  QCOMPARE(t.m.RunData.TrialWeights[1].Weight[0], 0.0f);
  QCOMPARE(t.m.RunData.TrialWeights[2].Weight[0], 6.0f);
  QCOMPARE(w.cwgBal->arrowCount(), 0);
  w.cmdClearALL->click();
  QCOMPARE(t.m.RunData.TrialWeights[2].Weight[0], 0.0f);
}

void WeightsWindowTest::closingCommitsAndRecordsTheLayout() {
  // Both runs check that closing commits the open edit. `WeightsOpen` is cleared only when saving
  // is not suppressed; when it is suppressed, the stored flag stays `kTrue`.
  for (bool suppress : {false, true}) {
    TestProject t(1, 1);
    t.m.RunData.CurrentStep = 1;
    t.run.SetSuppressSave(suppress);
    RecordingWeightsHost host;
    frmBWeights w(t.m, host);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize size = w.minimumSizeHint() + QSize(20, 30);
    w.resize(size);
    w.gridBplane->setFocus();
    // Row 3 maps to `Weight[2]`. The editor is left open on purpose, so `Form_Unload` has a
    // pending edit to commit.
    w.gridBplane->setCurrentCell(3, 1);
    QTest::keyClicks(w.gridBplane, "2");
    QVERIFY(w.txtBplane->isVisible());
    w.Form_Unload();
    QCOMPARE(t.m.RunData.TrialWeights[1].Weight[2], 2.0f);  // the open edit was committed
    QCOMPARE(t.m.WindowLayout.WeightsOpen, suppress ? kTrue : kFalse);
    QVERIFY(t.files.Exists("/data/Fan.pset"));
    QVERIFY(!host.weightsChecked);
  }
  // A starting angle typed and left in its box is committed too.
  TestProject t(1, 1);
  t.m.RunData.CurrentStep = 1;
  RecordingWeightsHost host;
  frmBWeights w(t.m, host);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.optBalLoc[1]->click();
  w.txtBAngle[0]->setFocus();
  w.txtBAngle[0]->selectAll();
  QTest::keyClicks(w.txtBAngle[0], "22");
  w.Form_Unload();
  QCOMPARE(t.m.ProjectSetup.Planes.LocationOffset[1], 22.0f);
}

void WeightsWindowTest::keepBoxShowsAndStoresThePlanesChoice() {
  TestProject t(2, 2);
  t.Keep(1, true);
  t.Keep(2, true);
  t.m.RunData.CurrentStep = 3;  // plane 2's trial weight
  RecordingWeightsHost host;
  frmBWeights w(t.m, host);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QVERIFY(w.chkKeep->isVisible());
  QVERIFY(w.chkKeep->isChecked());  // the stored default shows

  // The click lands 8 px from the left edge, on the tick box itself, and changes only plane 2's
  // stored choice.
  QTest::mouseClick(w.chkKeep, Qt::LeftButton, {}, QPoint(8, w.chkKeep->height() / 2));
  QCOMPARE(t.m.RunData.TrialWeights[2].KeepTrialWeight, kFalse);
  QCOMPARE(t.m.RunData.TrialWeights[1].KeepTrialWeight, kTrue);

  // Another plane's step shows that plane's choice; the keyboard ticks it.
  t.Keep(1, false);
  t.m.RunData.CurrentStep = 1;
  // After the step changes, the window is set up again, so the box shows plane 1's cleared choice
  // before the keyboard ticks it.
  w.SetupBWeights();
  QVERIFY(!w.chkKeep->isChecked());
  w.chkKeep->setFocus();
  QTest::keyClick(w.chkKeep, Qt::Key_Space);
  QCOMPARE(t.m.RunData.TrialWeights[1].KeepTrialWeight, kTrue);
  QCOMPARE(t.m.RunData.TrialWeights[2].KeepTrialWeight, kFalse);
}

// The four weights are placed near the plot's labels to provoke overlaps. All 11 rows must fit in
// the viewport without scrolling.
void WeightsWindowTest::everyWeightRowAndLabelHasRoom() {
  TestProject t(1, 1);
  t.m.RunData.CurrentStep = 1;
  // Near the tach label at the top, on the "90" and "180" labels, and
  // between labels.
  t.SetTrialWeight(1, 0, 125.5f, 5);
  t.SetTrialWeight(1, 1, 30.25f, 250);
  t.SetTrialWeight(1, 2, 8, 90);
  t.SetTrialWeight(1, 3, 20, 180);
  RecordingWeightsHost host;
  frmBWeights w(t.m, host);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QTableWidget* g = w.gridBplane;
  QCOMPARE(g->rowCount(), 11);
  QVERIFY2(g->rowViewportPosition(10) + g->rowHeight(10) <= g->viewport()->height(),
           qPrintable(QString("row 10 ends at %1 of %2")
                          .arg(g->rowViewportPosition(10) + g->rowHeight(10))
                          .arg(g->viewport()->height())));
  CheckLabelsHaveRoom(w.cwgBal);
}

void WeightsWindowTest::polarTextReadsOnThePlotBackground() {
  // Stored colours are 0x00BBGGRR.
  struct Case {
    // Both colours are stored as 0x00BBGGRR, so 0x000000FF is red.
    Long background, trace;
    bool traceKept;  // the arrow's label keeps the trace colour
  } const cases[] = {
      {0x00FFFFFF, 0x000000FF, true},   // red on white
      {0x00FFFFFF, 0x0000FFFF, false},  // yellow on white
      {0x00202020, 0x00800000, false},  // dark blue on near black
      {0x00202020, 0x0000FFFF, true},   // yellow on near black
  };
  // Worked ratios against the ≥ 3 rule: red on white is about 4.0 (kept); yellow on white about
  // 1.07; dark blue on near black about 1.02; yellow on near black about 15 (kept). Every label
  // must reach 3, so the failing pairs must use a colour other than the trace's.
  for (const auto& c : cases) {
    TestProject t(1, 1);
    RecordRuns(t, 1, 1);
    t.m.DisplayPrefs.BackgroundColor = c.background;
    t.m.DisplayPrefs.TraceColor[1] = c.trace;
    t.m.RunData.CurrentStep = 1;
    const QColor background = StoredColour(c.background), trace = StoredColour(c.trace);
    BalanceSolution s;
    QVERIFY(CalcBalanceSolution(t.m, s));
    RecordingWeightsHost host;
    RecordingLauncher launcher;
    frmBWeights weights(t.m, host);
    frmSolution solution(t.m, s, host, launcher);
    for (const PolarPlot* plot : {weights.cwgBal, solution.cwgBal}) {
      const auto labels = plot->labels();
      // The arrow's label is the last one in the list, which the trace check below relies on.
      QCOMPARE(labels.size(), std::size_t{5});  // tach, 90, 180, 270 and the arrow's
      for (const auto& label : labels) {
        QVERIFY2(Contrast(label.colour, background) >= 3,
                 qPrintable(QString("'%1' in %2 on %3")
                                .arg(label.text, label.colour.name(), background.name())));
      }
      QCOMPARE(labels.back().colour == trace, c.traceKept);
    }
  }
}

// Two planes and three channels: one spare channel, so the channel row and the Goodman box show.
void WeightsWindowTest::solutionLoadShowsGridAndControls() {
  TestProject t(2, 3);
  RecordRuns(t, 2, 3);
  t.m.DisplayPrefs.ReportViewer = 2;
  // Plane 2 uses ten fixed locations, so its correction is split across two of them. This gives
  // two locations in its cell and a third arrow.
  t.m.RunData.GoodmanOption = 7;  // outside 0..1: shown and stored as 0
  t.m.ProjectSetup.Planes.LocationMode[2] = 1;
  t.m.ProjectSetup.Planes.LocationCount[2] = 10;
  BalanceSolution s;
  QVERIFY(CalcBalanceSolution(t.m, s));
  RecordingWeightsHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QCOMPARE(w.windowTitle(), QString("Trial Balance Solution"));
  // 5 rows are the heading, the channel row, the two plane rows and the expected-results row (row
  // n + 2 = 4). 6 columns leave columns 3 to 5 for the three channels.
  QCOMPARE(w.gridSolution->rowCount(), 5);
  QCOMPARE(w.gridSolution->columnCount(), 6);
  QVERIFY(!w.gridSolution->isRowHidden(1));
  QVERIFY(!w.gridSolution->isRowHidden(4));
  QCOMPARE(Cell(w.gridSolution, 3, 2), QString::fromStdString(CorrectionText(t.m, s, 2, "g")));
  QVERIFY(Cell(w.gridSolution, 3, 2).contains("  "));  // the split's two locations
  QVERIFY(!Cell(w.gridSolution, 4, 3).isEmpty());
  // Icons mark the clickable choices: channel row cells and plane keep cells. The correction cell
  // has none.
  QVERIFY(!w.gridSolution->item(1, 3)->icon().isNull());
  QVERIFY(!w.gridSolution->item(2, 1)->icon().isNull());
  QVERIFY(w.gridSolution->item(2, 2)->icon().isNull());
  QVERIFY(w.chkGoodman->isVisible());
  QVERIFY(!w.chkGoodman->isChecked());
  QCOMPARE(t.m.RunData.GoodmanOption, Integer{0});
  // Viewer 2 is named in the report button's tooltip.
  QCOMPARE(w.cmdSolRpt[2]->toolTip(), QString("Start Microsoft Excel "));
  QVERIFY(host.reportEnabled);
  QCOMPARE(t.m.WindowLayout.SolutionOpen, kTrue);
  QCOMPARE(w.cwgBal->arrowCount(), 3);  // plane 1, and plane 2 split in two
  // Loading draws the given solution without asking the host to compute one.
  QCOMPARE(host.solutions, 0);
}

void WeightsWindowTest::squareSolutionHidesChannelRowAndGoodman() {
  // With as many channels as planes there is no channel to drop, so the channel row, its icons and
  // the Goodman box are all hidden.
  for (int n : {1, 2}) {
    TestProject t(n, n);
    RecordRuns(t, n, n);
    BalanceSolution s;
    QVERIFY(CalcBalanceSolution(t.m, s));
    RecordingWeightsHost host;
    RecordingLauncher launcher;
    frmSolution w(t.m, s, host, launcher);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.gridSolution->isRowHidden(1));
    // Hidden on screen too, not only before the tool bar lays it out.
    QVERIFY(!w.chkGoodman->isVisible());
    QVERIFY(w.gridSolution->item(1, 3)->icon().isNull());
    QCOMPARE(w.cwgBal->arrowCount(), n);
    // A click on the hidden channel row does nothing.
    w.gridSolution_Click(1, 3);
    QCOMPARE(host.solutions, 0);
  }
}

void WeightsWindowTest::channelAndKeepClicksRecompute() {
  TestProject t(2, 3);
  RecordRuns(t, 2, 3);
  BalanceSolution s;
  QVERIFY(CalcBalanceSolution(t.m, s));
  RecordingWeightsHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  // With these set, the recording host can recompute into this window; `solutions` counts each
  // recompute.
  host.model = &t.m;
  host.solution = &s;
  host.window = &w;
  const QString expectedBefore = Cell(w.gridSolution, 4, 3);

  // Column 3 is channel 2 (column = channel + 1). Dropping it recomputes, so the expected result
  // changes.
  w.gridSolution_Click(1, 3);
  QCOMPARE(host.solutions, 1);
  QCOMPARE(t.m.ProjectSetup.Channels.ExcludeFromSolution[2], Integer{1});
  QCOMPARE(w.grid().at(1, 3).mark, GridMark::No);
  QVERIFY(Cell(w.gridSolution, 4, 3) != expectedBefore);  // recomputed without channel 2

  // Refused: with channel 2 already out, dropping channel 3 would leave one channel for two
  // planes. Nothing is recomputed or stored.
  w.gridSolution_Click(1, 4);  // would leave one channel for two planes
  QCOMPARE(host.solutions, 1);
  QCOMPARE(t.m.ProjectSetup.Channels.ExcludeFromSolution[3], Integer{0});

  // Row 2, column 1 is plane 1's keep cell. A click stores Keep and recomputes.
  w.gridSolution_Click(2, 1);
  QCOMPARE(host.solutions, 2);
  QCOMPARE(t.m.RunData.TrialWeights[1].KeepTrialWeight, kTrue);
  QCOMPARE(w.grid().at(2, 1).mark, GridMark::Yes);

  // In a trim solution the keep column does nothing, the marks stay.
  t.run.SetTrimMode(true);
  // In trim mode the keep column is ignored, with no recompute and no change.
  w.gridSolution_Click(2, 1);
  QCOMPARE(host.solutions, 2);
  QCOMPARE(t.m.RunData.TrialWeights[1].KeepTrialWeight, kTrue);
}

void WeightsWindowTest::goodmanBoxStoresAndRecomputes() {
  TestProject t(2, 3);
  RecordRuns(t, 2, 3);
  BalanceSolution s;
  QVERIFY(CalcBalanceSolution(t.m, s));
  RecordingWeightsHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // Each toggle stores 1 or 0 and recomputes once.
  QTest::mouseClick(w.chkGoodman, Qt::LeftButton);
  QCOMPARE(t.m.RunData.GoodmanOption, Integer{1});
  QCOMPARE(host.solutions, 1);
  QTest::mouseClick(w.chkGoodman, Qt::LeftButton);
  QCOMPARE(t.m.RunData.GoodmanOption, Integer{0});
  QCOMPARE(host.solutions, 2);
}

// Viewer 0 opens the written text report, viewer 1 and 2 start a program, a failed start gives one
// message naming LibreOffice Calc, and an unwritten report launches nothing.
void WeightsWindowTest::reportButtons() {
  struct Case {
    Long viewer;
    bool written, starts;
    std::vector<std::string> started;
    std::size_t messages;
  } const cases[] = {
      {0, true, true, {"open /data/Fan.txt"}, 0},
      {1, true, true, {"libreoffice --writer"}, 0},
      {2, true, false, {"libreoffice --calc"}, 1},  // not installed: told so
      {0, false, true, {}, 0},                      // no report, no viewer
  };
  for (const auto& c : cases) {
    TestProject t(1, 1);
    RecordRuns(t, 1, 1);
    t.m.DisplayPrefs.ReportViewer = c.viewer;
    BalanceSolution s;
    QVERIFY(CalcBalanceSolution(t.m, s));
    RecordingWeightsHost host;
    host.reportWritten = c.written;
    RecordingLauncher launcher;
    launcher.works = c.starts;
    frmSolution w(t.m, s, host, launcher);
    // The third button writes the report through the host and then opens the viewer.
    w.cmdSolRpt[2]->click();
    QCOMPARE(host.reports, 1);
    QCOMPARE(launcher.started, c.started);
    QCOMPARE(t.ui.messages.size(), c.messages);
    if (c.messages != 0)
      QVERIFY(QString::fromStdString(t.ui.messages[0]).contains("LibreOffice Calc"));
    // Together the other two buttons write one more report and put an image on the clipboard, but
    // launch nothing new.
    w.cmdSolRpt[0]->click();
    w.cmdSolRpt[1]->click();
    QCOMPARE(host.reports, 2);
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(launcher.started, c.started);
  }
}

void WeightsWindowTest::closingTheSolution() {
  TestProject t(1, 1);
  RecordRuns(t, 1, 1);
  BalanceSolution s;
  QVERIFY(CalcBalanceSolution(t.m, s));
  RecordingWeightsHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.resize(500, 400);
  // Closing switches report writing off in the host and clears `SolutionOpen`.
  w.Form_Unload();
  QVERIFY(!host.reportEnabled);
  QCOMPARE(t.m.WindowLayout.SolutionOpen, kFalse);
  QVERIFY(t.files.Exists("/data/Fan.pset"));
}

// A layout file that cannot be written: either window closes all the same
// and the status line names the file and the cause.
void WeightsWindowTest::closingTellsAFailedLayoutSave() {
  for (const bool solution : {false, true}) {
    TestProject t(1, 1);
    RecordRuns(t, 1, 1);
    BalanceSolution s;
    QVERIFY(CalcBalanceSolution(t.m, s));
    RecordingWeightsHost host;
    RecordingLauncher launcher;
    // Held as a plain `QWidget`, so both windows go through the ordinary close path that saves the
    // layout.
    std::unique_ptr<QWidget> w;
    if (solution)
      w = std::make_unique<frmSolution>(t.m, s, host, launcher);
    else
      w = std::make_unique<frmBWeights>(t.m, host);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Writes fail only after the window has opened, so just the save on close meets the error.
    t.files.failWrites = true;
    // `close()` returning true shows the failed save does not block closing. The cause goes to the
    // status line, and no message box is shown.
    QVERIFY(w->close());
    QCOMPARE(t.ui.status, std::string("Unable to save the window layout in /data/Fan.pset: "
                                      "No space left on device."));
    QVERIFY(t.ui.messages.empty());
  }
}

void WeightsWindowTest::solutionHeadingSaysKeepOrRemovePerPlane() {
  TestProject t(2, 2);
  RecordRuns(t, 2, 2);
  // Only plane 1 is kept; plane 2 keeps the cleared choice from `RecordRuns`.
  t.Keep(1, true);
  BalanceSolution s;
  QVERIFY(CalcBalanceSolution(t.m, s));
  RecordingWeightsHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  host.model = &t.m;
  host.solution = &s;
  host.window = &w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // The last trial weight is still on after its run, kept or not: the
  // heading says so and what to take off before the corrections go on.
  QVERIFY(w.lblKeep->isVisible());
  QCOMPARE(w.lblKeep->text(),
           QString("Trial weights:   Plane 1 KEEP (left on)   Plane 2 REMOVE (still on: take it "
                   "off)\nOn the machine now: trial weights 1 and 2. Take trial weight 2 off "
                   "before fitting the corrections. Trial weight 1 stays on (Keep): the "
                   "corrections go on beside it."));

  // A click in the keep column changes the heading with the mark.
  const QRect cell = w.gridSolution->visualItemRect(w.gridSolution->item(3, 1));
  QTest::mouseClick(w.gridSolution->viewport(), Qt::LeftButton, {}, cell.center());
  QCOMPARE(t.m.RunData.TrialWeights[2].KeepTrialWeight, kTrue);
  QCOMPARE(w.lblKeep->text(),
           QString("Trial weights:   Plane 1 KEEP (left on)   Plane 2 KEEP (left on)\nOn the "
                   "machine now: trial weights 1 and 2. Trial weights 1 and 2 stay on (Keep): "
                   "the corrections go on beside them."));

  t.run.SetTrimMode(true);
  // Trim mode is applied by redrawing directly, which swaps the heading to its trim wording.
  w.UpdateGridSolution();
  QVERIFY(w.lblKeep->text().startsWith("Trial weights during the trial runs:"));
  QVERIFY(w.lblKeep->text().endsWith(
      "\nOn the machine now: the corrections and trial weights 1 and 2 (Keep)."));
}

void WeightsWindowTest::solutionShowsUnitsExpectedResultsAndCopiesItsPlot() {
  for (int n : {1, 2}) {
    TestProject t(n, n);
    RecordRuns(t, n, n);
    BalanceSolution s;
    QVERIFY(CalcBalanceSolution(t.m, s));
    RecordingWeightsHost host;
    RecordingLauncher launcher;
    frmSolution w(t.m, s, host, launcher);
    host.model = &t.m;
    host.solution = &s;
    host.window = &w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Corrections in the weight unit, coefficients in weight per unit of
    // vibration, expected results in the sensor's unit, for every sensor
    // (with no more sensors than planes they are what is left: none).
    QTableWidget* g = w.gridSolution;
    // Plane j's correction sits in row 1 + j, column 2. Coefficients are in row 2 from column 3,
    // and the expected results are in row n + 2.
    const int expectedRow = n + 2;
    QVERIFY(!g->isRowHidden(expectedRow));
    for (int j = 1; j <= n; ++j) {
      QVERIFY2(Cell(g, 1 + j, 2).contains(" g @ "), qPrintable(Cell(g, 1 + j, 2)));
      QVERIFY2(Cell(g, 2, 2 + j).contains(" g/g's @ "), qPrintable(Cell(g, 2, 2 + j)));
      QVERIFY2(Cell(g, expectedRow, 2 + j).contains(" g's @ "),
               qPrintable(Cell(g, expectedRow, 2 + j)));
    }
    // Another weight unit shows at once.
    w.pnlOptions->cboWeightUnit->setCurrentIndex(1);
    QVERIFY2(Cell(g, 2, 2).contains(" oz @ "), qPrintable(Cell(g, 2, 2)));
    QVERIFY2(Cell(g, 2, 3).contains(" oz/g's @ "), qPrintable(Cell(g, 2, 3)));

    // Plot puts the window's own polar plot on the clipboard and says so.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(w.cmdSolRpt[1], Qt::LeftButton);
    const QImage copied = QGuiApplication::clipboard()->image();
    // The copied image must be the size of the window's own plot, not of the whole window.
    QCOMPARE(copied.size(), w.cwgBal->grab().size());
    QVERIFY(w.lblStatus->isVisible());
    QCOMPARE(w.lblStatus->text(),
             QString("The polar plot of the corrections is on the clipboard."));
  }
}

void WeightsWindowTest::solutionPlotLabelsHaveRoom() {
  // Two planes whose corrections carry long labels, one near the tach
  // label at the top; the window opens at the recording host's default.
  TestProject t(2, 2);
  RecordRuns(t, 2, 2);
  BalanceSolution s;
  QVERIFY(CalcBalanceSolution(t.m, s));
  // The computed corrections are overwritten so the labels are long and close. Plane 1 at 5° is
  // near the tach label at the top.
  s.Corrections[1] = {40.1f, 5};
  s.Corrections[2] = {1234.56f, 165};
  // Plane 2 split onto two holes beside plane 1's correction: three labels
  // close together.
  t.m.ProjectSetup.Planes.LocationMode[2] = 1;
  t.m.ProjectSetup.Planes.LocationCount[2] = 12;
  // Plane 2's split pieces sit at 0° and 30°, beside plane 1's 5°.
  s.SplitDone[2] = true;
  s.SplitLow[2] = {38.96f, 0};
  s.SplitHigh[2] = {9.904f, 30};
  RecordingWeightsHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  const QStringList texts = w.cwgBal->labelTexts();
  QVERIFY(texts.contains(" (1): 40.10 "));
  CheckLabelsHaveRoom(w.cwgBal);
  // The grid's plane rows are not cut either.
  QTableWidget* g = w.gridSolution;
  // Row 3 is plane 2's row and must end inside the viewport.
  QVERIFY(g->rowViewportPosition(3) + g->rowHeight(3) <= g->viewport()->height());
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// `Q_OBJECT` class is declared in this .cpp.
QTEST_MAIN(WeightsWindowTest)
#include "WindowTests.moc"

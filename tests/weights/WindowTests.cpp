// The trial weights and solution windows driven through their controls, on
// an in-memory project, with the main window and the report viewer
// replaced by recorders.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "BalanceFixture.h"
#include "PolarPlot.h"
#include "frmBWeights.h"
#include "frmSolution.h"

using namespace orvella;
using orvella::testing::Cplx;
using orvella::testing::LinearMachine;
using orvella::testing::Polar;
using orvella::testing::TestProject;

namespace {

class RecordingHost : public WeightsWindowHost {
 public:
  WindowRect VibDataFrameRect() const override { return {3000, 4000, 1500, 3000}; }
  WindowRect SpectrumGraphRect() const override { return {6000, 9000, 750, 4500}; }
  void SetWeightsMenuChecked(bool checked) override { weightsChecked = checked; }
  void SetBalanceReportEnabled(bool enabled) override { reportEnabled = enabled; }
  void CalcBalanceSolution() override {
    ++solutions;
    if (model != nullptr && orvella::CalcBalanceSolution(*model, *solution) && window != nullptr)
      window->UpdateGridSolution();
  }
  bool ShowBalanceReport() override {
    ++reports;
    return reportWritten;
  }
  void CopyPlotWindow() override { ++plotCopies; }

  bool weightsChecked = true;
  bool reportEnabled = false;
  int solutions = 0, reports = 0, plotCopies = 0;
  bool reportWritten = true;
  Model* model = nullptr;
  BalanceSolution* solution = nullptr;
  frmSolution* window = nullptr;
};

class RecordingLauncher : public ReportLauncher {
 public:
  bool OpenFile(const std::string& path) override {
    started.push_back("open " + path);
    return works;
  }
  bool StartProgram(const std::string& program, const std::vector<std::string>& args) override {
    std::string line = program;
    for (const auto& a : args) line += " " + a;
    started.push_back(line);
    return works;
  }
  std::vector<std::string> started;
  bool works = true;
};

// A project with P planes and N channels whose runs give a solution.
void RecordRuns(TestProject& t, int planes, int channels) {
  LinearMachine machine;
  for (int j = 0; j < channels; ++j) {
    machine.v0.push_back(Polar(3.0 + j, 20.0 + 50.0 * j));
    std::vector<Cplx> row;
    for (int p = 0; p < planes; ++p)
      row.push_back(Polar(j == p ? 0.05 : 0.012, 60.0 * j + 100.0 * p));
    machine.alpha.push_back(row);
  }
  for (int p = 0; p < planes; ++p) machine.trial.push_back(Polar(25, 30.0 * p));
  for (int p = 1; p <= planes; ++p) t.Keep(p, false);
  machine.RecordTrialRuns(t);
}

QString Cell(QTableWidget* grid, int row, int column) {
  return grid->item(row, column)->text();
}

}  // namespace

class WeightsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void opensFromLayoutDefaultsOnTheStepsPlane();
  void typedWeightsCommitAndMoveOn();
  void fixedLocationsAndTheirBoxes();
  void clearButtons();
  void closingCommitsAndRecordsTheLayout();

  void solutionLoadShowsGridAndControls();
  void squareSolutionHidesChannelRowsAndGoodman();
  void channelAndKeepClicksRecompute();
  void goodmanBoxStoresAndRecomputes();
  void reportButtons();
  void closingTheSolution();
};

void WeightsWindowTest::opensFromLayoutDefaultsOnTheStepsPlane() {
  TestProject t(2, 2);
  t.m.RunData.CurrentStep = 4;  // a run step: 2.5 rounds to plane 2
  t.SetTrialWeight(2, 0, 12.5f, 45);
  RecordingHost host;
  frmBWeights w(t.m, host);
  QCOMPARE(w.windowTitle(), QString("Trial Weights - Balance Plane 2"));
  QCOMPARE(w.plane(), 2);
  QCOMPARE(w.width(), 5000 / 15);
  QCOMPARE(w.height(), 6100 / 15);
  QCOMPARE(w.x(), 3000 / 15);
  QCOMPARE(w.y(), 1500 / 15);
  QCOMPARE(t.m.WindowLayout.WeightsOpen, kTrue);
  QCOMPARE(w.gridBplane->rowCount(), 11);
  QCOMPARE(Cell(w.gridBplane, 0, 1), QString("Weight"));
  QCOMPARE(Cell(w.gridBplane, 1, 1), QString("12.50"));
  QCOMPARE(Cell(w.gridBplane, 1, 2), QString("045"));
  QVERIFY(w.optBalLoc[0]->isChecked());
  QVERIFY(!w.txtBAngle[0]->isEnabled());
  QCOMPARE(w.lblEffWt->text(), QString::fromUtf8("Effective Weight:\n12.50   @   045\u00B0 "));
  QCOMPARE(w.cwgBal->arrowCount(), 1);
  QCOMPARE(w.gridBplane->toolTip(), QString("Trial Weights for Balance Plane  2"));
}

void WeightsWindowTest::typedWeightsCommitAndMoveOn() {
  TestProject t(1, 1);
  t.m.RunData.CurrentStep = 1;
  RecordingHost host;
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
  QCOMPARE(t.m.RunData.TrialWeights[1].Weight[0], 7.5f);
  QCOMPARE(w.cwgBal->arrowCount(), 1);
  QVERIFY(w.lblEffWt->text().contains("7.500   @   000"));

  // The angle, then Enter from the last column goes to the next row's weight.
  QTest::keyClicks(w.gridBplane, "9");
  QTest::keyClicks(w.txtBplane, "0");
  QTest::keyClick(w.txtBplane, Qt::Key_Return);
  QCOMPARE(t.m.RunData.TrialWeights[1].Angle[0], 90.0f);
  QCOMPARE(w.gridBplane->currentRow(), 2);
  QCOMPARE(w.gridBplane->currentColumn(), 1);

  // A weight that is not a number is stored as 0.
  QTest::keyClicks(w.gridBplane, "x");
  QTest::keyClick(w.txtBplane, Qt::Key_Return);
  QCOMPARE(t.m.RunData.TrialWeights[1].Weight[1], 0.0f);
}

void WeightsWindowTest::fixedLocationsAndTheirBoxes() {
  TestProject t(1, 1);
  t.m.RunData.CurrentStep = 1;
  RecordingHost host;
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
  for (const auto& c : cases) {
    w.txtBAngle[c.box]->setText(c.typed);
    w.txtBAngle_LostFocus(c.box);
    QCOMPARE(w.txtBAngle[c.box]->text(), QString(c.shown));
    QCOMPARE(w.gridBplane->rowCount(), c.rows);
    QCOMPARE(static_cast<int>(t.ui.messages.size()), c.messages);
  }
  QCOMPARE(QString::fromStdString(t.ui.messages[2]),
           QString("Invalid Value Entered.\n0. < Starting Angle < 022"));

  w.optBalLoc[0]->click();
  QCOMPARE(w.gridBplane->rowCount(), 11);
  QVERIFY(!w.txtBAngle[1]->isEnabled());
}

void WeightsWindowTest::clearButtons() {
  TestProject t(2, 2);
  t.m.RunData.CurrentStep = 1;
  t.SetTrialWeight(1, 0, 4, 10);
  t.SetTrialWeight(2, 0, 6, 20);
  RecordingHost host;
  frmBWeights w(t.m, host);
  w.cmdClearWts->click();
  QCOMPARE(t.m.RunData.TrialWeights[1].Weight[0], 0.0f);
  QCOMPARE(t.m.RunData.TrialWeights[2].Weight[0], 6.0f);
  QCOMPARE(w.cwgBal->arrowCount(), 0);
  w.cmdClearALL->click();
  QCOMPARE(t.m.RunData.TrialWeights[2].Weight[0], 0.0f);
}

void WeightsWindowTest::closingCommitsAndRecordsTheLayout() {
  for (bool suppress : {false, true}) {
    TestProject t(1, 1);
    t.m.RunData.CurrentStep = 1;
    t.m.SuppressSave = suppress ? kTrue : kFalse;
    RecordingHost host;
    frmBWeights w(t.m, host);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(360, 420);
    w.gridBplane->setFocus();
    w.gridBplane->setCurrentCell(3, 1);
    QTest::keyClicks(w.gridBplane, "2");
    QVERIFY(w.txtBplane->isVisible());
    w.Form_Unload();
    QCOMPARE(t.m.RunData.TrialWeights[1].Weight[2], 2.0f);  // the open edit was committed
    QCOMPARE(t.m.WindowLayout.WeightsOpen, suppress ? kTrue : kFalse);
    QCOMPARE(t.m.WindowLayout.WeightsRect.Width, 360 * 15);
    QCOMPARE(t.m.WindowLayout.WeightsRect.Height, 420 * 15);
    QVERIFY(t.files.Exists("/data/Fan.pset"));
    QVERIFY(!host.weightsChecked);
  }
}

void WeightsWindowTest::solutionLoadShowsGridAndControls() {
  TestProject t(2, 3);
  RecordRuns(t, 2, 3);
  t.m.DisplayPrefs.ReportViewer = 2;
  t.m.RunData.GoodmanOption = 7;  // outside 0..1: shown and stored as 0
  t.m.ProjectSetup.Planes.LocationMode[2] = 1;
  t.m.ProjectSetup.Planes.LocationCount[2] = 10;
  BalanceSolution s;
  QVERIFY(CalcBalanceSolution(t.m, s));
  RecordingHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  QCOMPARE(w.windowTitle(), QString("Trial Balance Solution"));
  QCOMPARE(w.gridSolution->rowCount(), 5);
  QCOMPARE(w.gridSolution->columnCount(), 6);
  QVERIFY(!w.gridSolution->isRowHidden(1));
  QVERIFY(!w.gridSolution->isRowHidden(4));
  QCOMPARE(Cell(w.gridSolution, 3, 2), QString::fromStdString(CorrectionText(t.m, s, 2)));
  QVERIFY(Cell(w.gridSolution, 3, 2).contains("  "));  // the split's two locations
  QVERIFY(!Cell(w.gridSolution, 4, 3).isEmpty());
  QVERIFY(!w.gridSolution->item(1, 3)->icon().isNull());
  QVERIFY(!w.gridSolution->item(2, 1)->icon().isNull());
  QVERIFY(w.gridSolution->item(2, 2)->icon().isNull());
  QVERIFY(!w.chkGoodman->isHidden());
  QVERIFY(!w.chkGoodman->isChecked());
  QCOMPARE(t.m.RunData.GoodmanOption, Integer{0});
  QCOMPARE(w.cmdSolRpt[2]->toolTip(), QString("Start Microsoft Excel "));
  QVERIFY(host.reportEnabled);
  QCOMPARE(t.m.WindowLayout.SolutionOpen, kTrue);
  QCOMPARE(w.width(), 9000 / 15);
  QCOMPARE(w.y(), 750 / 15);
  QCOMPARE(w.cwgBal->arrowCount(), 3);  // plane 1, and plane 2 split in two
  QCOMPARE(host.solutions, 0);
}

void WeightsWindowTest::squareSolutionHidesChannelRowsAndGoodman() {
  for (int n : {1, 2}) {
    TestProject t(n, n);
    RecordRuns(t, n, n);
    BalanceSolution s;
    QVERIFY(CalcBalanceSolution(t.m, s));
    RecordingHost host;
    RecordingLauncher launcher;
    frmSolution w(t.m, s, host, launcher);
    QVERIFY(w.gridSolution->isRowHidden(1));
    QVERIFY(w.gridSolution->isRowHidden(n + 2));
    QVERIFY(w.chkGoodman->isHidden());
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
  RecordingHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  host.model = &t.m;
  host.solution = &s;
  host.window = &w;
  const QString expectedBefore = Cell(w.gridSolution, 4, 3);

  w.gridSolution_Click(1, 3);
  QCOMPARE(host.solutions, 1);
  QCOMPARE(t.m.ProjectSetup.Channels.ExcludeFromSolution[2], Integer{1});
  QCOMPARE(w.grid().at(1, 3).mark, GridMark::No);
  QVERIFY(Cell(w.gridSolution, 4, 3) != expectedBefore);  // recomputed without channel 2

  w.gridSolution_Click(1, 4);  // would leave one channel for two planes
  QCOMPARE(host.solutions, 1);
  QCOMPARE(t.m.ProjectSetup.Channels.ExcludeFromSolution[3], Integer{0});

  w.gridSolution_Click(2, 1);
  QCOMPARE(host.solutions, 2);
  QCOMPARE(t.m.RunData.TrialWeights[1].KeepTrialWeight, kTrue);
  QCOMPARE(w.grid().at(2, 1).mark, GridMark::Yes);

  // In a trim solution the keep column does nothing, the marks stay.
  t.m.TrimMode = kTrue;
  w.gridSolution_Click(2, 1);
  QCOMPARE(host.solutions, 2);
  QCOMPARE(t.m.RunData.TrialWeights[1].KeepTrialWeight, kTrue);
}

void WeightsWindowTest::goodmanBoxStoresAndRecomputes() {
  TestProject t(2, 3);
  RecordRuns(t, 2, 3);
  BalanceSolution s;
  QVERIFY(CalcBalanceSolution(t.m, s));
  RecordingHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QTest::mouseClick(w.chkGoodman, Qt::LeftButton);
  QCOMPARE(t.m.RunData.GoodmanOption, Integer{1});
  QCOMPARE(host.solutions, 1);
  QTest::mouseClick(w.chkGoodman, Qt::LeftButton);
  QCOMPARE(t.m.RunData.GoodmanOption, Integer{0});
  QCOMPARE(host.solutions, 2);
}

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
    RecordingHost host;
    host.reportWritten = c.written;
    RecordingLauncher launcher;
    launcher.works = c.starts;
    frmSolution w(t.m, s, host, launcher);
    w.cmdSolRpt[2]->click();
    QCOMPARE(host.reports, 1);
    QCOMPARE(launcher.started, c.started);
    QCOMPARE(t.ui.messages.size(), c.messages);
    if (c.messages != 0)
      QVERIFY(QString::fromStdString(t.ui.messages[0]).contains("LibreOffice Calc"));
    w.cmdSolRpt[0]->click();
    w.cmdSolRpt[1]->click();
    QCOMPARE(host.reports, 2);
    QCOMPARE(host.plotCopies, 1);
    QCOMPARE(launcher.started, c.started);
  }
}

void WeightsWindowTest::closingTheSolution() {
  TestProject t(1, 1);
  RecordRuns(t, 1, 1);
  BalanceSolution s;
  QVERIFY(CalcBalanceSolution(t.m, s));
  RecordingHost host;
  RecordingLauncher launcher;
  frmSolution w(t.m, s, host, launcher);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.resize(500, 400);
  w.Form_Unload();
  QVERIFY(!host.reportEnabled);
  QCOMPARE(t.m.WindowLayout.SolutionOpen, kFalse);
  QCOMPARE(t.m.WindowLayout.SolutionRect.Width, 500 * 15);
  QVERIFY(t.files.Exists("/data/Fan.pset"));
}

QTEST_MAIN(WeightsWindowTest)
#include "WindowTests.moc"

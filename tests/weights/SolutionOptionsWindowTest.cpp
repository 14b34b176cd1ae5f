// The solution window's balancing options driven as an operator does:
// typing limits, ticking the worst-sensor box, entering the ISO inputs in a
// trim solution, saving coefficients, and opening the window again.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "balance/BalanceExtras.h"
#include "balance/StoredCoefficients.h"
#include "tests/support/BalanceFixture.h"
#include "tests/support/RecordingReportLauncher.h"
#include "tests/support/RecordingWeightsHost.h"
#include "weights/ui/ReportLauncher.h"
#include "weights/ui/SolutionOptionsPanel.h"
#include "weights/ui/frmSolution.h"

using namespace orvella;
using orvella::testing::Cplx;
using orvella::testing::LinearMachine;
using orvella::testing::Polar;
using orvella::testing::TestProject;

namespace {

void RecordRuns(TestProject& t) {
  LinearMachine machine;
  machine.v0 = {Polar(2, 30), Polar(3, 100), Polar(1.5, 300)};
  machine.alpha = {{Polar(0.03, 10), Polar(0.01, 80)},
                   {Polar(0.012, 200), Polar(0.04, 150)},
                   {Polar(0.02, 90), Polar(0.02, 270)}};
  machine.trial = {Polar(30, 0), Polar(40, 45)};
  t.Keep(1, false);
  t.Keep(2, false);
  machine.RecordTrialRuns(t);
}

void Type(QWidget* box, const QString& text) {
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Tab);
}

// Moves a list's choice down `steps` entries with the arrow key on the box
// itself, as an operator does, and tabs away.
void Pick(QWidget* box, int steps) {
  box->setFocus();
  for (int i = 0; i < steps; ++i) QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Tab);
}

// One open solution window on the project.
struct Open {
  Open(TestProject& t, BalanceSolution& s) {
    host.model = &t.m;
    host.solution = &s;
    // Recomputes as the main window does: with the options of the companion.
    host.solve = [](Project& m, BalanceSolution& solution) {
      SolverOutcome outcome;
      return CalcSolutionWithExtras(m, solution, LoadBalanceExtras(m), outcome);
    };
    SolverOutcome outcome;
    QVERIFY(CalcSolutionWithExtras(t.m, s, LoadBalanceExtras(t.m), outcome));
    window = std::make_unique<frmSolution>(t.m, s, host, launcher);
    host.window = window.get();
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  test::RecordingWeightsHost host;
  test::RecordingReportLauncher launcher;
  std::unique_ptr<frmSolution> window;
  SolutionOptionsPanel& panel() { return *window->pnlOptions; }
};

}  // namespace

class SolutionOptionsTest : public QObject {
  Q_OBJECT
 private slots:
  void limitsAndWorstSensorAreStoredAndShown();
  void isoVerdictInTheTrimSolution();
  void saveCoefficientsWritesTheTrialCoefficients();
  void goodmanIsSetAsideWhileWorstSensorIsOn();
  void limitsAreInTheProjectsWeightUnit();
};

void SolutionOptionsTest::limitsAndWorstSensorAreStoredAndShown() {
  TestProject t(2, 3);
  RecordRuns(t);
  BalanceSolution s;
  const double free1 = [&] {
    BalanceSolution ls;
    CalcBalanceSolution(t.m, ls);
    return ls.Corrections[1].mag;
  }();
  {
    Open w(t, s);
    QVERIFY(w.panel().lblLimit[0]->text().isEmpty());
    Type(w.panel().spnMaxWeight[0], "5");
    QCOMPARE(w.host.solutions, 1);
    QVERIFY(free1 > 5);
    QVERIFY(s.Corrections[1].mag <= 5.0001f);
    QCOMPARE(w.panel().lblLimit[0]->text(), QString("LIMIT"));
    QVERIFY(w.panel().lblLimit[1]->text().isEmpty());
    // The grid shows the limited correction.
    QVERIFY(w.window->gridSolution->item(2, 2)->text().startsWith("5.00"));
    QTest::mouseClick(w.panel().chkMinMax, Qt::LeftButton);
    QCOMPARE(w.host.solutions, 2);
    w.window->close();
  }
  const std::string stored = t.files.Text("/data/Fan.balx");
  QVERIFY(stored.find("\"method\": \"minmax\"") != std::string::npos);
  QVERIFY(stored.find("\"max_weight\": [\n      5.0,\n      0.0\n    ]") != std::string::npos);
  // Opened again, the window shows what was chosen and the solution keeps it.
  Open again(t, s);
  QVERIFY(again.panel().chkMinMax->isChecked());
  QCOMPARE(again.panel().spnMaxWeight[0]->value(), 5.0);
  QCOMPARE(again.panel().spnMaxWeight[1]->text(), QString("none"));
  QVERIFY(s.Corrections[1].mag <= 5.0001f);
  // Clearing the limit frees the correction again.
  Type(again.panel().spnMaxWeight[0], "0");
  QVERIFY(again.panel().lblLimit[0]->text().isEmpty());
}

void SolutionOptionsTest::isoVerdictInTheTrimSolution() {
  TestProject t(2, 3);
  RecordRuns(t);
  for (int ch = 2; ch <= 4; ++ch) t.SetReading(3, ch, Polar(0.05 * ch, 40.0 * ch));
  t.run.SetTrimMode(true);
  BalanceSolution s;
  Open w(t, s);
  QCOMPARE(w.panel().lblIso[0]->text(), QString(""));
  QVERIFY(!w.panel().cmdSaveCoefficients->isEnabled());  // only a trial solution has them
  Type(w.panel().spnGrade, "6.3");
  Type(w.panel().spnRotorMass, "300");
  Type(w.panel().spnRadius[0], "200");
  QCOMPARE(w.panel().lblIso[0]->text(), QString(""));  // plane 2 has no radius yet
  Type(w.panel().spnRadius[1], "150");
  // U_per at the trim run's 1800 RPM: 10026 g-mm, half per plane.
  const std::string expected1 =
      FormatMagnitude(s.Corrections[1].mag * 200.0) + " of 5013. g-mm: PASS";
  QCOMPARE(w.panel().lblIso[0]->text().toStdString(), expected1);
  // In ounces the figures read in oz-mm: 5013 g-mm is 176.8 oz-mm, and the
  // grid's correction, now read as ounces, is 28.35 times heavier: it fails.
  Pick(w.panel().cboWeightUnit, 1);  // oz
  const std::string inOunces =
      FormatMagnitude(s.Corrections[1].mag * 200.0) + " of 176.8 oz-mm: FAIL";
  QCOMPARE(w.panel().lblIso[0]->text(), QString::fromStdString(inOunces));
  Type(w.panel().spnGrade, "0.4");  // a fine grade: plane 2 fails
  QVERIFY(w.panel().lblIso[1]->text().endsWith("FAIL"));
}

void SolutionOptionsTest::saveCoefficientsWritesTheTrialCoefficients() {
  TestProject t(2, 3);
  RecordRuns(t);
  BalanceSolution s;
  Open w(t, s);
  std::string suggested;
  w.panel().chooseCoefficientsFile = [&](const std::string& name) {
    suggested = name;
    return std::string("/data/fan-coefficients.json");
  };
  QTest::mouseClick(w.panel().cmdSaveCoefficients, Qt::LeftButton);
  QCOMPARE(suggested, std::string("/data/Fan.coef.json"));
  const StoredCoefficients k = ParseCoefficientsText(t.files.Text("/data/fan-coefficients.json"));
  QCOMPARE(k.planes, 2);
  QCOMPARE(k.date, std::string("05-Mar-2024 14:03:09"));
  QVERIFY(std::abs(k.coefficients[1][1] - Polar(0.04, 150)) < 1e-5);
  // A failed write is told.
  t.files.failWrites = true;
  QTest::mouseClick(w.panel().cmdSaveCoefficients, Qt::LeftButton);
  QCOMPARE(t.ui.messages.back(),
           std::string("Unable to save the coefficients in /data/fan-coefficients.json: No space "
                       "left on device."));
}

void SolutionOptionsTest::goodmanIsSetAsideWhileWorstSensorIsOn() {
  TestProject t(2, 3);
  RecordRuns(t);
  t.m.RunData.GoodmanOption = 1;
  BalanceSolution s;
  Open w(t, s);
  QCheckBox* goodman = w.window->chkGoodman;
  QVERIFY(goodman->isVisibleTo(w.window.get()));
  QVERIFY(goodman->isEnabled() && goodman->isChecked());
  QTest::mouseClick(w.panel().chkMinMax, Qt::LeftButton);
  // The Goodman box shows that it is not used, and why; the project keeps
  // the operator's choice for when the worst-sensor box is cleared.
  QVERIFY(!goodman->isEnabled());
  QVERIFY(!goodman->isChecked());
  QCOMPARE(goodman->toolTip(),
           QString("Goodman weighting not used: the worst sensor is minimised instead"));
  QCOMPARE(t.m.RunData.GoodmanOption, 1);
  QTest::mouseClick(goodman, Qt::LeftButton);  // a disabled box takes no click
  QCOMPARE(t.m.RunData.GoodmanOption, 1);
  w.window->close();
  {
    Open again(t, s);  // opened again with min-max still on
    QVERIFY(!again.window->chkGoodman->isEnabled());
    QTest::mouseClick(again.panel().chkMinMax, Qt::LeftButton);
    QVERIFY(again.window->chkGoodman->isEnabled());
    QVERIFY(again.window->chkGoodman->isChecked());
  }
}

void SolutionOptionsTest::limitsAreInTheProjectsWeightUnit() {
  TestProject t(2, 3);
  RecordRuns(t);
  BalanceSolution s;
  {
    Open w(t, s);
    QCOMPARE(w.panel().cboWeightUnit->currentText(), QString("g"));
    QCOMPARE(w.panel().spnMaxWeight[0]->suffix(), QString(" g"));
    Pick(w.panel().cboWeightUnit, 1);  // oz
    Type(w.panel().spnMaxWeight[0], "2.5");
    QCOMPARE(w.panel().spnMaxWeight[0]->text(), QString("2.50 oz"));
    QCOMPARE(w.panel().spnMaxWeight[1]->text(), QString("none"));
    // The limit holds the correction in the unit it is typed in.
    QVERIFY(s.Corrections[1].mag <= 2.5001f);
    QCOMPARE(w.panel().lblLimit[0]->text(), QString("LIMIT"));
    w.window->close();
  }
  const auto stored = nlohmann::json::parse(t.files.Text("/data/Fan.balx"));
  QCOMPARE(stored["iso"]["grams_per_weight_unit"].get<double>(), 28.35);
  QCOMPARE(stored["solver"]["max_weight"][0].get<double>(), 2.5);
  Open again(t, s);
  QCOMPARE(again.panel().cboWeightUnit->currentText(), QString("oz"));
  QCOMPARE(again.panel().spnMaxWeight[0]->text(), QString("2.50 oz"));
  QVERIFY(s.Corrections[1].mag <= 2.5001f);
  Pick(again.panel().cboWeightUnit, 1);  // kg
  QCOMPARE(again.panel().spnMaxWeight[0]->suffix(), QString(" kg"));
}

QTEST_MAIN(SolutionOptionsTest)
#include "SolutionOptionsWindowTest.moc"

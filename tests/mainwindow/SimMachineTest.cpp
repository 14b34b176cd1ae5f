// The Machine Simulator window over a machine of its own: installing
// weights changes the 1x reading, the solution's corrections cancel the
// rotor's unbalance, which is what a balance job finds; speed and unbalance
// change the reading as a real rotor's would; the machine's state survives
// a round trip through its saved form.
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <complex>

#include "mainwindow/ui/SimulatedMachineWindow.h"

using namespace orvella;

namespace {

std::complex<double> Z(const sim::Vec& v) {
  return std::polar(v.amp, v.deg * 3.14159265358979 / 180.0);
}

double Degrees(std::complex<double> z) {
  const double d = std::arg(z) * 180 / 3.14159265358979;
  return d < 0 ? d + 360 : d;
}

}  // namespace

class SimMachineTest : public QObject {
  Q_OBJECT

  QString WeightsCell(frmSimMachine& w, int plane) {
    return w.findChild<QTableWidget*>("gridPlanes")->item(plane - 1, 3)->text();
  }
  // The weight that cancels the 1x reading of sensor 0 on a one-plane
  // machine, from the influence measured on the machine itself.
  std::complex<double> Correction() {
    const auto r0 = Z(machine_->Response1x(0));
    const auto before = machine_->Weights(1);
    machine_->InstallWeight(1, 1, 0);
    const auto influence = Z(machine_->Response1x(0)) - r0;
    machine_->RemoveWeights(1);
    for (const auto& w : before) machine_->InstallWeight(1, w.amp, w.deg);
    return -r0 / influence;
  }

 private slots:
  void init() {
    model_ = std::make_unique<Project>(ui_, files_, clock_, "/nonexistent");
    SetProjectDefaults(*model_);
    model_->RunData.PlaneCount = 1;
    machine_ = std::make_unique<SimulatedMachine>();
    machine_->FitProject(*model_);
  }

  void trialWeightChangesThe1xReading() {
    frmSimMachine w(*model_, *machine_, nullptr);
    // Nothing entered yet: nothing installed, and the window says why.
    w.findChild<QPushButton*>("cmdInstallTrial")->click();
    QVERIFY(machine_->Weights(1).empty());
    QVERIFY(w.Outcome().startsWith("Plane 1 has no trial weights entered yet"));

    model_->RunData.TrialWeights[1].Weight[0] = 10;
    model_->RunData.TrialWeights[1].Angle[0] = 30;
    const auto before = machine_->Response1x(0);
    w.findChild<QPushButton*>("cmdInstallTrial")->click();
    QCOMPARE(w.Outcome(), QString("Installed the trial weights of plane 1."));

    QCOMPARE(machine_->Weights(1).size(), std::size_t{1});
    const auto after = machine_->Response1x(0);
    QVERIFY(std::abs(Z(after) - Z(before)) > 0.01 * before.amp);
    QCOMPARE(WeightsCell(w, 1), QString("10.00 @ 30.0 deg"));

    // The weights survive a refit and a new sampling rate.
    machine_->FitProject(*model_);
    std::vector<float> block(8 * 1024);
    machine_->NextBlock(5120, 1024, block);
    QCOMPARE(machine_->Weights(1).size(), std::size_t{1});
    QVERIFY(std::abs(Z(machine_->Response1x(0)) - Z(after)) < 1e-9);

    w.findChild<QPushButton*>("cmdRemovePlane")->click();
    QVERIFY(machine_->Weights(1).empty());
    QVERIFY(std::abs(Z(machine_->Response1x(0)) - Z(before)) < 1e-9);
    QCOMPARE(WeightsCell(w, 1), QString("none"));
  }

  void correctionsOfTheSolutionCancelTheUnbalance() {
    const auto r0 = machine_->Response1x(0);
    const auto correction = Correction();
    BalanceSolution solution;
    solution.Corrections[1] = {static_cast<float>(std::abs(correction)),
                               static_cast<float>(Degrees(correction))};
    frmSimMachine w(*model_, *machine_, [&]() -> const BalanceSolution* { return &solution; });

    // An invalid solution installs nothing.
    w.findChild<QPushButton*>("cmdInstallCorrections")->click();
    QVERIFY(machine_->Weights(1).empty());
    QVERIFY(w.Outcome().startsWith("There is no balance solution yet"));

    solution.SolutionValid = true;
    w.findChild<QPushButton*>("cmdInstallCorrections")->click();
    QVERIFY(machine_->Response1x(0).amp < 1e-4 * r0.amp);

    // A split correction installs both parts.
    solution.SplitDone[1] = true;
    solution.SplitLow[1] = {2, 10};
    solution.SplitHigh[1] = {3, 50};
    w.findChild<QPushButton*>("cmdRemoveAll")->click();
    w.findChild<QPushButton*>("cmdInstallCorrections")->click();
    QCOMPARE(machine_->Weights(1).size(), std::size_t{2});
    QCOMPARE(WeightsCell(w, 1), QString("2.00 @ 10.0 deg, 3.00 @ 50.0 deg"));
  }

  // The correction is the unbalance turned half a revolution, whatever the
  // unbalance and speed set in the window; the displacement grows with the
  // square of the speed, so the accelerometer of the default project reads
  // it with the fourth power; every change is reported.
  void speedAndUnbalanceActAsOnARealRotor() {
    int changes = 0;
    frmSimMachine w(*model_, *machine_, nullptr, [&] { ++changes; });
    const auto check = [&](double mass, double angle) {
      const auto c = Correction();
      QVERIFY2(std::abs(std::abs(c) - mass) < 1e-6 * mass,
               qPrintable(QString::number(std::abs(c))));
      QVERIFY2(std::abs(std::remainder(Degrees(c) - angle - 180, 360.0)) < 1e-6,
               qPrintable(QString::number(Degrees(c))));
    };
    const auto u = machine_->Unbalance(1);
    QCOMPARE(w.findChild<QDoubleSpinBox*>("txtUnbalance1")->value(), u.amp);
    check(u.amp, u.deg);

    w.findChild<QDoubleSpinBox*>("txtUnbalance1")->setValue(25);
    w.findChild<QDoubleSpinBox*>("txtUnbalanceAngle1")->setValue(100);
    QCOMPARE(machine_->Unbalance(1).amp, 25.0);
    QCOMPARE(machine_->Unbalance(1).deg, 100.0);
    check(25, 100);
    const double at1800 = machine_->Response1x(0).amp;

    w.findChild<QDoubleSpinBox*>("txtSpeed")->setValue(3600);
    QCOMPARE(machine_->Speed(), 3600.0);
    QCOMPARE(model_->ProjectSetup.Channels.ChannelType[2], kAcceleration);
    QVERIFY(std::abs(machine_->Response1x(0).amp - 16 * at1800) < 1e-9 * at1800);
    check(25, 100);
    QCOMPARE(changes, 3);

    // A speed beyond the machine's range is kept within it.
    machine_->SetSpeed(1e9);
    QCOMPARE(machine_->Speed(), SimulatedMachine::kMaxRpm);
    w.ShowMachine();
    QCOMPARE(w.findChild<QDoubleSpinBox*>("txtSpeed")->value(), SimulatedMachine::kMaxRpm);
  }

  // The window compares the trial weights on the machine with the keep
  // flags for the coming run, after each of its buttons and at every start
  // of acquisition (a refit).
  void trialWeightsAreCheckedAgainstTheKeepFlags() {
    model_->RunData.PlaneCount = 2;
    machine_->FitProject(*model_);
    auto& tw = model_->RunData.TrialWeights;
    tw[1].Weight[0] = 20;
    tw[1].Angle[0] = 0;
    tw[2].Weight[0] = 15;
    tw[2].Angle[0] = 90;
    frmSimMachine w(*model_, *machine_, nullptr);
    const QString kept =
        "plane 1's trial weight is off the machine, but it is marked to stay on "
        "(Keep ticked)";
    const QString removed =
        "plane 1's trial weight is still on the machine, but it is marked to "
        "come off (Keep not ticked)";
    struct Case {
      int step;
      bool keep1, keep2, on1, on2;
      QString said;
    } const cases[] = {
        {4, false, true, false, true, ""},
        {4, true, true, true, true, ""},
        {4, false, true, true, true, "Trial run 2: " + removed + "."},
        {3, true, true, false, true, "Trial run 2: " + kept + "."},
        {4, true, true, true, false, "Trial run 2: plane 2's trial weight is not on the machine."},
        {2, true, true, true, true,
         "Trial run 1: plane 2's trial weight is on the machine already."},
        {6, true, false, false, false, "Trim run: " + kept + "."},
        {5, false, true, true, true, "Trim run: " + removed + "."},
        {6, true, false, true, false, ""},
        {0, false, false, true, true, ""},  // the initial run is not checked
        {7, false, false, true, true, ""},  // nor the trim solution
    };
    for (const auto& c : cases) {
      const QString name = QString("step %1").arg(c.step);
      model_->RunData.CurrentStep = c.step;
      tw[1].KeepTrialWeight = c.keep1 ? kTrue : kFalse;
      tw[2].KeepTrialWeight = c.keep2 ? kTrue : kFalse;
      machine_->RemoveAllWeights();
      if (c.on1) machine_->InstallWeight(1, 20, 0);
      // A correction beside a trial weight does not hide it.
      machine_->InstallWeight(1, 7, 200);
      if (c.on2) machine_->InstallWeight(2, 15, 90);
      QCOMPARE(QString::fromStdString(TrialWeightCheck(*model_, *machine_)), c.said);

      machine_->FitProject(*model_);  // a start of acquisition
      QVERIFY2(w.Outcome() == c.said || (c.said.isEmpty() && !w.Outcome().contains(" run")),
               qPrintable(name + ": " + w.Outcome()));
      // A button tells what it did, then what disagrees.
      w.SetPlane(2);
      w.findChild<QPushButton*>("cmdRemovePlane")->click();
      if (c.on2) w.findChild<QPushButton*>("cmdInstallTrial")->click();
      const QString done =
          c.on2 ? "Installed the trial weights of plane 2." : "Removed the weights of plane 2.";
      QCOMPARE(w.Outcome(), c.said.isEmpty() ? done : done + "\n" + c.said);
    }
    // Put right before the next start: the warning goes.
    model_->RunData.CurrentStep = 4;
    tw[1].KeepTrialWeight = kFalse;
    machine_->FitProject(*model_);
    QVERIFY(w.Outcome().startsWith("Trial run 2: "));
    machine_->RemoveWeights(1);
    machine_->FitProject(*model_);
    QCOMPARE(w.Outcome(), QString());
  }

  void theStateSurvivesARoundTripAndDamageChangesNothing() {
    machine_->SetSpeed(2250);
    machine_->SetUnbalance(1, {7.5, 315});
    machine_->InstallWeight(1, 3, 20);
    machine_->InstallWeight(1, 4, 80);
    const std::string state = machine_->StateJson();

    SimulatedMachine other;
    other.FitProject(*model_);
    QVERIFY(other.RestoreState(state));
    QCOMPARE(other.Speed(), 2250.0);
    QCOMPARE(other.Unbalance(1).deg, 315.0);
    QCOMPARE(other.Weights(1).size(), std::size_t{2});
    QVERIFY(std::abs(Z(other.Response1x(0)) - Z(machine_->Response1x(0))) < 1e-12);

    for (const char* damaged :
         {"", "not json", "[]", R"({"rpm":"fast"})", R"({"rpm":10})",
          R"({"rpm":1800,"unbalance":[[1]]})", R"({"rpm":1800,"weights":[[[1,2]],[[1,"x"]]]})",
          R"({"rpm":1800,"weights":[[],[],[],[],[],[],[],[]]})"}) {
      QVERIFY2(!other.RestoreState(damaged), damaged);
      QCOMPARE(other.StateJson(), state);
    }
  }

 private:
  RecordingOperator ui_;
  DiskFileStore files_;
  FixedClock clock_{{}};
  std::unique_ptr<Project> model_;
  std::unique_ptr<SimulatedMachine> machine_;
};

QTEST_MAIN(SimMachineTest)
#include "SimMachineTest.moc"

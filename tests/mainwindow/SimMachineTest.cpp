// The Simulated Machine window over a machine of its own: installing the
// plane's trial weights changes the 1x reading, installing the solution's
// corrections cancels the unbalance, removing weights restores it.
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <complex>

#include "SimulatedMachineWindow.h"

using namespace orvella;

namespace {

std::complex<double> Z(const sim::Vec& v) {
  return std::polar(v.amp, v.deg * 3.14159265358979 / 180.0);
}

}  // namespace

class SimMachineTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    model_ = std::make_unique<Model>(ui_, files_, clock_, "/nonexistent");
    SetProjectDefaults(*model_);
    model_->RunData.PlaneCount = 1;
    machine_ = std::make_unique<SimulatedMachine>();
    machine_->FitProject(*model_);
  }

  void trialWeightChangesThe1xReading() {
    model_->RunData.TrialWeights[1].Weight[0] = 10;
    model_->RunData.TrialWeights[1].Angle[0] = 30;
    frmSimMachine w(*model_, *machine_, nullptr);
    const auto before = machine_->Response1x(0);
    w.findChild<QPushButton*>("cmdInstallTrial")->click();

    QCOMPARE(machine_->Weights(1).size(), std::size_t{1});
    const auto after = machine_->Response1x(0);
    QVERIFY(std::abs(Z(after) - Z(before)) > 0.01 * before.amp);
    QCOMPARE(w.findChild<QListWidget*>("lstWeights")->item(0)->text(),
             QString("Plane 1: 10.00 @ 30.0 deg"));

    // The weights survive a refit and a new sampling rate.
    machine_->FitProject(*model_);
    std::vector<float> block(8 * 1024);
    machine_->NextBlock(5120, 1024, block);
    QCOMPARE(machine_->Weights(1).size(), std::size_t{1});
    QVERIFY(std::abs(Z(machine_->Response1x(0)) - Z(after)) < 1e-9);

    w.findChild<QPushButton*>("cmdRemovePlane")->click();
    QVERIFY(machine_->Weights(1).empty());
    QVERIFY(std::abs(Z(machine_->Response1x(0)) - Z(before)) < 1e-9);
  }

  void correctionsOfTheSolutionCancelTheUnbalance() {
    // The influence of a unit weight, measured on the machine itself.
    const auto r0 = Z(machine_->Response1x(0));
    machine_->InstallWeight(1, 1, 0);
    const auto influence = Z(machine_->Response1x(0)) - r0;
    machine_->RemoveAllWeights();
    const auto correction = -r0 / influence;

    BalanceSolution solution;
    solution.Corrections[1] = {static_cast<float>(std::abs(correction)),
                               static_cast<float>(std::arg(correction) * 180 / 3.14159265358979)};
    frmSimMachine w(*model_, *machine_, [&]() -> const BalanceSolution* { return &solution; });

    // An invalid solution installs nothing.
    w.findChild<QPushButton*>("cmdInstallCorrections")->click();
    QVERIFY(machine_->Weights(1).empty());

    solution.SolutionValid = true;
    w.findChild<QPushButton*>("cmdInstallCorrections")->click();
    QVERIFY(machine_->Response1x(0).amp < 1e-4 * std::abs(r0));

    // A split correction installs both parts.
    solution.SplitDone[1] = true;
    solution.SplitLow[1] = {2, 10};
    solution.SplitHigh[1] = {3, 50};
    w.findChild<QPushButton*>("cmdRemoveAll")->click();
    w.findChild<QPushButton*>("cmdInstallCorrections")->click();
    QCOMPARE(machine_->Weights(1).size(), std::size_t{2});
    QCOMPARE(w.findChild<QListWidget*>("lstWeights")->item(0)->text(),
             QString("Plane 1: 2.00 @ 10.0 deg, 3.00 @ 50.0 deg"));
  }

 private:
  RecordingOperator ui_;
  DiskFileStore files_;
  FixedClock clock_{{}};
  std::unique_ptr<Model> model_;
  std::unique_ptr<SimulatedMachine> machine_;
};

QTEST_MAIN(SimMachineTest)
#include "SimMachineTest.moc"

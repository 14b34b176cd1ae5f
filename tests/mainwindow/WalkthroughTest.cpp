// The two-plane balance job of the user guide through the main window, the
// trial weights window and the Machine Simulator window: the initial run,
// two trial weights with their runs, the trial solution, the corrections
// fitted and the trim run, acquired through the program's own hardware path
// with stepped time. Done both ways the guide offers: each trial weight
// taken off after its run (Keep not ticked), or all left on (Keep ticked).
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <complex>

#include "mainwindow/core/StepRules.h"
#include "mainwindow/ui/OperationsPanel.h"
#include "mainwindow/ui/SimulatedMachineWindow.h"
#include "tests/mainwindow/GuideJob.h"

using namespace orvella;

class WalkthroughTest : public QObject {
  Q_OBJECT

  void DoTheJob(bool keep) {
    QTemporaryDir dir;
    GuideJob job(dir.path());
    QVERIFY2(job.SetUpTwoPlanes(), qPrintable(job.error()));
    auto& m = job.window().model();
    const std::vector<int> sensors = ResponseChannels(m);
    QCOMPARE(sensors, (std::vector<int>{2, 3}));

    QVERIFY2(job.InitialRun(), qPrintable(job.error()));
    QCOMPARE(job.machine().Planes(), 2);
    QVERIFY2(job.TrialRun(1, 20, 0, keep), qPrintable(job.error()));
    QVERIFY2(job.TrialRun(2, 20, 90, keep), qPrintable(job.error()));
    // Trial weight 1 stayed on for trial run 2 exactly when it was kept.
    QCOMPARE(job.machine().Weights(1).size(), std::size_t{keep ? 1u : 0u});

    // Each trial weight moved the vibration clearly on every sensor, from
    // the run before it when the weights stay on, else from the initial run.
    const auto& runs = m.RunData.Results;
    const auto z = [&](int slot, int ch) {
      return std::polar<double>(runs[slot].Amp1x[ch], runs[slot].Phase1x[ch] * M_PI / 180);
    };
    for (int ch : sensors)
      for (int slot : {1, 2}) {
        const double moved = std::abs(z(slot, ch) - z(keep ? slot - 1 : 0, ch));
        QVERIFY2(moved > 0.2 * runs[0].Amp1x[ch],
                 qPrintable(QString("channel %1 run %2 moved %3").arg(ch).arg(slot).arg(moved)));
      }

    QVERIFY2(job.TrialSolution(), qPrintable(job.error()));
    // The operations panel says which trial weights are on the machine now
    // and which come off before the corrections: the last one is still on.
    const QString onMachine = job.window().operationsPanel()->lblTrialWeights()->text();
    QVERIFY2(onMachine.contains(keep ? "Trial weights 1 and 2 stay on (Keep): the corrections go "
                                       "on beside them."
                                     : "On the machine now: trial weight 2. Take trial weight 2 "
                                       "off before fitting the corrections."),
             qPrintable(onMachine));
    QVERIFY2(job.FitCorrections(), qPrintable(job.error()));
    // The corrections found are the rotor's own unbalance, turned half a
    // revolution, less the trial weights left on, to within the noise.
    const BalanceSolution& solution = job.hub().solution();
    for (int plane = 1; plane <= 2; ++plane) {
      const auto u = job.machine().Unbalance(plane);
      const auto c = solution.Corrections[plane];
      std::complex<double> expected = -std::polar(u.amp, u.deg * M_PI / 180);
      if (keep) expected -= std::polar(20.0, (plane == 1 ? 0 : 90) * M_PI / 180);
      const double off = std::abs(std::polar<double>(c.mag, c.deg * M_PI / 180) - expected);
      QVERIFY2(off < 0.05 * std::abs(expected),
               qPrintable(QString("plane %1: %2 @ %3, expected %4 @ %5")
                              .arg(plane)
                              .arg(c.mag)
                              .arg(c.deg)
                              .arg(std::abs(expected))
                              .arg(std::arg(expected) * 180 / M_PI)));
    }

    QVERIFY2(job.TrimRun(), qPrintable(job.error()));
    // Nothing on the machine disagreed with the keep choices at the trim run.
    QVERIFY2(!job.simulator().Outcome().contains("run:"), qPrintable(job.simulator().Outcome()));
    for (int ch : sensors) {
      const float initial = runs[0].Amp1x[ch];
      const float trim = runs[3].Amp1x[ch];
      qInfo("keep %d, channel %d: initial %.4f @ %.1f, trim %.4f @ %.1f;%s", keep, ch, initial,
            runs[0].Phase1x[ch], trim, runs[3].Phase1x[ch], qPrintable(job.fitted));
      QVERIFY(initial > 0);
      QVERIFY2(trim < 0.02f * initial, qPrintable(QString("channel %1: initial %2, trim %3;%4")
                                                      .arg(ch)
                                                      .arg(initial)
                                                      .arg(trim)
                                                      .arg(job.fitted)));
    }
  }

 private slots:
  void removingEachTrialWeightTrimsBelowTwoPercent() { DoTheJob(false); }
  void keepingTheTrialWeightsOnTrimsBelowTwoPercent() { DoTheJob(true); }
};

QTEST_MAIN(WalkthroughTest)
#include "WalkthroughTest.moc"

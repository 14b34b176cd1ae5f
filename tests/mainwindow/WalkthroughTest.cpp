// A whole two-plane balance job through the main window over the simulated
// machine: the initial run, two trial weights with their runs, the trial
// solution, the corrections fitted and the trim run, acquired through the
// program's own hardware path with stepped time.
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <complex>

#include "MainWindowHub.h"
#include "ProjectFiles.h"
#include "SimulatedMachine.h"
#include "StepRules.h"
#include "Units.h"
#include "acqlink.h"
#include "frmMain.h"

using namespace orvella;

namespace {

struct NoPrograms : CommandRunner {
  long RunAndWait(const std::vector<std::string>&) override { return -1; }
};

// The runner is made for the window's own model once it exists.
struct Deferred : AcquisitionRunner {
  std::function<std::unique_ptr<AcquisitionRunner>(Model&)> make;
  std::unique_ptr<AcquisitionRunner> inner;
  AcquisitionHooks* hooks = nullptr;
  AcquisitionRunner& In(Model& m) {
    if (!inner) {
      inner = make(m);
      inner->SetHooks(hooks);
    }
    return *inner;
  }
  bool Start(Model& m) override { return In(m).Start(m); }
  bool Step(Model& m) override { return In(m).Step(m); }
  void Stop(Model& m) override { In(m).Stop(m); }
  void SaveDeviceConfig(Model& m) override { In(m).SaveDeviceConfig(m); }
  void Release(Model& m) override { In(m).Release(m); }
  void CloseDevices(Model& m) override { In(m).CloseDevices(m); }
  void SetHooks(AcquisitionHooks* h) override { hooks = h; }
};

}  // namespace

class WalkthroughTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  RecordingOperator ui_;
  DiskFileStore files_;
  FixedClock clock_{LocalTime{DateFromParts(2024, 3, 5, 10, 20, 30), 0}};
  struct NoDesktop : DesktopServices {
    QString AskOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString AskSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool AskPrinter(QWidget*, QPrinter&, int&) override { return false; }
    bool OpenDocument(const QString&) override { return true; }
  } desktop_;

  QString Path(const QString& name) { return dir_.filePath(name); }

  // One run at the current step: switch on, wait for the full average,
  // Save Data, switch off.
  static void Acquire(frmMain& w) {
    auto* onOff = w.findChild<QPushButton*>("CWButton1");
    QVERIFY(onOff);
    onOff->click();
    QVERIFY(w.model().AcquisitionOn);
    const int averages = w.model().ProjectSetup.Analyzer.Averages;
    QTRY_VERIFY_WITH_TIMEOUT(w.model().AvgCount >= averages, 60000);
    w.cmdSave_Click();
    onOff->click();
    QVERIFY(!w.model().AcquisitionOn);
  }

 private slots:
  void aTwoPlaneJobTrimsTheVibrationBelowATenth() {
    NamedDeviceSelector selector(acqlink::kDemoDeviceName);
    SimulatedMachine machine;
    MainWindowServices s;
    s.messages = &ui_;
    s.files = &files_;
    s.clock = &clock_;
    s.programFolder = Path("sim").toStdString();
    s.desktop = &desktop_;
    auto deferred = std::make_unique<Deferred>();
    deferred->make = [&](Model& m) {
      HardwareParts parts;
      parts.frontEnd = std::make_unique<DlFrontEndLibrary>("libcorv-never-loaded.so");
      parts.environment = std::make_shared<acqlink::Environment>();
      parts.environment->devicesPath = Path("devices.xml").toStdString();
      parts.environment->time = std::make_shared<acqlink::SteppingTime>(0.05);
      parts.environment->feed = [&machine](double rate, int scans, std::span<float> block) {
        machine.NextBlock(rate, scans, block);
      };
      parts.selector = &selector;
      parts.commands = std::make_unique<NoPrograms>();
      parts.machine = &machine;
      return MakeHardwareAcquisition(m, std::move(parts));
    };
    s.runner = std::move(deferred);
    // No makeHub: the program's own hub, so the solution is computed and shown.
    frmMain w(std::move(s));
    w.Form_Load();
    w.show();  // the child windows count as open only while visible
    auto& m = w.model();
    auto* hub = dynamic_cast<MainWindowHub*>(&w.hub());
    QVERIFY(hub);

    // Two planes, a second accelerometer on channel 3 set up like channel 2.
    m.RunData.PlaneCount = 2;
    auto& c = m.ProjectSetup.Channels;
    c.ChannelType[3] = c.ChannelType[2];
    c.ChannelName[3] = "Acceleration 3";
    c.EUPerVolt[3] = c.EUPerVolt[2];
    c.RangeLow[3] = c.RangeLow[2];
    c.RangeHigh[3] = c.RangeHigh[2];
    c.EUName[3] = c.EUName[2];
    c.SensorAngle[3] = c.SensorAngle[2];
    c.FullScaleVolts[3] = c.FullScaleVolts[2];
    c.RangeIndex[3] = c.RangeIndex[2];
    c.Integration[3] = c.Integration[2];
    c.Coupling[3] = c.Coupling[2];
    c.IepeOn[3] = c.IepeOn[2];
    c.TriggerSlope[3] = c.TriggerSlope[2];
    c.TriggerVolts[3] = c.TriggerVolts[2];
    UpdateDerivedFactors(m);
    QCOMPARE(int(m.RunData.ResponseChannels), 2);
    QVERIFY(SaveProjectPart(m, 1));
    QVERIFY(SaveProjectPart(m, 2));
    BuildOperationNames(m);
    w.FillOperationsList();
    w.SetupDisplay();
    const std::vector<int> sensors = ResponseChannels(m);
    QCOMPARE(sensors, (std::vector<int>{2, 3}));

    // Step 0: the initial run.
    w.GridOPS_Click(0);
    Acquire(w);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(machine.Planes(), 2);

    // Steps 1 and 2: trial weight 1 in plane 1, fitted, and its run.
    w.GridOPS_Click(1);
    QVERIFY(hub->IsOpen(ChildWindow::Weights));
    auto& tw1 = m.RunData.TrialWeights[1];
    tw1.KeepTrialWeight = kFalse;
    tw1.Weight[0] = 20;
    tw1.Angle[0] = 0;
    w.WriteTrialRun();
    for (const auto& wt : TrialWeightsOf(m, 1)) machine.InstallWeight(1, wt.amp, wt.deg);
    QCOMPARE(machine.Weights(1).size(), std::size_t{1});
    w.GridOPS_Click(2);
    Acquire(w);
    if (QTest::currentTestFailed()) return;

    // Steps 3 and 4: weight 1 comes off, trial weight 2 goes on plane 2.
    w.GridOPS_Click(3);
    QVERIFY(hub->IsOpen(ChildWindow::Weights));
    if (!m.RunData.TrialWeights[1].KeepTrialWeight) machine.RemoveWeights(1);
    auto& tw2 = m.RunData.TrialWeights[2];
    tw2.KeepTrialWeight = kFalse;
    tw2.Weight[0] = 20;
    tw2.Angle[0] = 90;
    w.WriteTrialRun();
    for (const auto& wt : TrialWeightsOf(m, 2)) machine.InstallWeight(2, wt.amp, wt.deg);
    w.GridOPS_Click(4);
    Acquire(w);
    if (QTest::currentTestFailed()) return;

    // The trial weights moved the vibration clearly on every sensor.
    const auto& runs = m.RunData.Results;
    for (int ch : sensors)
      for (int slot : {1, 2}) {
        const double moved = std::abs(std::polar<double>(runs[slot].Amp1x[ch], runs[slot].Phase1x[ch] * M_PI / 180) -
                                      std::polar<double>(runs[0].Amp1x[ch], runs[0].Phase1x[ch] * M_PI / 180));
        QVERIFY2(moved > 0.2 * runs[0].Amp1x[ch],
                 qPrintable(QString("channel %1 run %2 moved %3").arg(ch).arg(slot).arg(moved)));
      }

    // Step 5: the trial solution.
    w.GridOPS_Click(5);
    QVERIFY2(ui_.messages.empty(), ui_.messages.empty() ? "" : ui_.messages.front().c_str());
    QVERIFY(hub->IsOpen(ChildWindow::Solution));
    const BalanceSolution& solution = hub->solution();
    QVERIFY(solution.SolutionValid);

    // The trial weights come off and the corrections go on.
    for (int plane = 1; plane <= 2; ++plane)
      if (!m.RunData.TrialWeights[plane].KeepTrialWeight) machine.RemoveWeights(plane);
    QString fitted;
    for (int plane = 1; plane <= 2; ++plane)
      for (const auto& wt : CorrectionsOf(solution, plane)) {
        machine.InstallWeight(plane, wt.amp, wt.deg);
        fitted += QString(" plane %1: %2").arg(plane).arg(QString::fromStdString(WeightText(wt)));
      }
    QVERIFY(!fitted.isEmpty());

    // Step 6: the trim run.
    w.GridOPS_Click(6);
    Acquire(w);
    if (QTest::currentTestFailed()) return;
    for (int ch : sensors) {
      const float initial = runs[0].Amp1x[ch];
      const float trim = runs[3].Amp1x[ch];
      qInfo("channel %d: initial %.4f @ %.1f, trim %.4f @ %.1f;%s", ch, initial, runs[0].Phase1x[ch], trim,
            runs[3].Phase1x[ch], qPrintable(fitted));
      QVERIFY(initial > 0);
      QVERIFY2(trim < 0.1f * initial,
               qPrintable(QString("channel %1: initial %2, trim %3;%4").arg(ch).arg(initial).arg(trim).arg(fitted)));
    }
    QVERIFY(ui_.messages.empty());
    w.close();
  }
};

QTEST_MAIN(WalkthroughTest)
#include "WalkthroughTest.moc"

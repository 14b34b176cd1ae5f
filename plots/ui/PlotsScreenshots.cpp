// Draws the live plots to PNG files after a two-plane balance job on the
// simulated machine: the initial run, trial run 1 and trial run 2 are
// acquired by the acquisition cycle from a rotor with four accelerometers
// (integrated to velocity) on two bearings, so the polar plot shows three
// runs per channel and the time and spectrum plots the last run's blocks.
//
//   plots-screenshots FOLDER
//
// writes plots.png (the whole plot region, Auto scale), polar.png, time.png,
// spectrum.png, time-zoom.png (0 .. 0.2 s), polar-names.png (runs named),
// polar-instrument.png, time-instrument.png, spectrum-log-cpm.png.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <cstdio>
#include <memory>

#include "acquisition/core/AcquisitionCycle.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "plots/ui/GraphView.h"
#include "plots/ui/LivePlots.h"
#include "sim/Rotorsim.h"

namespace {

using namespace orvella;

class QuietOperator : public Operator {
 public:
  void ShowMessage(const std::string& text, MessageIcon) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
  }
  bool AskYesNo(const std::string&, MessageIcon) override { return false; }
};

// Two bearings, horizontal and vertical accelerometers on each, integrated
// to velocity; the tach on channel 1 with a clockwise rotor.
void SetUpProject(Project& m) {
  SetProjectDefaults(m);
  WindowLayoutDefaults(m);
  DisplayPrefsDefaults(m);
  auto& c = m.ProjectSetup.Channels;
  const char* names[] = {"Inboard Horiz", "Inboard Vert", "Outboard Horiz", "Outboard Vert"};
  const double angles[] = {90, 0, 90, 0};
  for (int s = 0; s < 4; ++s) {
    const int ch = s + 2;
    c.ChannelType[ch] = kAcceleration;
    c.ChannelName[ch] = names[s];
    c.EUName[ch] = "g's";
    c.EUPerVolt[ch] = 10;  // 100 mV/g
    c.FullScaleVolts[ch] = 5;
    c.RangeHigh[ch] = 1;
    c.RangeLow[ch] = 0;
    c.SensorAngle[ch] = angles[s];
    c.Integration[ch] = 1;
  }
  c.RotationDir[1] = 1;
  c.SensorAngle[1] = 45;  // the tach's pick-up
  // A 500 Hz span shows the running speed and its harmonics at 1800 rpm.
  m.ProjectSetup.Analyzer.AnalysisRate = 500;
  m.RunData.PlaneCount = 2;
  m.ProjectSetup.Analyzer.Averages = 4;
  CheckOneTach(m);
  ResizeBlocks(m);
  UpdateDerivedFactors(m);
  BuildOperationNames(m);
  for (int ch = 1; ch <= 8; ++ch) m.WindowLayout.PlotChannel[ch] = ch >= 2 && ch <= 5 ? 1 : 0;
  SetStep(m, 0);
}

// 1x values in g (0-to-peak); at 1800 rpm 0.1 g is about 0.2 ips.
sim::MachineSpec Machine() {
  sim::MachineSpec machineDesc;
  machineDesc.rpm = 1800;
  machineDesc.rpmJitter = 2;
  machineDesc.seed = 7;
  const double initial[][2] = {{0.16, 40}, {0.11, 310}, {0.09, 200}, {0.07, 120}};
  const double plane1[][2] = {{0.004, 150}, {0.003, 60}, {0.0015, 170}, {0.001, 80}};
  const double plane2[][2] = {{0.0012, 330}, {0.001, 250}, {0.0035, 20}, {0.0028, 290}};
  for (int s = 0; s < 4; ++s) {
    sim::SensorSpec sensor;
    sensor.channel = s + 2;
    sensor.initial = {initial[s][0], initial[s][1]};
    sensor.influence = {{plane1[s][0], plane1[s][1]}, {plane2[s][0], plane2[s][1]}};
    sensor.second = {0.25 * initial[s][0], 70.0 * s};
    sensor.noise = 0.01;
    machineDesc.sensors.push_back(sensor);
  }
  machineDesc.weights.resize(2);
  return machineDesc;
}

// Acquires one full average on the current step.
bool Acquire(Project& m, sim::Rotorsim& machine) {
  CallbackBlockSource source([&machine](std::span<float> raw) {
    machine.NextBlock(raw);
    return true;
  });
  RunState run;
  AcquisitionCycle cycle(m, run, source);
  run.Switch(true);
  bool full = cycle.Start();
  while (full && run.AvgCount() < m.ProjectSetup.Analyzer.Averages) full = cycle.Step();
  run.AcquisitionStopped();
  cycle.Step();
  return full;
}

bool Save(QWidget* w, const QDir& dir, const char* name) {
  const QString path = dir.filePath(name);
  auto* g = qobject_cast<plots::GraphView*>(w);
  const QPixmap pixmap = g != nullptr ? g->Grab() : w->grab();
  if (!pixmap.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: plots-screenshots FOLDER\n");
    return 2;
  }
  QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.mkpath(".")) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  QuietOperator ui;
  ReadOnlyFileStore files;
  SystemClock clock;
  Project m(ui, files, clock, dir.absolutePath().toStdString());
  SetUpProject(m);
  sim::Rotorsim machine(Machine(), sim::AnalyserSetupOf(m));

  // Initial run, then each plane's trial weight on, its run, and off again.
  if (!Acquire(m, machine)) return 1;
  const float trial[][2] = {{30, 0}, {25, 90}};
  for (int p = 1; p <= 2; ++p) {
    SetStep(m, +1);  // trial weight p
    m.RunData.TrialWeights[p].Weight[0] = trial[p - 1][0];
    m.RunData.TrialWeights[p].Angle[0] = trial[p - 1][1];
    machine.InstallWeight(p, trial[p - 1][0], trial[p - 1][1]);
    SetStep(m, +1);  // trial run p
    if (!Acquire(m, machine)) return 1;
    machine.RemoveWeights(p);
  }

  plots::LivePlots plots(m, nullptr);
  plots.resize(1400, 760);
  plots.lblPRun()->setText("Trial Run 2\n" +
                           QString::fromStdString(FormatDate(m.clock().Now().date)));
  plots.SetupDisplay();
  plots.InitialiseScale();
  plots.ApplyDisplayColours();
  plots.show();
  app.processEvents();

  plots.cmdPScale_Click();  // Auto
  plots.core().MoveCursor(plotcore::kSpectrum, 1, 30);
  for (int k = 2; k <= 5; ++k) {
    plots.core().MoveCursor(plotcore::kSpectrum, k, 30);
    plots.core().MoveCursor(plotcore::kTime, k, 0.1);
  }
  plots.PlotTheData();
  app.processEvents();
  bool ok = Save(&plots, dir, "plots.png");
  ok = Save(plots.cwgPolar(), dir, "polar.png") && ok;
  ok = Save(plots.cwgTime(), dir, "time.png") && ok;
  ok = Save(plots.cwgSpec(), dir, "spectrum.png") && ok;

  // The first revolutions of the waveform: 0.2 s typed as the time plot's
  // X axis maximum (User scale then governs every plot).
  const plotcore::Axes t = plots.core().axes(plotcore::kTime);
  plots.core().PressPlot(plotcore::kTime, t.x.max * 0.9, t.y.min - 0.1 * (t.y.max - t.y.min));
  plots.core().CommitAxisLimit("0.2");
  plots.ShowScaleButton();
  plots.PlotTheData();
  ok = Save(plots.cwgTime(), dir, "time-zoom.png") && ok;
  plots.cmdPScale_Click();  // Instrument
  plots.cmdPScale_Click();  // Auto

  plots.cmdAnnData_Click();  // runs named
  ok = Save(plots.cwgPolar(), dir, "polar-names.png") && ok;
  plots.cmdAnnData_Click();

  plots.cmdPScale_Click();  // User
  plots.cmdPScale_Click();  // Instrument
  ok = Save(plots.cwgPolar(), dir, "polar-instrument.png") && ok;
  ok = Save(plots.cwgTime(), dir, "time-instrument.png") && ok;

  m.DisplayPrefs.FrequencyUnits = 1;
  plots.SetupDisplay();
  plots.cmdPScale_Click();  // Auto
  plots.cmdLog_Click();
  plots.PlotTheData();
  ok = Save(plots.cwgSpec(), dir, "spectrum-log-cpm.png") && ok;
  return ok ? 0 : 1;
}

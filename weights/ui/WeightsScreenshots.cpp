// Draws the trial weights window and the solution window to PNG files for a
// two-plane, three-channel machine whose second plane has twelve fixed
// balance locations, also on a dark plot background: weights-screenshots FOLDER.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <complex>
#include <cstdio>

#include "balance/BalanceCalcs.h"
#include "balance/BalanceExtras.h"
#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "weights/ui/WeightsUi.h"
#include "weights/ui/frmBWeights.h"
#include "weights/ui/frmSolution.h"

namespace {

using Cplx = std::complex<double>;

// Converts degrees to radians for std::polar, so Polar(0.2, 120) is a vector of length 0.2 at 120
// degrees.
Cplx Polar(double mag, double degrees) {
  return std::polar(mag, degrees * orvella::kPi / 180.0);
}

// Gives the windows fixed frame rectangles to open at and makes every menu and recompute call a
// no-op; the report call reports success.
class Host : public orvella::WeightsWindowHost {
 public:
  orvella::WindowRect VibDataFrameRect() const override { return {4000, 6000, 1500, 1500}; }
  orvella::WindowRect SpectrumGraphRect() const override { return {7000, 11000, 1500, 1500}; }
  void SetWeightsMenuChecked(bool) override {}
  void SetBalanceReportEnabled(bool) override {}
  void CalcBalanceSolution() override {}
  bool ShowBalanceReport() override { return true; }
  void CopyPlotWindow() override {}
};

// Places a window as the main window's child-window owner does: from its
// layout record, else the fallback, never smaller than its contents.
void PlaceLikeTheOwner(QWidget& window, const orvella::WindowRect& stored,
                       const orvella::WindowRect& fallback) {
  // The window first takes its stored or fallback rectangle, then grows to whatever its contents
  // need.
  orvella::PlaceWindow(&window, stored, fallback);
  orvella::GrowToContents(&window);
}

// Reports every file or program as started without starting anything, so nothing opens while the
// windows are drawn.
class NoLauncher : public orvella::ReportLauncher {
 public:
  bool OpenFile(const std::string&) override { return true; }
  bool StartProgram(const std::string&, const std::vector<std::string>&) override { return true; }
};

// A machine: tach on channel 1 (clockwise, at 0 degrees), three bearings,
// runs recorded for the initial run and the two trial runs.
void Prepare(orvella::Project& m) {
  using namespace orvella;
  // The defaults come first; the lines below overwrite only the channels, tach, planes and runs
  // the pictures need.
  SetProjectDefaults(m);
  WindowLayoutDefaults(m);
  DisplayPrefsDefaults(m);
  auto& c = m.ProjectSetup.Channels;
  const char* names[] = {"Outboard Brg", "Inboard Brg", "Motor Brg"};
  // Channels 2 to 4 are the three named velocity bearings, and 5 to 8 are unused.
  for (int ch = 2; ch <= 8; ++ch) {
    c.ChannelType[ch] = ch <= 4 ? kVelocity : kUnused;
    if (ch <= 4) c.ChannelName[ch] = names[ch - 2];
  }
  c.ChannelName[1] = "Tach";
  c.RotationDir[1] = 1;
  m.TachChannel = 1;
  m.RunData.PlaneCount = 2;
  m.ProjectPath = "/tmp/Fan";
  UpdateDerivedFactors(m);
  BuildOperationNames(m);

  // v0 is each bearing's initial vibration, and alpha[j][p] is the vibration per unit of mass that
  // plane p + 1's trial weight adds at bearing j. trial holds the two trial weights as vectors.
  const Cplx v0[] = {Polar(0.42, 65), Polar(0.31, 140), Polar(0.12, 300)};
  const Cplx alpha[3][2] = {{Polar(0.010, 120), Polar(0.004, 300)},
                            {Polar(0.003, 80), Polar(0.009, 200)},
                            {Polar(0.001, 10), Polar(0.002, 40)}};
  const Cplx trial[] = {Polar(20, 0), Polar(15, 60)};
  // Slot 0 is the initial run; slot s adds only plane s's trial effect. For bearing 1 in slot 1
  // that is 0.42∠65 plus 0.010∠120 × 20∠0, which is 0.2∠120.
  for (int slot = 0; slot <= 2; ++slot) {
    auto& r = m.RunData.Results[slot];
    r.RPM = 1785;
    for (int j = 0; j < 3; ++j) {
      Cplx v = v0[j];
      if (slot >= 1) v += alpha[j][slot - 1] * trial[slot - 1];
      r.Amp1x[j + 2] = static_cast<float>(std::abs(v));
      double deg = std::arg(v) * 180.0 / kPi;
      // std::arg returns -180..180 degrees, so negative phases shift up by 360: -30 is stored as
      // 330.
      r.Phase1x[j + 2] = static_cast<float>(deg < 0 ? deg + 360 : deg);
      r.Overall[j + 2] = r.Amp1x[j + 2] * 1.3f;
    }
  }
  // With neither trial weight kept, each trial run carries only its own plane's weight.
  for (int p = 1; p <= 2; ++p) m.RunData.TrialWeights[p].KeepTrialWeight = kFalse;
  m.RunData.TrialWeights[1].Weight[0] = 20;
  m.RunData.TrialWeights[1].Angle[0] = 0;
  // Plane 2: twelve bolt holes from 15 degrees; the trial weight is split
  // over the holes at 45 and 75 degrees.
  m.ProjectSetup.Planes.LocationMode[2] = 1;
  m.ProjectSetup.Planes.LocationCount[2] = 12;
  m.ProjectSetup.Planes.LocationOffset[2] = 15;
  // The two holes straddle 60 degrees, the angle of plane 2's trial vector used in the readings
  // above.
  m.RunData.TrialWeights[2].Weight[0] = 8.66f;
  m.RunData.TrialWeights[2].Angle[0] = 45;
  m.RunData.TrialWeights[2].Weight[1] = 8.66f;
  m.RunData.TrialWeights[2].Angle[1] = 75;
}

bool Save(QWidget& w, const QString& file) {
  // grab renders the widget as shown into a pixmap, and the PNG format follows from the file's
  // extension.
  if (!w.grab().save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The first argument names the output folder, else "screenshots"; mkpath also creates missing
  // parents and accepts a folder that exists.
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots");
  QDir().mkpath(folder);
  // The operator records messages instead of showing them; they are printed if the solution fails.
  orvella::RecordingOperator ui;
  orvella::ReadOnlyFileStore files;
  orvella::FixedClock clock({});
  orvella::Project m(ui, files, clock, folder.toStdString());
  orvella::RunState run;
  m.AttachRunState(&run);
  Prepare(m);
  Host host;
  NoLauncher launcher;

  bool ok = true;
  // Steps 1 and 3 show planes 1 and 2, since (1 + 1) / 2 = 1 and (3 + 1) / 2 = 2. Because of "ok
  // &&", a failed save skips every later save.
  for (int step : {1, 3}) {
    m.RunData.CurrentStep = static_cast<orvella::Integer>(step);
    orvella::frmBWeights weights(m, host);
    PlaceLikeTheOwner(weights, m.WindowLayout.WeightsRect,
                      orvella::WeightsWindowFallback(host.VibDataFrameRect()));
    weights.show();
    // Lets the shown window lay itself out and paint before it is grabbed.
    app.processEvents();
    ok = ok && Save(weights, QString("%1/weights-plane%2.png").arg(folder).arg((step + 1) / 2));
  }

  // The solution is computed at step 5 from the three recorded runs; on failure the recorded
  // messages go to stderr.
  m.RunData.CurrentStep = 5;
  orvella::BalanceSolution s;
  if (!orvella::CalcBalanceSolution(m, s)) {
    for (const auto& text : ui.messages) std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
  }
  {
    orvella::frmSolution solution(m, s, host, launcher);
    PlaceLikeTheOwner(solution, m.WindowLayout.SolutionRect, host.SpectrumGraphRect());
    solution.show();
    app.processEvents();
    ok = ok && Save(solution, folder + "/solution.png");
  }

  // Both windows again on a dark plot background with a dark blue trace.
  m.DisplayPrefs.BackgroundColor = 0x00202020;
  m.DisplayPrefs.TraceColor[1] = 0x00800000;
  m.RunData.CurrentStep = 1;
  {
    orvella::frmBWeights weights(m, host);
    PlaceLikeTheOwner(weights, m.WindowLayout.WeightsRect,
                      orvella::WeightsWindowFallback(host.VibDataFrameRect()));
    weights.show();
    app.processEvents();
    ok = ok && Save(weights, folder + "/weights-dark.png");
  }
  m.RunData.CurrentStep = 5;
  orvella::frmSolution solution(m, s, host, launcher);
  PlaceLikeTheOwner(solution, m.WindowLayout.SolutionRect, host.SpectrumGraphRect());
  solution.show();
  app.processEvents();
  ok = ok && Save(solution, folder + "/solution-dark.png");
  solution.close();

  // The trim solution with the balancing options in use: the worst-sensor
  // solver, a limit on plane 1 and the ISO inputs, kept in a companion
  // file beside a project in the output folder.
  m.DisplayPrefs.BackgroundColor = 0x00FFFFFF;
  m.DisplayPrefs.TraceColor[1] = 0x000000FF;
  // The companion file's name is the project path plus ".balx", so it is written in the output
  // folder.
  m.ProjectPath = (folder + "/Fan-options").toStdString();
  {
    // A real disk store, unlike the project's read-only store, is needed to write the companion
    // file that LoadBalanceExtras reads below.
    orvella::DiskFileStore disk;
    const std::string balx =
        R"({"format": "orvella-balx", "version": 1,)"
        R"( "solver": {"method": "minmax", "max_weight": [8.0, 0.0]},)"
        R"( "iso": {"grade": 2.5, "rotor_mass_kg": 180.0, "service_rpm": 0.0,)"
        R"( "radius_mm": [250.0, 250.0], "bearing_distance_mm": [], "grams_per_weight_unit": 1.0}})";
    disk.WriteAll(m.ProjectPath + ".balx", std::vector<std::uint8_t>(balx.begin(), balx.end()));
  }
  // Results slot 3 holds the trim run: the vibration left after the correction, at 1790 RPM.
  auto& trim = m.RunData.Results[3];
  trim.RPM = 1790;
  const Cplx left[] = {Polar(0.021, 110), Polar(0.034, 200), Polar(0.015, 20)};
  for (int j = 0; j < 3; ++j) {
    trim.Amp1x[j + 2] = static_cast<float>(std::abs(left[j]));
    double deg = std::arg(left[j]) * 180.0 / orvella::kPi;
    trim.Phase1x[j + 2] = static_cast<float>(deg < 0 ? deg + 360 : deg);
    trim.Overall[j + 2] = trim.Amp1x[j + 2] * 1.3f;
  }
  // Trim mode at step 7 makes the window show a trim solution, computed with the options just
  // written.
  run.SetTrimMode(true);
  m.RunData.CurrentStep = 7;
  orvella::SolverOutcome outcome;
  if (!orvella::CalcSolutionWithExtras(m, s, orvella::LoadBalanceExtras(m), outcome)) return 1;
  orvella::frmSolution options(m, s, host, launcher);
  PlaceLikeTheOwner(options, m.WindowLayout.SolutionRect, host.SpectrumGraphRect());
  options.show();
  app.processEvents();
  ok = ok && Save(options, folder + "/solution-options.png");
  // The companion file is removed once drawn; the exit code is 0 only if every save ran and
  // succeeded.
  QFile::remove(QString::fromStdString(m.ProjectPath + ".balx"));
  return ok ? 0 : 1;
}

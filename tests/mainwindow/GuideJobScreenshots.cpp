// Does the user guide's two-plane job on the simulated machine and grabs
// the windows the guide shows of it to PNG files in FOLDER:
//   guide_job_screenshots FOLDER
// solution.png (the trial solution), machine-simulator.png (the corrections
// fitted), trim-run.png (the main window after the trim run). Not a test.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "mainwindow/ui/SimulatedMachineWindow.h"
#include "tests/mainwindow/GuideJob.h"

using namespace orvella;

namespace {

bool Save(QWidget* w, const QString& file) {
  if (!w) return false;
  QApplication::processEvents();
  const bool ok = w->grab().save(file);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: guide_job_screenshots FOLDER\n");
    return 2;
  }
  const QString out = argv[1];
  QDir().mkpath(out);
  QTemporaryDir dir;
  GuideJob job(dir.path());
  job.window().setWindowState(Qt::WindowNoState);
  job.window().setGeometry(0, 0, 1400, 900);
  const auto step = [&](bool ok) {
    if (!ok) std::fprintf(stderr, "guide job: %s\n", qPrintable(job.error()));
    return ok;
  };
  if (!step(job.SetUpTwoPlanes()) || !step(job.InitialRun()) ||
      !step(job.TrialRun(1, 20, 0, false)) || !step(job.TrialRun(2, 20, 90, false)) ||
      !step(job.TrialSolution()))
    return 1;
  bool ok = Save(job.hub().Window(ChildWindow::Solution), out + "/solution.png");
  if (!step(job.FitCorrections())) return 1;
  ok = Save(&job.simulator(), out + "/machine-simulator.png") && ok;
  job.simulator().close();
  job.hub().Close(ChildWindow::Solution);
  if (!step(job.TrimRun())) return 1;
  ok = Save(&job.window(), out + "/trim-run.png") && ok;
  return ok ? 0 : 1;
}

// Does the user guide's two-plane job on the simulated machine and grabs
// the windows the guide shows of it to PNG files in FOLDER:
//   guide_job_screenshots FOLDER
// solution.png (the trial solution), machine-simulator.png (the corrections
// fitted), trim-run.png (the main window after the trim run) and
// stored-mode.png (the main window balancing the same machine again, its
// unbalance changed, from the coefficients the trial solution stored: the
// operation's four steps and the solution window on the stored solution).
// Not a test.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

#include "balance/StoredCoefficients.h"
#include "mainwindow/ui/SimulatedMachineWindow.h"
#include "tests/mainwindow/GuideJob.h"
#include "weights/ui/SolutionOptionsPanel.h"
#include "weights/ui/frmSolution.h"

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
  // Save Coefficients... for the second balance below.
  const QString coefficients = dir.filePath("fan.coef.json");
  if (auto* solution = dynamic_cast<frmSolution*>(job.hub().Window(ChildWindow::Solution))) {
    solution->pnlOptions->chooseCoefficientsFile = [&](const std::string&) {
      return coefficients.toStdString();
    };
    solution->pnlOptions->cmdSaveCoefficients->click();
  }
  if (!step(job.FitCorrections())) return 1;
  ok = Save(&job.simulator(), out + "/machine-simulator.png") && ok;
  job.simulator().close();
  job.hub().Close(ChildWindow::Solution);
  if (!step(job.TrimRun())) return 1;
  ok = Save(&job.window(), out + "/trim-run.png") && ok;

  // Later the unbalance has changed: the corrections come off, the mode
  // button is given the stored file, one initial run, the stored solution.
  job.machine().RemoveAllWeights();
  job.machine().SetUnbalance(1, {35, 200});
  job.machine().SetUnbalance(2, {18, 320});
  job.messages().answer = true;  // yes, erase the runs of the first job
  job.window().findChild<QPushButton*>("cmdClearALL")->click();
  job.AnswerOpenFile(coefficients);
  job.window().findChild<QPushButton*>("cmdAcqType_2")->click();
  if (!step(job.InitialRun())) return 1;
  job.window().GridOPS_Click(1);
  if (!job.hub().IsOpen(ChildWindow::Solution)) {
    std::fprintf(stderr, "guide job: the stored solution did not open\n");
    for (const auto& text : job.messages().messages) std::fprintf(stderr, "  %s\n", text.c_str());
    return 1;
  }
  ok = Save(&job.window(), out + "/stored-mode.png") && ok;
  return ok ? 0 : 1;
}

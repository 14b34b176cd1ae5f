// The two-plane balance job of the user guide, done on the simulated
// machine through the main window and the Machine Simulator window as a
// technician would do it: set up two sensors and two planes, the initial
// run, a trial weight and its run per plane, the trial solution, the
// corrections fitted, the trim run. Acquisition runs through the program's
// own hardware path on stepped time, so a run takes a moment.
//
// Each step returns false with the reason in error() when it could not be
// done; the walkthrough test and the guide's screenshot tool share it.
#pragma once

#include <QString>
#include <memory>

#include "mainwindow/core/SimulatedMachine.h"
#include "mainwindow/ui/MainWindowHub.h"
#include "mainwindow/ui/frmMain.h"

namespace orvella {

class frmBWeights;
class frmSimMachine;

class GuideJob {
 public:
  // folder: the per-user data folder the program starts in (empty).
  explicit GuideJob(const QString& folder);
  ~GuideJob();

  frmMain& window() { return *window_; }
  MainWindowHub& hub();
  SimulatedMachine& machine() { return machine_; }
  // Window > Machine Simulator.
  frmSimMachine& simulator();
  const QString& error() const { return error_; }

  // Two planes and a second accelerometer on channel 3.
  bool SetUpTwoPlanes();
  bool InitialRun();
  // The trial weight of a plane: the step's window, the weight typed into
  // its grid and the keep box set, the weight fitted on the machine, the
  // trial run; a weight that is not kept comes off after its run.
  bool TrialRun(int plane, double mass, double angle, bool keep);
  // The trial solution; the window shows it.
  bool TrialSolution();
  // The trial weights come off, the solution's corrections go on.
  bool FitCorrections();
  bool TrimRun();
  // Acquisition on until the average is full, Save Data, acquisition off.
  bool Acquire();
  // The file the next open-file dialog answers with ("": cancelled).
  void AnswerOpenFile(const QString& file);
  // The operator's messages and questions so far.
  RecordingOperator& messages();

  // What was fitted, for messages: " plane 1: 12.3 @ 45.0 deg ...".
  QString fitted;

 private:
  bool Fail(const QString& why);
  // Types a cell of the trial weights grid as an operator does.
  void TypeWeightCell(frmBWeights& w, int row, int column, const QString& text);

  struct Parts;
  std::unique_ptr<Parts> parts_;
  SimulatedMachine machine_;
  std::unique_ptr<frmMain> window_;
  QString error_;
};

}  // namespace orvella

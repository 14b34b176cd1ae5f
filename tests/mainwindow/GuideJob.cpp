/*
 * Drives the main window through a two-plane balance job on a SimulatedMachine by clicking its
 * buttons, grid rows and child windows, then checking the model after each step. Parts owns the
 * services that the constructor hands to frmMain. Each step method returns true, or records its
 * reason through Fail and returns false. Row indices into the operations grid encode the step
 * order. Any message recorded by RecordingOperator fails a step, and the shown code never clears
 * that list, so one message also fails every later step that checks it.
 */
#include "tests/mainwindow/GuideJob.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "config/core/ConfigSession.h"
#include "mainwindow/core/StepRules.h"
#include "mainwindow/ui/SimulatedMachineWindow.h"
#include "model/Units.h"
#include "sim/acqlink/acqlink.h"
#include "tests/mainwindow/SteppedHardware.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/SteppedTimers.h"
#include "weights/ui/frmBWeights.h"

namespace orvella {

// Owns the services whose addresses go into MainWindowServices. Since parts_ is declared before
// window_, window_ is destroyed first and never outlives them.
struct GuideJob::Parts {
  RecordingOperator ui;
  DiskFileStore files;
  // A fixed clock, so the time the program reads is the same on every run.
  FixedClock clock{LocalTime{DateFromParts(2024, 3, 5, 10, 20, 30), 0}};
  test::RecordingDesktop desktop;
  NamedDeviceSelector selector{acqlink::kDemoDeviceName};
};

GuideJob::GuideJob(const QString& folder) : parts_(std::make_unique<Parts>()) {
  MainWindowServices s;
  s.messages = &parts_->ui;
  s.files = &parts_->files;
  s.clock = &parts_->clock;
  // The program's data lives in folder/data, while devices.xml sits in folder itself.
  s.programFolder = (folder + "/data").toStdString();
  s.desktop = &parts_->desktop;
  s.machine = &machine_;
  s.runner =
      SteppedHardwareRunner(machine_, parts_->selector, (folder + "/devices.xml").toStdString());
  // No makeHub: the program's own hub, so the solution is computed and shown.
  window_ = std::make_unique<frmMain>(std::move(s));
  window_->Form_Load();
  window_->show();  // the child windows count as open only while visible
}

GuideJob::~GuideJob() {
  if (window_) window_->close();
}

MainWindowHub& GuideJob::hub() {
  return static_cast<MainWindowHub&>(window_->hub());
}

frmSimMachine& GuideJob::simulator() {
  auto* sim = window_->findChild<frmSimMachine*>();
  if (!sim || !sim->isVisible()) {
    // Opens the simulator from the Window menu when it is missing or hidden, then looks it up
    // again.
    window_->menuItem("mnuWindow", 10)->trigger();
    sim = window_->findChild<frmSimMachine*>();
  }
  return *sim;
}

void GuideJob::AnswerOpenFile(const QString& file) {
  parts_->desktop.names.push_back(file);
}

RecordingOperator& GuideJob::messages() {
  return parts_->ui;
}

// Returns false so that callers can write `return Fail(...)` and leave the reason in error().
bool GuideJob::Fail(const QString& why) {
  error_ = why;
  return false;
}

bool GuideJob::SetUpTwoPlanes() {
  // As in Edit > Configuration: channel 2's accelerometer copied onto
  // channel 3, both named, two planes, OK.
  struct KeepDevice : ConfigHooks {
    void ForgetDeviceConfig(Project&) override {}
  } hooks;
  auto& m = window_->model();
  ConfigSession config(m);
  config.CopyChannel(2);
  config.PasteChannel(3);
  config.Channels.ChannelName[2] = "Inboard Brg";
  config.Channels.ChannelName[3] = "Outboard Brg";
  config.PlaneCount = 2;
  if (!config.Apply(hooks)) return Fail("the configuration was refused");
  // Any recorded message counts as a refusal, even when Apply returned true.
  if (!parts_->ui.messages.empty())
    return Fail(QString::fromStdString(parts_->ui.messages.front()));
  if (m.RunData.ResponseChannels != 2 || m.RunData.PlaneCount != 2)
    return Fail("the project has not two sensors and two planes");
  BuildOperationNames(m);
  window_->FillOperationsList();
  window_->SetupDisplay();
  return true;
}

bool GuideJob::Acquire() {
  auto* onOff = window_->findChild<QPushButton*>("CWButton1");
  if (!onOff) return Fail("no acquisition switch");
  // Created before the click, so the acquisition's timers advance on stepped time. AdvanceUntil
  // gives up at the 60000 limit. For example, with Averages 8 it steps until AvgCount reaches 8.
  test::SteppedTimers time(*window_);
  onOff->click();
  auto& m = window_->model();
  if (!m.Run().AcquisitionOn()) return Fail("acquisition did not start");
  const int averages = m.ProjectSetup.Analyzer.Averages;
  const bool full = time.AdvanceUntil([&] { return m.Run().AvgCount() >= averages; }, 60000);
  if (!full) return Fail(QString("the average stopped at %1").arg(m.Run().AvgCount()));
  // Saves while acquisition is still on, then the second click turns it off.
  window_->cmdSave_Click();
  onOff->click();
  if (m.Run().AcquisitionOn()) return Fail("acquisition did not stop");
  return parts_->ui.messages.empty() ? true
                                     : Fail(QString::fromStdString(parts_->ui.messages.front()));
}

bool GuideJob::InitialRun() {
  // Row 0 of the operations grid is the initial run.
  window_->GridOPS_Click(0);
  return Acquire();
}

void GuideJob::TypeWeightCell(frmBWeights& w, int row, int column, const QString& text) {
  w.gridBplane->setFocus();
  w.gridBplane->setCurrentCell(row, column);
  // The first character opens the cell's editor, which takes the rest.
  QTest::keyClicks(w.gridBplane, text.left(1));
  QTest::keyClicks(w.txtBplane, text.mid(1));
  QTest::keyClick(w.txtBplane, Qt::Key_Return);
}

bool GuideJob::TrialRun(int plane, double mass, double angle, bool keep) {
  auto& m = window_->model();
  // A plane's trial weight step is row 2·plane−1 and its run is row 2·plane. Plane 1 uses rows 1
  // and 2, and plane 2 uses rows 3 and 4.
  window_->GridOPS_Click(2 * plane - 1);
  auto* weights = dynamic_cast<frmBWeights*>(hub().Window(ChildWindow::Weights));
  if (!weights || !weights->isVisible()) return Fail("the trial weights window did not open");
  if (weights->plane() != plane) return Fail("the trial weights window shows another plane");
  TypeWeightCell(*weights, 1, 1, QString::number(mass));
  TypeWeightCell(*weights, 1, 2, QString::number(angle));
  // Clicks only when the state differs. The point 8 pixels in at mid height lands on the box.
  if (weights->chkKeep->isChecked() != keep)
    QTest::mouseClick(weights->chkKeep, Qt::LeftButton, {},
                      QPoint(8, weights->chkKeep->height() / 2));
  const auto& tw = m.RunData.TrialWeights[plane];
  // Compared as float because the weight and angle are stored as float. A double 20.1 would not
  // match its stored float exactly.
  if (tw.Weight[0] != static_cast<float>(mass) || tw.Angle[0] != static_cast<float>(angle))
    return Fail(
        QString("the trial weight was stored as %1 @ %2").arg(tw.Weight[0]).arg(tw.Angle[0]));
  if ((tw.KeepTrialWeight != 0) != keep) return Fail("the keep box did not take the click");

  auto& sim = simulator();
  sim.SetPlane(plane);
  sim.findChild<QPushButton*>("cmdInstallTrial")->click();
  // Exactly one weight must be on this plane after the install.
  if (machine_.Weights(plane).size() != 1) return Fail("the trial weight is not on the machine");
  window_->GridOPS_Click(2 * plane);
  if (!Acquire()) return false;
  if (!keep) {
    sim.SetPlane(plane);
    sim.findChild<QPushButton*>("cmdRemovePlane")->click();
  }
  return true;
}

bool GuideJob::TrialSolution() {
  const int planes = window_->model().RunData.PlaneCount;
  // With two planes, the solution is row 5, just after the last trial run.
  window_->GridOPS_Click(2 * planes + 1);
  if (!parts_->ui.messages.empty())
    return Fail(QString::fromStdString(parts_->ui.messages.front()));
  if (!hub().IsOpen(ChildWindow::Solution)) return Fail("the solution window did not open");
  if (!hub().solution().SolutionValid) return Fail("the solution is not valid");
  return true;
}

bool GuideJob::FitCorrections() {
  auto& m = window_->model();
  auto& sim = simulator();
  // Removes the trial weights of planes whose keep flag is zero, before the corrections go on.
  for (int plane = 1; plane <= m.RunData.PlaneCount; ++plane)
    if (!m.RunData.TrialWeights[plane].KeepTrialWeight) {
      sim.SetPlane(plane);
      sim.findChild<QPushButton*>("cmdRemovePlane")->click();
    }
  sim.findChild<QPushButton*>("cmdInstallCorrections")->click();
  // Rebuilt on each call from the weights now on the machine.
  fitted.clear();
  for (int plane = 1; plane <= m.RunData.PlaneCount; ++plane)
    for (const auto& w : machine_.Weights(plane))
      fitted += QString(" plane %1: %2").arg(plane).arg(QString::fromStdString(WeightText(w)));
  return fitted.isEmpty() ? Fail("no corrections were fitted") : true;
}

bool GuideJob::TrimRun() {
  // The trim run is the row after the solution, which is 6 for two planes.
  window_->GridOPS_Click(2 * window_->model().RunData.PlaneCount + 2);
  return Acquire();
}

}  // namespace orvella

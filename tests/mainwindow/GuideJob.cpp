#include "GuideJob.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

#include "ProjectFiles.h"
#include "SimulatedMachineWindow.h"
#include "StepRules.h"
#include "Units.h"
#include "acqlink.h"

namespace orvella {

namespace {

struct NoPrograms : CommandRunner {
  long RunAndWait(const std::vector<std::string>&) override { return -1; }
};

struct NoDesktop : DesktopServices {
  QString AskOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString AskSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
  bool AskPrinter(QWidget*, QPrinter&, int&) override { return false; }
  bool OpenDocument(const QString&) override { return true; }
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

struct GuideJob::Parts {
  QString folder;
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{LocalTime{DateFromParts(2024, 3, 5, 10, 20, 30), 0}};
  NoDesktop desktop;
  NamedDeviceSelector selector{acqlink::kDemoDeviceName};
};

GuideJob::GuideJob(const QString& folder) : parts_(std::make_unique<Parts>()) {
  parts_->folder = folder;
  MainWindowServices s;
  s.messages = &parts_->ui;
  s.files = &parts_->files;
  s.clock = &parts_->clock;
  s.programFolder = (folder + "/data").toStdString();
  s.desktop = &parts_->desktop;
  s.machine = &machine_;
  auto deferred = std::make_unique<Deferred>();
  deferred->make = [this](Model& m) {
    HardwareParts hw;
    hw.frontEnd = std::make_unique<DlFrontEndLibrary>("libcorv-never-loaded.so");
    hw.environment = std::make_shared<acqlink::Environment>();
    hw.environment->devicesPath = (parts_->folder + "/devices.xml").toStdString();
    hw.environment->time = std::make_shared<acqlink::SteppingTime>(0.05);
    hw.environment->feed = [this](double rate, int scans, std::span<float> block) {
      machine_.NextBlock(rate, scans, block);
    };
    hw.selector = &parts_->selector;
    hw.commands = std::make_unique<NoPrograms>();
    hw.machine = &machine_;
    return MakeHardwareAcquisition(m, std::move(hw));
  };
  s.runner = std::move(deferred);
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
    window_->menuItem("mnuWindow", 10)->trigger();
    sim = window_->findChild<frmSimMachine*>();
  }
  return *sim;
}

bool GuideJob::Fail(const QString& why) {
  error_ = why;
  return false;
}

bool GuideJob::SetUpTwoPlanes() {
  auto& m = window_->model();
  m.RunData.PlaneCount = 2;
  auto& c = m.ProjectSetup.Channels;
  c.ChannelType[3] = c.ChannelType[2];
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
  c.ChannelName[2] = "Inboard Brg";
  c.ChannelName[3] = "Outboard Brg";
  UpdateDerivedFactors(m);
  if (m.RunData.ResponseChannels != 2) return Fail("the project has not two sensors");
  if (!SaveProjectPart(m, 1) || !SaveProjectPart(m, 2)) return Fail("the project was not saved");
  BuildOperationNames(m);
  window_->FillOperationsList();
  window_->SetupDisplay();
  return true;
}

bool GuideJob::Acquire() {
  auto* onOff = window_->findChild<QPushButton*>("CWButton1");
  if (!onOff) return Fail("no acquisition switch");
  onOff->click();
  auto& m = window_->model();
  if (!m.AcquisitionOn) return Fail("acquisition did not start");
  const int averages = m.ProjectSetup.Analyzer.Averages;
  const bool full = QTest::qWaitFor([&] { return m.AvgCount >= averages; }, 60000);
  if (!full) return Fail(QString("the average stopped at %1").arg(m.AvgCount));
  window_->cmdSave_Click();
  onOff->click();
  if (m.AcquisitionOn) return Fail("acquisition did not stop");
  return parts_->ui.messages.empty() ? true : Fail(QString::fromStdString(parts_->ui.messages.front()));
}

bool GuideJob::InitialRun() {
  window_->GridOPS_Click(0);
  return Acquire();
}

bool GuideJob::TrialRun(int plane, double mass, double angle) {
  auto& m = window_->model();
  window_->GridOPS_Click(2 * plane - 1);
  if (!hub().IsOpen(ChildWindow::Weights)) return Fail("the trial weights window did not open");
  auto& sim = simulator();
  if (plane > 1 && !m.RunData.TrialWeights[plane - 1].KeepTrialWeight) {
    sim.SetPlane(plane - 1);
    sim.findChild<QPushButton*>("cmdRemovePlane")->click();
  }
  auto& tw = m.RunData.TrialWeights[plane];
  tw.KeepTrialWeight = kFalse;
  tw.Weight[0] = static_cast<float>(mass);
  tw.Angle[0] = static_cast<float>(angle);
  window_->WriteTrialRun();
  sim.SetPlane(plane);
  sim.findChild<QPushButton*>("cmdInstallTrial")->click();
  if (machine_.Weights(plane).size() != 1) return Fail("the trial weight is not on the machine");
  window_->GridOPS_Click(2 * plane);
  return Acquire();
}

bool GuideJob::TrialSolution() {
  const int planes = window_->model().RunData.PlaneCount;
  window_->GridOPS_Click(2 * planes + 1);
  if (!parts_->ui.messages.empty()) return Fail(QString::fromStdString(parts_->ui.messages.front()));
  if (!hub().IsOpen(ChildWindow::Solution)) return Fail("the solution window did not open");
  if (!hub().solution().SolutionValid) return Fail("the solution is not valid");
  return true;
}

bool GuideJob::FitCorrections() {
  auto& m = window_->model();
  auto& sim = simulator();
  for (int plane = 1; plane <= m.RunData.PlaneCount; ++plane)
    if (!m.RunData.TrialWeights[plane].KeepTrialWeight) {
      sim.SetPlane(plane);
      sim.findChild<QPushButton*>("cmdRemovePlane")->click();
    }
  sim.findChild<QPushButton*>("cmdInstallCorrections")->click();
  fitted.clear();
  for (int plane = 1; plane <= m.RunData.PlaneCount; ++plane)
    for (const auto& w : machine_.Weights(plane))
      fitted += QString(" plane %1: %2").arg(plane).arg(QString::fromStdString(WeightText(w)));
  return fitted.isEmpty() ? Fail("no corrections were fitted") : true;
}

bool GuideJob::TrimRun() {
  window_->GridOPS_Click(2 * window_->model().RunData.PlaneCount + 2);
  return Acquire();
}

}  // namespace orvella

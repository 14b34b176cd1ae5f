// frmMain's File, Edit, Report, Window and Help commands and the screen
// pictures they make.
#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

#include "BalanceSeam.h"
#include "DataGridView.h"
#include "FileCommands.h"
#include "HelpLauncher.h"
#include "PlotArea.h"
#include "ProjectFiles.h"
#include "ReportLauncher.h"
#include "StepRules.h"
#include "frmMain.h"

namespace orvella {

namespace {
const QString kProjectFilter = "Orvella Projects (*.orv)";

// A recent project is listed when its entry is a path: a letter starts a
// path written on Windows, "/" one written here.
bool ListedAsRecent(const std::string& entry) {
  if (entry.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(entry[0]);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/';
}
}  // namespace

void frmMain::ShowRecentProjects() {
  for (int i = 1; i <= 5; ++i) {
    const std::string entry = RightTrim(model_->AppSettings.RecentProject[i].str());
    QAction* a = mnuFile_[8 + i];
    a->setText(QString::fromStdString(entry));
    const bool listed = ListedAsRecent(entry);
    a->setVisible(listed);
    a->setEnabled(listed && !model_->Run().AcquisitionOn());
  }
}

void frmMain::mnuFile_Click(int index) {
  auto& m = *model_;
  switch (index) {
    case 1:
    case 2:
      CloseChildWindows();
      AskProjectFile(index == 1);
      break;
    case 4:
      SaveProject(m);
      break;
    case 5:
      SaveProjectAs();
      break;
    case 7:
      PrintScreen();
      break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      CloseChildWindows();
      OpenRecentProject(m, mnuFile_[index]->text().toStdString());
      AfterProjectCommand();
      break;
    case 15:
      if (m.Run().AcquisitionOn()) {
        m.ui().ShowMessage("Turn off the Analyzer prior to exiting.");
      } else {
        close();
      }
      break;
    default:
      break;
  }
}

void frmMain::AskProjectFile(bool isNew) {
  auto& m = *model_;
  for (;;) {
    if (!MayCreateProject(m)) return;
    const QString folder = QString::fromStdString(FolderOfPath(m.ProjectPath));
    const QString chosen = isNew ? services_.desktop->AskSaveFileName(this, folder, kProjectFilter)
                                 : services_.desktop->AskOpenFileName(this, folder, kProjectFilter);
    const AskResult result = OpenChosenProject(m, isNew, chosen.toStdString());
    AfterProjectCommand();
    if (result != AskResult::Retry) return;
  }
}

void frmMain::AfterProjectCommand() {
  auto& m = *model_;
  services_.runner->CloseDevices(m);
  BuildOperationNames(m);
  FillOperationsList();
  ArrangeWindow();
  ShowProjectNowOpen();
}

// The run summary, plots and grid as the project now open holds them, not
// as the project before it left them. Loading a project sizes the blocks
// afresh, empty: the current step's stored blocks are read as a step change
// reads them.
void frmMain::ShowProjectNowOpen() {
  auto& m = *model_;
  if (!m.Run().AcquisitionOn()) LoadProjectPart(m, 3);
  SetRunTitle(CurrentRunTitle(m));
  PlotTheData();
  RefreshDataGrid();
}

void frmMain::SaveProjectAs() {
  auto& m = *model_;
  if (!MayCreateProject(m)) return;
  const QString chosen = services_.desktop->AskSaveFileName(
      this, QString::fromStdString(FolderOfPath(m.ProjectPath)), kProjectFilter);
  if (chosen.isEmpty()) return;
  // A failed copy has been reported; the open project is saved all the same.
  CopyProjectAs(m, chosen.toStdString());
  SaveProjectParts(m, {1, 2});
  if (!SaveWindowLayout(m))
    m.ui().ShowMessage(WindowLayoutFailureText(m), MessageIcon::Exclamation);
}

void frmMain::mnuEdit_Click(int index) {
  auto& m = *model_;
  switch (index) {
    case 1:
      if (const auto change = hub_->ShowConfiguration()) {
        if (change->hardwareReinit) services_.runner->ReinitHardware();
        BuildOperationNames(m);
        FillOperationsList();
        SetupDisplay();
        if (hub_->IsOpen(ChildWindow::Weights)) hub_->SetupBWeights();
      }
      break;
    case 2:
      hub_->ShowDisplayPrefs();
      break;
    case 4:
      CopyScreen();
      break;
    case 5:
      CopyRegionToClipboard(plots_);
      break;
    case 6:
      CopyRegionToClipboard(frameVibData_);
      break;
    default:
      break;
  }
}

void frmMain::mnuReport_Click(int index) {
  if (index == 1) hub_->ShowBalanceReport();
  if (index == 2) ShowConfigReport();
}

void frmMain::ShowConfigReport() {
  const std::string file = WriteConfigReportFile(*model_);
  if (!file.empty()) OpenReportFile(*services_.hubServices.reportLauncher, file, this);
}

void frmMain::ToggleWindow(ChildWindow w, int menuIndex) {
  if (hub_->IsOpen(w)) {
    hub_->Close(w);
    mnuWindow_[menuIndex]->setChecked(false);
  } else {
    hub_->Show(w);
    mnuWindow_[menuIndex]->setChecked(true);
  }
}

void frmMain::mnuWindow_Click(int index) {
  switch (index) {
    case 4:
      ToggleWindow(ChildWindow::Toolkit, 4);
      break;
    case 5:
      ToggleWindow(ChildWindow::Picture, 5);
      break;
    case 6:
      ToggleWindow(ChildWindow::Comments, 6);
      break;
    case 8:
      ToggleWindow(ChildWindow::Projects, 8);
      break;
    case 10:
      ShowSimulatedMachine();
      break;
    default:
      break;  // Window 1 and 2 have no action
  }
}

std::string frmMain::HelpFile() const {
  if (!services_.helpFile.empty()) return services_.helpFile;
  return HelpDocumentPath().toStdString();  // the toolkit's lookup
}

void frmMain::mnuHelp_Click(int index) {
  if (index == 1 || index == 2) {
    const QString file = QString::fromStdString(HelpFile());
    if (!QFileInfo::exists(file)) {
      model_->ui().ShowMessage("The help document was not found:\n" + file.toStdString(),
                               MessageIcon::Exclamation);
    } else if (!services_.desktop->OpenDocument(file)) {
      model_->ui().ShowMessage(
          "No program is set up on this desktop to show the help document:\n" + file.toStdString(),
          MessageIcon::Exclamation);
    }
  } else if (index == 3) {
    hub_->ShowAbout();
  }
}

// The configuration dialog's hooks.
void frmMain::ForgetDeviceConfig(Model& m) {
  services_.runner->ForgetDeviceConfig(m);
}

void frmMain::OpenHelp(int) {
  mnuHelp_Click(2);
}

// The project browser opens projects the way the File menu does: the open
// project is saved and its other child windows close (keeping their open
// flags), the acquisition devices close, and once the project is loaded the
// operations are rebuilt for it.
void frmMain::BrowserProjectAboutToOpen(const std::string&) {
  CloseChildWindows(true);
  services_.runner->CloseDevices(*model_);
}

void frmMain::BrowserProjectOpened() {
  BuildOperationNames(*model_);
  FillOperationsList();
  ArrangeWindow();
  ShowProjectNowOpen();
}

void frmMain::mnuPUmtgFile_Click(int index) {
  if (index == 1) hub_->PictureLoad();
  if (index == 2) hub_->PictureRemove();
}

// ---------------------------------------------------------------- pictures

void frmMain::CopyScreen() {
  picture1_ = grab().toImage();
  QGuiApplication::clipboard()->clear();
  QGuiApplication::clipboard()->setImage(picture1_);
}

void frmMain::CopyRegionToClipboard(QWidget* area) {
  const QRect region(area->mapTo(this, QPoint(0, 0)), area->size());
  QGuiApplication::clipboard()->clear();
  picture1_ = grab(region).toImage();
  QGuiApplication::clipboard()->setImage(picture1_);
}

void frmMain::PrintScreen() {
  picture1_ = grab().toImage();
  QPrinter printer(QPrinter::HighResolution);
  int copies = 1;
  if (!services_.desktop->AskPrinter(this, printer, copies)) return;
  for (int copy = 0; copy < copies; ++copy) {
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setImage(picture1_);
    PrintPictureFitted(printer, picture1_);
  }
}

void frmMain::PrintPictureFitted(QPrinter& printer, const QImage& picture) {
  if (picture.isNull()) return;
  // The picture's physical size at the screen's 96 dots per inch, in inches.
  const double width = picture.width() / 96.0, height = picture.height() / 96.0;
  printer.setPageOrientation(LandscapeFor(width, height) ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
  const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
  const PrintFit fit = FitPicture(width, height, area.width(), area.height());
  QPainter painter;
  if (!painter.begin(&printer)) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, fit.width, fit.height), picture);
  painter.end();
}

}  // namespace orvella

// frmMain's command table, its File, Edit, Report, Window and Help commands
// and the screen pictures they make.
#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

#include "mainwindow/core/BalanceSeam.h"
#include "mainwindow/core/FileCommands.h"
#include "mainwindow/core/StepRules.h"
#include "mainwindow/ui/DataGridView.h"
#include "mainwindow/ui/PlotArea.h"
#include "mainwindow/ui/frmMain.h"
#include "model/ProjectFiles.h"
#include "toolkit/ui/HelpLauncher.h"
#include "weights/ui/ReportLauncher.h"

namespace orvella {

namespace {
// The one file filter every project dialog here uses: the new and open dialogs, the new-project
// choice after a refusal, and Save As.
const QString kProjectFilter = "Orvella Projects (*.orv)";

// A recent project is listed when its entry is a path: a letter starts a
// path written on Windows, "/" one written here.
bool ListedAsRecent(const std::string& entry) {
  // An empty entry is never listed, and testing it first keeps entry[0] in range. For example
  // "C:\jobs\pump.orv" and "/home/jobs/pump.orv" are listed, while an entry starting with a digit,
  // a space or a dot is hidden.
  if (entry.empty()) return false;
  // The first byte is compared as unsigned, so a byte above 127 can never match the letter or "/"
  // ranges.
  const unsigned char c = static_cast<unsigned char>(entry[0]);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/';
}

// A separator row carries only its menu, its item number and kSeparator; every other field keeps
// Command's defaults.
Command Separator(MenuId menu, int index) {
  Command c;
  c.menu = menu;
  c.index = index;
  c.flags = kSeparator;
  return c;
}
}  // namespace

// The rows are listed in menu order, but each row's index is the number that Item and the
// mnu*_Click handlers use to find it, not its position. So Export Run Data is listed between items
// 7 and 8 yet keeps index 16.
std::vector<Command> frmMain::CommandRows() {
  using M = MenuId;
  const QKeySequence none;
  std::vector<Command> rows = {
      {M::File,
       1,
       "&New Orvella File...",
       QKeySequence("Ctrl+N"),
       kProjectCommand,
       {},
       none,
       [this] { NewOrOpenProject(true); }},
      {M::File,
       2,
       "&Open Orvella File...",
       QKeySequence("Ctrl+O"),
       kProjectCommand,
       {},
       none,
       [this] { NewOrOpenProject(false); }},
      Separator(M::File, 3),
      {M::File,
       4,
       "&Save Orvella File",
       QKeySequence("Ctrl+S"),
       0,
       {},
       none,
       [this] { SaveProject(*model_); }},
      {M::File, 5, "Save &As...", none, kProjectCommand, {}, none, [this] { SaveProjectAs(); }},
      Separator(M::File, 6),
      {M::File,
       7,
       "&Print Screen...",
       QKeySequence("Ctrl+P"),
       0,
       {},
       none,
       [this] { PrintScreen(); }},
      // Every run's speed and readings as CSV, for a spreadsheet.
      {M::File, 16, "&Export Run Data (CSV)...", none, 0, {}, none, [this] { ExportRunData(); }},
      Separator(M::File, 8),
  };
  // The recently used projects; ShowRecentProjects gives them captions.
  for (int i = 9; i <= 13; ++i)
    rows.push_back(
        {M::File, i, {}, none, kHidden | kProjectCommand, {}, none, [this, i] { OpenRecent(i); }});
  // The remaining rows are appended after the recent-project rows, keeping the File menu's order:
  // separator 14, then Exit.
  rows.insert(
      rows.end(),
      {
          Separator(M::File, 14),
          {M::File, 15, "E&xit", QKeySequence("Ctrl+Q"), 0, {}, none, [this] { ExitProgram(); }},

          {M::Edit,
           1,
           "&Configuration...",
           QKeySequence("Ctrl+Z"),
           kProjectCommand,
           {},
           none,
           [this] { EditConfiguration(); }},
          {M::Edit,
           2,
           "&Display Preferences...",
           none,
           0,
           {},
           none,
           [this] { hub_->ShowDisplayPrefs(); }},
          Separator(M::Edit, 3),
          {M::Edit,
           4,
           "Copy Screen",
           QKeySequence("Ctrl+C"),
           0,
           {},
           none,
           [this] { CopyScreen(); }},
          {M::Edit,
           5,
           "Copy &Plot Window",
           none,
           0,
           {},
           none,
           [this] { CopyRegionToClipboard(plots_); }},
          {M::Edit,
           6,
           "Copy &Vibration Data",
           none,
           0,
           {},
           none,
           [this] { CopyRegionToClipboard(frameVibData()); }},

          {M::Control,
           1,
           "&Start / Stop Acquisition",
           QKeySequence(Qt::Key_F5),
           0,
           {},
           none,
           [this] { ToggleAcquisitionSwitch(); }},
          {M::Control, 2, "&Pause / Continue ACQ", none, 0, {}, none, [this] { PauseContinue(); }},
          Separator(M::Control, 3),
          {M::Control,
           4,
           "Save Balance Operation Data",
           none,
           0,
           {},
           none,
           [this] { cmdSave_Click(); }},
          {M::Control, 5, "Select &Device...", none, 0, {}, none, [this] { SelectDevice(); }},
      });
  // One item per step of the procedure; ShowOperationMenu gives them captions.
  for (int i = 0; i < kOperationNames; ++i)
    rows.push_back({M::Operations, i, {}, none, kCheckable | kHidden, {}, none, [this, i] {
                      // The lambda keeps its own copy of i, so Operations item i always goes to
                      // step i. Unlike the other menus, these items count from 0.
                      ops_->GoToStep(i);
                    }});
  // Window items 1 and 2 have no handler. Report 1 is listed disabled but still has a handler.
  rows.insert(rows.end(),
              {
                  // The solution window runs item 1 while the menu keeps it disabled.
                  {M::Report,
                   1,
                   "Balance &Solution",
                   none,
                   kDisabled,
                   {},
                   none,
                   [this] { hub_->ShowBalanceReport(); }},
                  {M::Report,
                   2,
                   "Balance &Configuration",
                   none,
                   0,
                   {},
                   none,
                   [this] { ShowConfigReport(); }},

                  // Item 2 stays disabled; its check mark shows the trial-weights window.
                  {M::Window, 1, "Vibration &Data", none, kDisabled, {}, none, {}},
                  {M::Window, 2, "Balance &Weights", none, kCheckable | kDisabled, {}, none, {}},
                  Separator(M::Window, 3),
                  {M::Window,
                   4,
                   "Balance &Toolkit",
                   none,
                   kCheckable,
                   {"cmdToolkit", "Toolkit", QStyle::SP_FileDialogDetailedView, nullptr},
                   none,
                   [this] { ToggleWindow(ChildWindow::Toolkit, 4); }},
                  {M::Window,
                   5,
                   "Machine &Graphic",
                   none,
                   kCheckable,
                   {"cmdMTG", "Machine", QStyle::SP_DesktopIcon, nullptr},
                   none,
                   [this] { ToggleWindow(ChildWindow::Picture, 5); }},
                  {M::Window,
                   6,
                   "User &Comments",
                   none,
                   kCheckable,
                   {"cmdComments", "Comments", QStyle::SP_FileDialogContentsView, nullptr},
                   none,
                   [this] { ToggleWindow(ChildWindow::Comments, 6); }},
                  Separator(M::Window, 7),
                  {M::Window,
                   8,
                   "Orvella &Projects",
                   none,
                   kCheckable,
                   {"cmdLView", "Projects", QStyle::SP_DirOpenIcon, "Orvella Projects"},
                   none,
                   [this] { ToggleWindow(ChildWindow::Projects, 8); }},
                  Separator(M::Window, 9),
                  {M::Window,
                   10,
                   "Machine &Simulator...",
                   none,
                   0,
                   {},
                   none,
                   [this] { ShowSimulatedMachine(); }},

                  // F1 opens the help as item 2 does; the menu shows no key for it.
                  {M::Help, 1, "&Orvella Help", none, 0, {}, none, [this] { OpenHelpDocument(); }},
                  {M::Help,
                   2,
                   "&What's This Help",
                   none,
                   0,
                   {},
                   QKeySequence(Qt::Key_F1),
                   [this] { OpenHelpDocument(); }},
                  {M::Help, 3, "&About Orvella", none, 0, {}, none, [this] { hub_->ShowAbout(); }},

                  {M::PlotCopy,
                   1,
                   "Copy &Plot Window",
                   none,
                   0,
                   {},
                   none,
                   [this] { CopyRegionToClipboard(plots_); }},
                  {M::PictureFile,
                   1,
                   "Load Machine Picture",
                   none,
                   0,
                   {},
                   none,
                   [this] { hub_->PictureLoad(); }},
                  {M::PictureFile,
                   2,
                   "Remove Machine Picture",
                   none,
                   0,
                   {},
                   none,
                   [this] { hub_->PictureRemove(); }},
              });
  // The rows are returned in the order built: File, Edit, Control, Operations, Report, Window,
  // Help, then the plot-copy and picture-file menus.
  return rows;
}

// Each mnu*_Click runs the row with that menu and index from CommandRows. For example,
// mnuFile_Click(16) exports the run data and mnuACQ_Click(5) opens the device selection.
void frmMain::mnuFile_Click(int index) {
  commands_->Run(MenuId::File, index);
}

void frmMain::mnuEdit_Click(int index) {
  commands_->Run(MenuId::Edit, index);
}

void frmMain::mnuACQ_Click(int index) {
  commands_->Run(MenuId::Control, index);
}

void frmMain::mnuReport_Click(int index) {
  commands_->Run(MenuId::Report, index);
}

void frmMain::mnuWindow_Click(int index) {
  commands_->Run(MenuId::Window, index);
}

void frmMain::mnuHelp_Click(int index) {
  commands_->Run(MenuId::Help, index);
}

void frmMain::mnuPUmtgFile_Click(int index) {
  commands_->Run(MenuId::PictureFile, index);
}

// Recent entries 1 to 5 fill File items 9 to 13, since item 8 + i shows entry i. An entry is
// right-trimmed before use, so trailing padding never reaches the caption or the path test.
void frmMain::ShowRecentProjects() {
  for (int i = 1; i <= 5; ++i) {
    const std::string entry = RightTrim(model_->AppSettings.RecentProject[i].str());
    QAction* a = Item(MenuId::File, 8 + i);
    a->setText(QString::fromStdString(entry));
    const bool listed = ListedAsRecent(entry);
    a->setVisible(listed);
    // A listed entry stays visible while acquisition is on, but it is disabled.
    a->setEnabled(listed && !model_->Run().AcquisitionOn());
  }
}

// The child windows are closed before the file dialog opens, which also saves the project's set-up
// and runs.
void frmMain::NewOrOpenProject(bool isNew) {
  CloseChildWindows();
  AskProjectFile(isNew);
}

// The caption of File item index, as ShowRecentProjects wrote it, is the path that gets opened.
void frmMain::OpenRecent(int index) {
  auto& m = *model_;
  CloseChildWindows();
  const std::string caption = Item(MenuId::File, index)->text().toStdString();
  std::string refusal;
  // Only a refusal with a reason leads to the refused-project offer. Any other failure goes
  // straight on to AfterProjectCommand, which runs in every case.
  if (!OpenRecentProject(m, caption, &refusal) && !refusal.empty())
    OfferRefusedProject(refusal, Trim(caption), true);
  AfterProjectCommand();
}

// Exit is refused while acquisition is on. Otherwise close() ends the window through closeEvent,
// just as the title bar's close does.
void frmMain::ExitProgram() {
  auto& m = *model_;
  if (m.Run().AcquisitionOn()) {
    m.ui().ShowMessage("Turn off the Analyzer prior to exiting.");
  } else {
    close();
  }
}

void frmMain::AskProjectFile(bool isNew) {
  auto& m = *model_;
  // The loop asks again only while OpenChosenProject returns Retry. MayCreateProject returning
  // false ends it before any dialog is shown.
  for (;;) {
    if (!MayCreateProject(m)) return;
    const QString folder = QString::fromStdString(FolderOfPath(m.ProjectPath));
    const QString chosen = isNew ? services_.desktop->AskSaveFileName(this, folder, kProjectFilter)
                                 : services_.desktop->AskOpenFileName(this, folder, kProjectFilter);
    std::string refusal;
    const AskResult result = OpenChosenProject(m, isNew, chosen.toStdString(), &refusal);
    if (result == AskResult::Damaged) {
      const std::string name = RightTrim(chosen.toStdString());
      // The last four characters, the ".orv" extension, are dropped, so "C:/jobs/pump.orv" is
      // offered as "C:/jobs/pump".
      OfferRefusedProject(refusal, name.substr(0, name.size() - 4), true);
    }
    // The window is refreshed after every attempt, including one that will be retried.
    AfterProjectCommand();
    if (result != AskResult::Retry) return;
  }
}

// The loop keeps asking until a project is open. Without canCancel, a Cancel is not honoured: it
// falls to the else branch and tries the readable copy.
void frmMain::OfferRefusedProject(const std::string& refusal, const std::string& damagedBase,
                                  bool canCancel) {
  auto& m = *model_;
  const QString text = QString::fromStdString(RefusedProjectQuestion(refusal));
  for (;;) {
    const RefusedChoice choice = services_.desktop->AskRefusedProject(this, text, canCancel);
    if (choice == RefusedChoice::Cancel && canCancel) return;
    if (choice == RefusedChoice::NewProject) {
      const QString folder = QString::fromStdString(FolderOfPath(damagedBase));
      const QString chosen = services_.desktop->AskSaveFileName(this, folder, kProjectFilter);
      // An empty name (the dialog was dismissed) or a failed new project leaves the loop to ask
      // the question again.
      if (!chosen.isEmpty() && StartNewProjectAs(m, chosen.toStdString(), damagedBase)) return;
    } else if (OpenReadableCopy(m, damagedBase)) {
      return;
    }
  }
}

// The order of steps matters here. The devices close first, the operation names are rebuilt before
// the list is filled from them, and the device label comes last.
void frmMain::AfterProjectCommand() {
  auto& m = *model_;
  services_.runner->CloseDevices(m);
  BuildOperationNames(m);
  FillOperationsList();
  ArrangeWindow();
  ShowProjectNowOpen();
  ShowDeviceInUse();
}

// The run summary, plots and grid as the project now open holds them, not
// as the project before it left them. Loading a project sizes the blocks
// afresh, empty: the current step's stored blocks are read as a step change
// reads them.
void frmMain::ShowProjectNowOpen() {
  auto& m = *model_;
  // The project resumes in the mode its companion file keeps.
  storedMode_ = ResumeStoredMode(m);
  ShowStoredMode();
  // Part 3 is read only while acquisition is off. With acquisition on, the current blocks are left
  // as they stand.
  if (!m.Run().AcquisitionOn()) LoadProjectPart(m, 3);
  SetRunTitle(CurrentRunTitle(m));
  PlotTheData();
  RefreshDataGrid();
}

// Save As does nothing when MayCreateProject refuses or the dialog is dismissed with an empty
// name; nothing is copied or saved.
void frmMain::SaveProjectAs() {
  auto& m = *model_;
  if (!MayCreateProject(m)) return;
  const QString chosen = services_.desktop->AskSaveFileName(
      this, QString::fromStdString(FolderOfPath(m.ProjectPath)), kProjectFilter);
  if (chosen.isEmpty()) return;
  // A failed copy has been reported; the open project is saved all the same.
  CopyProjectAs(m, chosen.toStdString());
  // Parts 1 and 2 of the open project are saved after the copy. A failure to save the window
  // layout is reported with an exclamation icon and ends nothing else.
  SaveProjectParts(m, {1, 2});
  if (!SaveWindowLayout(m))
    m.ui().ShowMessage(WindowLayoutFailureText(m), MessageIcon::Exclamation);
}

// All of this runs only when the configuration dialog returns a change. The hardware is
// reinitialised first, and the operation names are rebuilt before the stored mode is checked and
// the list is filled.
void frmMain::EditConfiguration() {
  auto& m = *model_;
  if (const auto change = hub_->ShowConfiguration()) {
    if (change->hardwareReinit) services_.runner->ReinitHardware();
    BuildOperationNames(m);
    // A set-up that no longer fits the stored coefficients ends their mode.
    if (!StoredModeStillFits(m, storedMode_)) ShowStoredMode();
    FillOperationsList();
    SetupDisplay();
    // The run summary names the channels as they are now called.
    SetRunTitle(CurrentRunTitle(m));
    // The trial-weights set-up is redone only while its window is open.
    if (hub_->IsOpen(ChildWindow::Weights)) hub_->SetupBWeights();
  }
}

// An empty file name means no report was written, so no viewer is opened.
void frmMain::ShowConfigReport() {
  const std::string file = WriteConfigReportFile(*model_);
  if (!file.empty()) OpenReportFile(*services_.hubServices.reportLauncher, file, this);
}

// The Window item's check mark follows the window's new state. menuIndex is the item number 4, 5,
// 6 or 8 from CommandRows.
void frmMain::ToggleWindow(ChildWindow w, int menuIndex) {
  if (hub_->IsOpen(w)) {
    hub_->Close(w);
    Item(MenuId::Window, menuIndex)->setChecked(false);
  } else {
    hub_->Show(w);
    Item(MenuId::Window, menuIndex)->setChecked(true);
  }
}

// A non-empty help file from the services overrides the toolkit's lookup.
std::string frmMain::HelpFile() const {
  if (!services_.helpFile.empty()) return services_.helpFile;
  return HelpDocumentPath().toStdString();  // the toolkit's lookup
}

void frmMain::OpenHelpDocument() {
  const QString file = QString::fromStdString(HelpFile());
  // The two failures get different messages: a missing file, and a file that no program on the
  // desktop can open.
  if (!QFileInfo::exists(file)) {
    model_->ui().ShowMessage("The help document was not found:\n" + file.toStdString(),
                             MessageIcon::Exclamation);
  } else if (!services_.desktop->OpenDocument(file)) {
    model_->ui().ShowMessage(
        "No program is set up on this desktop to show the help document:\n" + file.toStdString(),
        MessageIcon::Exclamation);
  }
}

// The configuration dialog's hooks.
void frmMain::ForgetDeviceConfig(Project& m) {
  services_.runner->ForgetDeviceConfig(m);
  ShowDeviceInUse();
}

// The topic is ignored; every request runs Help item 2, which opens the same document as item 1.
void frmMain::OpenHelp(int) {
  mnuHelp_Click(2);
}

// The project browser opens projects the way the File menu does: the open
// project is saved and its other child windows close (keeping their open
// flags), the acquisition devices close, and once the project is loaded the
// operations are rebuilt for it.
void frmMain::BrowserProjectAboutToOpen(const std::string&) {
  // Passing true keeps the project browser open while the other child windows close. The devices
  // close so that the next start reads the new project's device.
  CloseChildWindows(true);
  services_.runner->CloseDevices(*model_);
}

// This matches AfterProjectCommand's refresh except for the device label, and the devices were
// already closed in BrowserProjectAboutToOpen.
void frmMain::BrowserProjectOpened() {
  BuildOperationNames(*model_);
  FillOperationsList();
  ArrangeWindow();
  ShowProjectNowOpen();
}

// ---------------------------------------------------------------- pictures

void frmMain::CopyScreen() {
  // The whole window is kept in picture1_ as the last capture before it goes on the clipboard.
  picture1_ = grab().toImage();
  QGuiApplication::clipboard()->clear();
  QGuiApplication::clipboard()->setImage(picture1_);
}

void frmMain::CopyRegionToClipboard(QWidget* area) {
  // The region is in the main window's coordinates: the area's top-left corner mapped into this
  // window, with the area's size. For example, a plot area at (0, 30) in this window with a size
  // of 800×500 grabs that 800×500 rectangle.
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
  // Each copy puts the picture on the clipboard again and then prints it as its own painted job
  // through PrintPictureFitted.
  for (int copy = 0; copy < copies; ++copy) {
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setImage(picture1_);
    PrintPictureFitted(printer, picture1_);
  }
}

void frmMain::PrintPictureFitted(QPrinter& printer, const QImage& picture) {
  // A null picture prints nothing, not even an empty page.
  if (picture.isNull()) return;
  // The picture's physical size at the screen's 96 dots per inch, in inches.
  const double width = picture.width() / 96.0, height = picture.height() / 96.0;
  // The orientation is set before the printable area is read, so the area measured below matches
  // the page as it will be printed.
  printer.setPageOrientation(LandscapeFor(width, height) ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
  // This is the printable area in the printer's device pixels at its own resolution, which is the
  // unit FitPicture fits the picture into.
  const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
  const PrintFit fit = FitPicture(width, height, area.width(), area.height());
  QPainter painter;
  // If the printer cannot be opened for painting, the function returns without drawing.
  if (!painter.begin(&printer)) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The picture is drawn from the painter's origin at the fitted size, scaled from its pixel size.
  painter.drawImage(QRectF(0, 0, fit.width, fit.height), picture);
  painter.end();
}

}  // namespace orvella

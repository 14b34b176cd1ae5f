/*
 * Opens report files and starts viewer programs, falling back to the program's own report window.
 * DesktopReportLauncher finds the opener on the PATH, runs it as an unparented QProcess and turns
 * its exit into a shown or not-shown answer for an optional callback; OpenFile is OpenReport with
 * no callback. OpenReportFile hands OpenReport a callback that opens frmReportView when the answer
 * is false, and opens that window at once when no opener is found.
 */
#include "weights/ui/ReportLauncher.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

#include "auxiliary/ui/frmReportView.h"

namespace orvella {

bool DesktopReportLauncher::OpenFile(const std::string& path) {
  return OpenReport(path, {});
}

bool DesktopReportLauncher::OpenReport(const std::string& path,
                                       std::function<void(bool shown)> done) {
  // An empty result means the opener is not on the PATH; returning false lets the caller fall back
  // at once.
  const QString opener = QStandardPaths::findExecutable(QString::fromStdString(opener_));
  if (opener.isEmpty()) return false;
  // Not a child of any window: closing the window must not end the viewer,
  // and the opener may run until the viewer closes.
  auto* process = new QProcess;
  process->setProgram(opener);
  process->setArguments({QString::fromStdString(path)});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // The process is freed with deleteLater because this runs inside one of its own signals.
  const auto answer = [process, done](bool shown) {
    process->deleteLater();
    if (done) done(shown);
  };
  QObject::connect(process, &QProcess::finished, process,
                   [answer](int exitCode, QProcess::ExitStatus status) {
                     // Only a normal exit with code 0 counts as shown; a crash or, say, exit code
                     // 2 gives false and so the fallback.
                     answer(status == QProcess::NormalExit && exitCode == 0);
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [answer](QProcess::ProcessError error) {
                     // A process that fails to start emits no finished signal, so this is its only
                     // answer; other errors are left to finished.
                     if (error == QProcess::FailedToStart) answer(false);
                   });
  process->start();
  // True means the opener was started, not that the file was shown.
  return true;
}

bool DesktopReportLauncher::StartProgram(const std::string& program,
                                         const std::vector<std::string>& arguments) {
  const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
  if (found.isEmpty()) return false;
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(found, args);
}

QWidget* OpenReportFile(ReportLauncher& launcher, const std::string& path, QWidget* owner,
                        std::optional<ReportPlot> plot) {
  const QString file = QString::fromStdString(path);
  // The callback may run after the owner is destroyed; the QPointer then yields null and the
  // window opens without an owner.
  QPointer<QWidget> ownerLater(owner);
  const auto answered = [file, ownerLater, plot](bool shown) {
    if (!shown) frmReportView::Open(file, ownerLater.data(), plot);
  };
  // Null here means the launcher took the file; any report window comes later from the callback.
  if (launcher.OpenReport(path, answered)) return nullptr;
  return frmReportView::Open(file, owner, std::move(plot));
}

bool LaunchReportViewer(ReportLauncher& launcher, const ViewerLaunch& launch,
                        std::optional<ReportPlot> plot) {
  if (launch.kind == ViewerLaunch::Kind::OpenFile) {
    // True even when no viewer exists, because the report window is opened now or later instead.
    OpenReportFile(launcher, launch.file, nullptr, std::move(plot));
    return true;
  }
  return launcher.StartProgram(launch.program, launch.arguments);
}

}  // namespace orvella

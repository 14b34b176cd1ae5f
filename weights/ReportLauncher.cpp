/*
 * Implements the Qt launcher: a file opens by its local-file URL, a program is looked up on the
 * PATH and started detached, and LaunchReportViewer chooses between them by the launch's kind.
 */
#include "ReportLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace orvella {

bool DesktopReportLauncher::OpenFile(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool DesktopReportLauncher::StartProgram(const std::string& program,
                                         const std::vector<std::string>& arguments) {
  const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
  // An empty path means no executable was found, so nothing starts.
  if (found.isEmpty()) return false;
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(found, args);
}

bool LaunchReportViewer(ReportLauncher& launcher, const ViewerLaunch& launch) {
  // Every other kind starts a program.
  if (launch.kind == ViewerLaunch::Kind::OpenFile) return launcher.OpenFile(launch.file);
  return launcher.StartProgram(launch.program, launch.arguments);
}

}  // namespace orvella

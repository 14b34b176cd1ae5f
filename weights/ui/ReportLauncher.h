// Starts the report viewer the display preferences chose. The solution
// window and the main window start it through this seam so tests record
// what would start.
//
// A report file opens in the desktop's viewer (xdg-open). When there is
// none, or the viewer reports that it could not show the file, the report
// opens in the program's own read-only report window instead, so a report
// is never silently not shown.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "auxiliary/ui/ReportPdf.h"
#include "weights/core/SolutionView.h"

class QWidget;

namespace orvella {

class ReportLauncher {
 public:
  virtual ~ReportLauncher() = default;
  // Opens a file with the desktop's program for it; false when none opens it.
  virtual bool OpenFile(const std::string& path) = 0;
  // Starts a program with arguments, not waiting for it; false when it is
  // not installed or cannot start.
  virtual bool StartProgram(const std::string& program,
                            const std::vector<std::string>& arguments) = 0;
  // Opens a report file like OpenFile. When it returns true, `done` may run
  // later from the event loop with the viewer's answer: false when it could
  // not show the file. A launcher that cannot tell never calls it.
  virtual bool OpenReport(const std::string& path, std::function<void(bool shown)> done) {
    (void)done;
    return OpenFile(path);
  }
};

// Files open with the desktop's opener program (xdg-open, found on the
// PATH), watched until it exits: a non-zero exit is a failure. Programs
// start with QProcess::startDetached and an argument list (never a shell
// line) when found on the PATH.
class DesktopReportLauncher : public ReportLauncher {
 public:
  explicit DesktopReportLauncher(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
  bool OpenFile(const std::string& path) override;
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  bool OpenReport(const std::string& path, std::function<void(bool shown)> done) override;

 private:
  std::string opener_;
};

// Opens a report file through the launcher, falling back to the report
// window (a top-level window of `owner`, deleted when closed) when no viewer
// opens it. Returns the report window when it opened at once, else null.
// `plot`: the solution's polar plot, for the report window's PDF.
QWidget* OpenReportFile(ReportLauncher& launcher, const std::string& path, QWidget* owner = nullptr,
                        std::optional<ReportPlot> plot = {});

// Starts the viewer; false when it could not be started. A report file that
// no viewer opens is shown in the report window (true), whose PDF then
// ends with `plot` as `orvella-cli report --pdf` does.
bool LaunchReportViewer(ReportLauncher& launcher, const ViewerLaunch& launch,
                        std::optional<ReportPlot> plot = {});

}  // namespace orvella

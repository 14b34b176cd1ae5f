// Starts the report viewer the display preferences chose. The solution
// window starts it through this seam so tests record what would start.
#pragma once

#include <string>
#include <vector>

#include "SolutionView.h"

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
};

// QDesktopServices for files; QProcess::startDetached with an argument list
// (never a shell line) for programs found on the PATH.
class DesktopReportLauncher : public ReportLauncher {
 public:
  bool OpenFile(const std::string& path) override;
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;
};

// Starts the viewer; false when it could not be started.
bool LaunchReportViewer(ReportLauncher& launcher, const ViewerLaunch& launch);

}  // namespace orvella

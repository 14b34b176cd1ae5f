/*
 * Thin wrappers that let the main window run the solution check and write the configuration report
 * under its own file name.
 */
#include "mainwindow/core/BalanceSeam.h"

#include "mainwindow/core/ConfigReport.h"
#include "mainwindow/core/SolutionChecks.h"

namespace orvella {

bool SolutionDataComplete(Project& m) {
  return CheckSolutionData(m);
}

std::string WriteConfigReportFile(Project& m) {
  const std::string name = ConfigReportFileName(m);
  return WriteConfigReport(m, name) ? name : std::string{};
}

}  // namespace orvella

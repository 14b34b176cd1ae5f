#include "mainwindow/core/BalanceSeam.h"

#include "mainwindow/core/ConfigReport.h"
#include "mainwindow/core/SolutionChecks.h"

namespace orvella {

bool SolutionDataComplete(Model& m) {
  return CheckSolutionData(m);
}

std::string WriteConfigReportFile(Model& m) {
  const std::string name = ConfigReportFileName(m);
  return WriteConfigReport(m, name) ? name : std::string{};
}

}  // namespace orvella

#include "BalanceSeam.h"

#include "ConfigReport.h"
#include "SolutionChecks.h"

namespace orvella {

bool SolutionDataComplete(Model& m) {
  return CheckSolutionData(m);
}

std::string WriteConfigReportFile(Model& m) {
  const std::string name = ConfigReportFileName(m);
  return WriteConfigReport(m, name) ? name : std::string{};
}

}  // namespace orvella

#include "BalanceSeam.h"

#if __has_include("SolutionChecks.h")
#include "SolutionChecks.h"
#define ORVELLA_HAS_SOLUTION_CHECKS 1
#endif
#if __has_include("ConfigReport.h")
#include "ConfigReport.h"
#define ORVELLA_HAS_CONFIG_REPORT 1
#endif

namespace orvella {

bool SolutionDataComplete(Model& m) {
#ifdef ORVELLA_HAS_SOLUTION_CHECKS
  return CheckSolutionData(m);
#else
  (void)m;
  return false;
#endif
}

bool ConfigReportAvailable() {
#ifdef ORVELLA_HAS_CONFIG_REPORT
  return true;
#else
  return false;
#endif
}

std::string WriteConfigReportFile(Model& m) {
#ifdef ORVELLA_HAS_CONFIG_REPORT
  const std::string name = ConfigReportFileName(m);
  return WriteConfigReport(m, name) ? name : std::string{};
#else
  (void)m;
  return {};
#endif
}

}  // namespace orvella

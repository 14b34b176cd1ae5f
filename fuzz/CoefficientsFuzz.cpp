// Feeds arbitrary bytes to the reader of stored influence-coefficient files
// ("orvella-coefficients" JSON). The reader either refuses an input with a
// std::runtime_error naming what is wrong or takes it; what it takes is
// written and read again to the same text, and is checked against a new
// project as the main window and `orvella-cli report --coefficients` do.
#include <cstdlib>
#include <stdexcept>

#include "balance/StoredCoefficients.h"
#include "fuzz/FuzzSupport.h"
#include "model/Units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvella;
  StoredCoefficients k;
  try {
    k = ParseCoefficientsText(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error&) {
    return 0;  // refused, with its reason
  }
  const std::string text = CoefficientsText(k);
  const std::string again = CoefficientsText(ParseCoefficientsText(text));
  if (again != text) std::abort();
  fuzz::FuzzModel f;  // a new project, in memory only
  SetProjectDefaults(f.m);
  UpdateDerivedFactors(f.m);
  if (CoefficientMismatch(f.m, k).empty()) (void)SpeedQuestion(f.m, k);
  return 0;
}

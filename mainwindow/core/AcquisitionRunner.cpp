#include "AcquisitionRunner.h"

namespace orvella {

std::unique_ptr<AcquisitionRunner> MakeAcquisitionRunner(Model& m) {
  (void)m;
  return std::make_unique<IdleAcquisition>();
}

}  // namespace orvella

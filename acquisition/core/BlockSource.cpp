/*
 * Turns the producer's true or false into a Block or None poll result.
 */
#include "acquisition/core/BlockSource.h"

namespace orvella {

PollResult CallbackBlockSource::Poll(Project&, std::span<float> raw) {
  return produce_(raw) ? PollResult::Block : PollResult::None;
}

}  // namespace orvella

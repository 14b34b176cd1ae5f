// Every recorded run as CSV (RFC 4180, UTF-8, CRLF rows): one row per run
// and response channel with the run's speed and the channel's overall level,
// 1x amplitude and 1x phase, in the channel's units. Runs without data are
// left out.
#pragma once

#include <string>

#include "model/Project.h"

namespace orvella {

std::string RunDataCsv(const Project& m);

}  // namespace orvella

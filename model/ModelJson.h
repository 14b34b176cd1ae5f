// The whole project as one JSON document, keyed by the model's field names.
#pragma once

#include <nlohmann/json.hpp>

#include "model/Project.h"

namespace orvella {

nlohmann::ordered_json ProjectToJson(const Project& m);

}  // namespace orvella

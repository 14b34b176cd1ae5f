// The whole project as one JSON document, keyed by the model's field names.
#pragma once

#include <nlohmann/json.hpp>

#include "model/ProjectModel.h"

namespace orvella {

nlohmann::ordered_json ProjectToJson(const Model& m);

}  // namespace orvella

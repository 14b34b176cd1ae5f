// The project's companion NAME.balx: a JSON object ("format":
// "orvella-balx", "version") holding what the balancing options beyond the
// procedure need (solver choice, weight limits, ISO inputs). It lives beside
// the project so the project file's bytes never change. Fields another
// version wrote are kept: a save rewrites only the keys its caller changed.
// Written through the FileStore, so a crash leaves the old or the new file.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "model/Project.h"

namespace orvella {

std::string BalxFileName(const Project& m);  // ProjectPath + ".balx"

struct BalxDocument {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  // Set when a file exists but is not a companion this version can read;
  // such a file is never overwritten.
  std::string error;
};

BalxDocument LoadBalx(const Project& m);
// False (with the operator told why) when the file could not be written or
// holds something this version must not overwrite.
bool SaveBalx(Project& m, BalxDocument& doc);

}  // namespace orvella

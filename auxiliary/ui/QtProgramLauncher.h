// Starts outside programs with Qt: found on the search path, started with an
// argument list and not waited for.
#pragma once

#include "auxiliary/core/AboutInfo.h"

namespace orvella::auxiliary {

class QtProgramLauncher : public ProgramLauncher {
 public:
  std::string Find(const std::string& program) const override;
  bool Start(const std::string& program, const std::vector<std::string>& arguments) override;
};

}  // namespace orvella::auxiliary

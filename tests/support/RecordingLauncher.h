// A program launcher that records what would be started and starts nothing:
// `installed` maps the programs found on the search path to their paths.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "auxiliary/core/AboutInfo.h"

namespace orvella::test {

class RecordingLauncher : public auxiliary::ProgramLauncher {
 public:
  std::string Find(const std::string& program) const override {
    const auto it = installed.find(program);
    return it == installed.end() ? std::string() : it->second;
  }
  bool Start(const std::string& program, const std::vector<std::string>&) override {
    started.push_back(program);
    return startWorks;
  }
  std::map<std::string, std::string> installed;
  bool startWorks = true;
  std::vector<std::string> started;
};

}  // namespace orvella::test

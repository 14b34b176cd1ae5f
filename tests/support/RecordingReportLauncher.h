// A report launcher that records what would be opened or started and
// starts nothing: `opens` is whether the desktop has a viewer for a file,
// `starts` whether a program starts; the viewer's later answer is played by
// calling `answer`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "weights/ui/ReportLauncher.h"

namespace orvella::test {

class RecordingReportLauncher : public ReportLauncher {
 public:
  bool OpenFile(const std::string& path) override { return OpenReport(path, {}); }
  bool StartProgram(const std::string& program, const std::vector<std::string>&) override {
    programs.push_back(program);
    return starts;
  }
  bool OpenReport(const std::string& path, std::function<void(bool)> done) override {
    files.push_back(path);
    answer = std::move(done);
    return opens;
  }
  bool opens = true;
  bool starts = true;
  std::function<void(bool)> answer;
  std::vector<std::string> files, programs;
};

}  // namespace orvella::test

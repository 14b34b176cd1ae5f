// kvrdsp-ctl's machine description and script runner.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Script.h"

namespace kvrdsp::ctl {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The example machine (run from the source folder of the tests).
std::unique_ptr<sim::Machine> ExampleMachine() {
  auto m = sim::Machine::FromJson(ReadFile("../examples/machine.json"));
  EXPECT_TRUE(m->Load());
  for (const auto& d : m->devices) m->Start(d->name);
  return m;
}

std::string RunScript(sim::Machine& m, const std::string& script, bool* ok = nullptr,
                      std::string* error = nullptr) {
  std::ostringstream out;
  ScriptRunner runner(m, out);
  std::istringstream in(script);
  std::string why;
  const bool result = runner.Run(in, &why);
  if (ok != nullptr) *ok = result;
  if (error != nullptr) *error = why;
  return out.str();
}

TEST(Ctl, ExampleMachineRestoresRegistryAndStartsEveryBoard) {
  auto m = ExampleMachine();
  EXPECT_EQ(RunScript(*m,
                      "driver\n"
                      "board 0\n"
                      "reg Enum\\Root\\KVRDSP\\0000 skt3\n"
                      "pm 2 0 3   # carrier record 0, position 3: no module\n"),
            "driver -> mask=0x8f boards=5 carriers=1 ids=0x4 iomode=1 cs_ready=1\n"
            "board 0 -> tag=0xf2d4b69 number=7 family=4 type=2 flags=0xc3 io=0x300 irq=5 "
            "position=3 capability=0x1 regions=4 mode=0x0\n"
            "reg Enum\\Root\\KVRDSP\\0000 skt3 -> value=0xffffffff\n"
            "pm 2 0 3 -> carry=0 ax=0x0 bx=0x8f cx=0xff dx=0xff\n");
}

TEST(Ctl, ScriptPrintsResultsOutputFieldsAndCompletions) {
  auto m = ExampleMachine();
  EXPECT_EQ(RunScript(*m,
                      "openboard 7\n"
                      "write 0 0x100 0102030405060708\n"
                      "4 0 0x101 3\n"
                      "boot 0 0\n"
                      "notify 0 1\n"
                      "interrupt c32\n"
                      "process 2\n"
                      "getreg 0 0\n"),
            "openboard 7 -> result=0 returned=8 out2=0xc1f000b8\n"
            "write 0 0x100 0102030405060708 -> result=0 returned=0\n"
            "4 0 0x101 3 -> result=1 returned=0 data=000000\n"
            "boot 0 0 -> result=0 returned=0 in2=0x4\n"
            "notify 0 1 -> handle=0x1001 result=-1 returned=0\n"
            "interrupt c32 -> eoi=1\n"
            "completed handle=0x1001\n"
            "process 2 -> process=2\n"
            "getreg 0 0 -> result=1 returned=0 in2=0x0\n");
}

TEST(Ctl, MalformedLinesStopTheScriptWithTheirLineNumber) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"read 0", "line 2: usage: read SLOT ADDRESS LENGTH"},
      {"frobnicate", "line 2: unknown command 'frobnicate'"},
      {"write 0 0 abc", "line 2: odd number of hex digits"},
      {"14 0", "line 2: function above 13"},
      {"stop x", "line 2: not a number: 'x'"},
      {"start nowhere", "line 2: no device named 'nowhere'"},
  };
  for (const Case& c : cases) {
    auto m = ExampleMachine();
    bool ok = true;
    std::string error;
    RunScript(*m, std::string("open\n") + c.line + "\nopen\n", &ok, &error);
    EXPECT_FALSE(ok) << c.line;
    EXPECT_EQ(error, c.error);
  }
}

TEST(Ctl, BadMachineDescriptionsAreRejected) {
  EXPECT_ANY_THROW(sim::Machine::FromJson("{"));
  EXPECT_ANY_THROW(sim::Machine::FromJson(R"({"cards": [{"io": "0x3g0"}]})"));
  EXPECT_ANY_THROW(sim::Machine::FromJson(R"({"carriers": [{"modules": [{"position": 8}]}]})"));
}

}  // namespace
}  // namespace kvrdsp::ctl

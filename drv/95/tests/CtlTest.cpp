// kvrdsp-ctl's machine description and script runner.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Script.h"

namespace kvrdsp::ctl {
namespace {

// Copies the whole file through the stream buffer in one insertion; a path that cannot be opened
// gives an empty text rather than an exception.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The example machine (run from the source folder of the tests).
std::unique_ptr<sim::Machine> ExampleMachine() {
  auto m = sim::Machine::FromJson(ReadFile("../examples/machine.json"));
  // EXPECT rather than ASSERT because gtest's fatal assertions can only be used in functions
  // returning void; a failed Load is still reported, and the machine is returned anyway.
  EXPECT_TRUE(m->Load());
  // Every described device is started in order, so the scripts below see all boards already
  // answered and counted.
  for (const auto& d : m->devices) m->Start(d->name);
  return m;
}

// Runs the script text through a ScriptRunner that prints into a string stream. The printed text
// is returned even when Run fails, so callers can check what appeared before the refused line. ok
// and error are optional outputs and are written only when given.
std::string RunScript(sim::Machine& m, const std::string& script, bool* ok = nullptr,
                      std::string* error = nullptr) {
  std::ostringstream out;
  ScriptRunner runner(m, out);
  std::istringstream in(script);
  std::string why;
  // why is filled by Run with the message for the line that stopped the script.
  const bool result = runner.Run(in, &why);
  if (ok != nullptr) *ok = result;
  if (error != nullptr) *error = why;
  return out.str();
}

// The echoed pm line drops the '#' remark and the spaces before it. This shows that script text
// after '#' is not part of the command.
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

// A bare number as the command is a function number, checked against 0..13. A notify line reports
// its handle and a pending result of -1. The interrupt's completion then prints as its own
// "completed handle=" line, after the interrupt line that caused it.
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
      {"stop 0 5", "line 2: usage: stop SLOT"},
      {"frobnicate", "line 2: unknown command 'frobnicate'"},
      {"write 0 0 abc", "line 2: odd number of hex digits"},
      {"write 0 0 0g", "line 2: not hex: '0g'"},
      {"14 0", "line 2: function 14 is out of range 0..13"},
      {"stop x", "line 2: slot 'x' is not a number"},
      {"stop 0x", "line 2: slot '0x' is not a number"},
      {"stop +1", "line 2: slot '+1' is not a number"},
      {"start nowhere", "line 2: no device named 'nowhere'"},
      // Numbers must fit their field instead of wrapping.
      {"interrupt mast -1", "line 2: position '-1' is not a number"},
      {"interrupt mast 32", "line 2: position 32 is out of range 0..7"},
      {"interrupt mast 4294967295", "line 2: position 4294967295 is out of range 0..7"},
      {"read 0x100000000 0 4", "line 2: slot 0x100000000 is out of range 0..65535"},
      {"read 0 0x100000000 4", "line 2: address 0x100000000 is out of range 0..4294967295"},
      {"read 0 0 99999999999999999999999",
       "line 2: length 99999999999999999999999 is out of range 0..1048576"},
      {"read 0 0x100 0xffffffff", "line 2: length 0xffffffff is out of range 0..1048576"},
      {"pm 0x10000", "line 2: CX 0x10000 is out of range 0..65535"},
      {"board 32", "line 2: slot 32 is out of range 0..31"},
      {"process -1", "line 2: process '-1' is not a number"},
  };
  // A fresh machine per case keeps one case's state from reaching the next.
  for (const Case& c : cases) {
    auto m = ExampleMachine();
    bool ok = true;
    std::string error;
    // The script is "open", the bad line, then "open" again. Only the first open may print, which
    // proves the third line never ran.
    const std::string out = RunScript(*m, std::string("open\n") + c.line + "\nopen\n", &ok, &error);
    EXPECT_FALSE(ok) << c.line;
    EXPECT_EQ(error, c.error);
    // The refused line prints nothing, and nothing after it runs.
    EXPECT_EQ(out, "open -> result=0 returned=0\n") << c.line;
  }
}

// A leading zero stays decimal, so 010 is 10, while 0x1F is 31. CX accepts up to 65535 (0xffff).
TEST(Ctl, NumbersAreDecimalOrHexWithoutOctal) {
  auto m = ExampleMachine();
  EXPECT_EQ(RunScript(*m, "process 010\nprocess 0x1F\npm 65535\n"),
            "process 010 -> process=10\n"
            "process 0x1F -> process=31\n"
            "pm 65535 -> carry=1 ax=0x0 bx=0x0 cx=0xffff dx=0x0\n");
}

TEST(Ctl, BadMachineDescriptionsNameTheFieldAndTheValue) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"{",
       "not valid JSON: parse error at line 1, column 2: syntax error while parsing object "
       "key - unexpected end of input; expected string literal"},
      {"[1e400]", "not valid JSON: number overflow parsing '1e400'"},
      {"[]", "machine: expected an object, got []"},
      {R"({"card": []})", "machine: unknown field 'card'"},
      {R"({"cards": {}})", "cards: expected a list, got {}"},
      {R"({"cards": [{"io": "0x3g0"}]})", R"(cards[0].io: expected a number, got "0x3g0")"},
      {R"({"cards": [{"io": "zz"}]})", R"(cards[0].io: expected a number, got "zz")"},
      {R"({"cards": [{"io": 1.5}]})", "cards[0].io: expected a number, got 1.5"},
      {R"({"cards": [{"io": "0x10000"}]})", R"(cards[0].io: "0x10000" is out of range 0..65535)"},
      {R"({"cards": [{"irq": 16}]})", "cards[0].irq: 16 is out of range 0..15"},
      {R"({"cards": [{"irq": -1}]})", "cards[0].irq: -1 is out of range 0..15"},
      {R"({"cards": [{"type": 3}]})", "cards[0].type: 3 is out of range 1..2"},
      {R"({"cards": [{"name": 5}]})", "cards[0].name: expected a text, got 5"},
      {R"({"cards": [{"answers": 1}]})", "cards[0].answers: expected true or false, got 1"},
      {R"({"cards": [{"name": "a"}, {"name": "a", "socket": 1}]})",
       "cards[1].name: 'a' names two devices"},
      {R"({"carriers": [{"modules": [{"position": 8}]}]})",
       "carriers[0].modules[0].position: 8 is out of range 0..7"},
      {R"({"carriers": [{"modules": [{"cis": "bad"}]}]})",
       "carriers[0].modules[0].cis: 'bad' is not ok, no-product or late-product"},
      {R"({"torrents": [{"irqq": 7}]})", "torrents[0]: unknown field 'irqq'"},
      {R"({"registry": {"K": {"V": 4294967296}}})",
       "registry.K.V: 4294967296 is out of range -2147483648..4294967295"},
      {R"({"registry": {"K": {"V": [1]}}})", "registry.K.V: expected a number, got [1]"},
  };
  // A description that parses counts as a failure. So does any exception other than
  // std::invalid_argument, whose text must name the field path and the offending value.
  for (const Case& c : cases) {
    try {
      sim::Machine::FromJson(c.json);
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.json << ": " << e.what();
    }
  }
  // Registry values: numbers, number texts and -1 are 4-byte values.
  auto m = sim::Machine::FromJson(R"({"registry": {"K": {"A": -1, "B": "0x00050005", "C": "x"}}})");
  uint32_t a = 0, b = 0, c = 0;
  // A stored -1 reads back as 0xFFFFFFFF, and the text "0x00050005" is parsed into its number.
  EXPECT_TRUE(m->platform.GetRegistryValue("K", "A", &a));
  EXPECT_TRUE(m->platform.GetRegistryValue("K", "B", &b));
  // The text "x" is not a number, so no 4-byte value can be read for C.
  EXPECT_FALSE(m->platform.GetRegistryValue("K", "C", &c));
  EXPECT_EQ(a, 0xFFFFFFFFu);
  EXPECT_EQ(b, 0x00050005u);
}

// The tool itself: one line on standard error that names it, exit 2 for a
// wrong command line and 1 for anything else.
TEST(Ctl, ToolFailuresAreOneLineWithTheToolsName) {
  struct Case {
    const char* command;  // after the tool's path; run from the driver's folder
    int status;
    const char* error;
  };
  const Case cases[] = {
      {"", 2, "kvrdsp-ctl: machine is required (see kvrdsp-ctl --help)\n"},
      {"--bogus examples/machine.json", 2,
       "kvrdsp-ctl: The following argument was not expected: --bogus (see kvrdsp-ctl --help)\n"},
      {"nowhere.json", 1, "kvrdsp-ctl: machine file 'nowhere.json' does not exist\n"},
      {"examples", 1, "kvrdsp-ctl: machine file 'examples' is a folder\n"},
      {"examples/session.txt", 1,
       "kvrdsp-ctl: examples/session.txt: not valid JSON: parse error at line 1, column 1: syntax "
       "error while parsing value - invalid literal; last read: '#'\n"},
      {"examples/machine.json examples", 1, "kvrdsp-ctl: script 'examples' is a folder\n"},
      {"examples/machine.json nowhere.txt", 1, "kvrdsp-ctl: script 'nowhere.txt' does not exist\n"},
      {"examples/machine.json < tests/data/shared-irq.json", 1,
       "kvrdsp-ctl: standard input: line 1: unknown command '{'\n"},
  };
  for (const Case& c : cases) {
    // KVRDSP_CTL is joined as a string literal, so it must be defined as one at build time. "cd
    // .." makes the relative paths resolve from the driver's folder. The redirection order
    // matters: 2>&1 first points standard error at the pipe, and >/dev/null then discards standard
    // output, so only the error line is captured.
    const std::string command =
        std::string("cd .. && " KVRDSP_CTL " ") + c.command + " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string error;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) error.append(buffer, n);
    // pclose returns the shell's wait status, and WEXITSTATUS extracts the exit code (2 or 1
    // here).
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.command;
    EXPECT_EQ(error, c.error) << c.command;
  }
}

TEST(Ctl, HelpListsTheScriptCommands) {
  // Standard output is captured here and not redirected, since the help goes there and exits with
  // 0.
  FILE* pipe = popen(KVRDSP_CTL " --help", "r");
  ASSERT_NE(pipe, nullptr);
  std::string help;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) help.append(buffer, n);
  EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0);
  // Only the presence of each usage text is checked, not its place or the rest of the help.
  for (const char* command :
       {"openboard BOARD", "read SLOT ADDRESS LENGTH", "notify SLOT MODE [HANDLE]",
        "interrupt DEVICE [POSITION]", "reg PATH NAME", "--no-start"})
    EXPECT_NE(help.find(command), std::string::npos) << command;
}

}  // namespace
}  // namespace kvrdsp::ctl

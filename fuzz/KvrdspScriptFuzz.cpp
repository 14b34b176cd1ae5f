// kvrdsp-ctl script lines on the example machine (every board family, a
// shared carrier line, registry-restored numbers): each line runs or is
// refused with std::invalid_argument, and the lines after it still run.
#include <sstream>
#include <stdexcept>

#include "Script.h"

namespace {

constexpr const char* kMachine = R"({
  "registry": {
    "System\\CurrentControlSet\\Services\\Class\\D32OVI": {"IoMode": 1, "skt3": 7},
    "Enum\\Root\\KVRDSP\\0000": {"KvrDevId": 2, "skt0": 1}
  },
  "cards": [
    {"name": "c32", "socket": 3, "type": 2, "io": "0x300", "irq": 5, "capability": 1},
    {"name": "p3", "socket": 1, "type": 1, "variant": 1, "io": "0x320", "irq": 5}
  ],
  "carriers": [
    {"name": "mast", "instance": "0000", "io": "0x4000", "irq": 10,
     "modules": [{"position": 0, "type": 1}, {"position": 2, "type": 2, "capability": 3},
                 {"position": 3, "type": 1, "cis": "no-product"}]}
  ],
  "torrents": [{"name": "logic", "instance": "0001", "io": "0x280", "irq": 10}]
})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto m = kvrdsp::sim::Machine::FromJson(kMachine);
  m->Load();
  for (const auto& d : m->devices) m->Start(d->name);
  std::ostringstream out;
  // Small transfers: the fuzzer learns nothing more from a megabyte.
  kvrdsp::ctl::ScriptRunner runner(*m, out, 4096);
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(lines, line);) {
    try {
      runner.Line(line);
    } catch (const std::invalid_argument&) {
    }
  }
  return 0;
}

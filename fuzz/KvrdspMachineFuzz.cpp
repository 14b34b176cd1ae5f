// The driver's simulated machine description (JSON): any text is read or
// refused with std::invalid_argument; a machine that is read loads the
// driver, starts, interrupts and removes every board, and unloads.
#include <stdexcept>

#include "sim/Machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvrdsp::sim;
  std::unique_ptr<Machine> m;
  try {
    m = Machine::FromJson(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::invalid_argument&) {
    return 0;
  }
  if (!m->Load()) return 0;
  for (const auto& d : m->devices) m->Start(d->name);
  for (const auto& d : m->devices) m->Interrupt(d->name);
  for (const auto& d : m->devices) m->Remove(d->name);
  m->Unload();
  return 0;
}

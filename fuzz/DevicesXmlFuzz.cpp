// The acquisition-object library's configured-devices file (XML): any bytes
// are read or refused with the library's error, never a crash.
#include "fuzz/FuzzSupport.h"
#include "sim/acqlink/acqlink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvella::fuzz::MemoryFile file(data, size);
  try {
    acqlink::ReadDevices(file.Path());
  } catch (const acqlink::Error&) {
  }
  return 0;
}

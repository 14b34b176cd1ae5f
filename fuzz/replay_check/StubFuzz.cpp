// A stand-in fuzz target for checking the replay program itself: inputs
// beginning "crash" abort and inputs beginning "throw" throw; any other
// input, the empty one included, passes.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.starts_with("crash")) std::abort();
  if (text.starts_with("throw")) throw std::runtime_error("thrown by the input");
  return 0;
}

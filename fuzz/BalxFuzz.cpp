// Feeds arbitrary bytes to the reader of the project's balancing-options
// companion file (NAME.balx) and to what is read from it: the options of
// the solution (solver, weight limits, ISO inputs). A file the reader takes
// is saved and read again: the second read must give what the first saved
// (whatever a load accepts, it keeps). A file it refuses is never written.
#include <cstdlib>

#include "balance/BalanceExtras.h"
#include "fuzz/FuzzSupport.h"
#include "model/BalxFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvella;
  const std::vector<std::uint8_t> bytes(data, data + size);
  fuzz::FuzzModel f;
  Project& m = f.m;
  const std::string file = BalxFileName(m);
  f.store.files[file] = bytes;
  BalxDocument doc = LoadBalx(m);
  const BalanceExtras extras = ExtrasFromJson(doc.json);
  if (!doc.error.empty()) {
    if (SaveBalx(m, doc) || f.store.files[file] != bytes) std::abort();
    return 0;
  }
  // The options as read are written back and read again unchanged.
  nlohmann::ordered_json saved = doc.json;
  ExtrasToJson(extras, saved);
  doc.json = saved;
  if (!SaveBalx(m, doc)) std::abort();
  const BalxDocument again = LoadBalx(m);
  if (!again.error.empty() || again.json != doc.json) std::abort();
  nlohmann::ordered_json resaved = again.json;
  ExtrasToJson(ExtrasFromJson(again.json), resaved);
  if (resaved != again.json) std::abort();
  return 0;
}

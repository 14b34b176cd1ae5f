/*
 * Keeps the toolkit window's place in a small versioned JSON file in the program folder. Save
 * writes the format, version, open flag, tab and a four-number rect. Load accepts only an object
 * with the same format and a version no newer than its own, and falls back to an empty place on
 * any doubt.
 */
#include "mainwindow/core/ToolkitPlace.h"

#include <nlohmann/json.hpp>

#include "model/ProjectFiles.h"

namespace orvella {

namespace {

constexpr const char* kFormat = "orvella-toolkit-window";
constexpr int kVersion = 1;

}  // namespace

std::string ToolkitPlaceFileName(const Project& m) {
  return m.ProgramFolder + "/toolkit-window.json";
}

ToolkitPlace LoadToolkitPlace(const Project& m) {
  ToolkitPlace place;
  const auto bytes = m.files().ReadAll(ToolkitPlaceFileName(m));
  if (!bytes) return place;
  // Parsing without exceptions yields a discarded value for bad JSON, which the next test turns
  // away.
  const auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (json.is_discarded() || !json.is_object() || json.value("format", "") != kFormat ||
      json.value("version", kVersion + 1) > kVersion)
    return place;
  try {
    place.open = json.value("open", false);
    place.tab = json.value("tab", 0);
    // The rect is read in the order Save writes it: Height, Width, Top, Left.
    if (const auto r = json.find("rect"); r != json.end() && r->is_array() && r->size() == 4) {
      place.rect = {(*r)[0].get<Long>(), (*r)[1].get<Long>(), (*r)[2].get<Long>(),
                    (*r)[3].get<Long>()};
    }
  } catch (const nlohmann::json::exception&) {
    return ToolkitPlace{};  // a value of the wrong kind: nothing is trusted
  }
  return place;
}

bool SaveToolkitPlace(Project& m, const ToolkitPlace& place) {
  const nlohmann::ordered_json json = {
      {"format", kFormat},
      {"version", kVersion},
      {"open", place.open},
      {"tab", place.tab},
      {"rect", {place.rect.Height, place.rect.Width, place.rect.Top, place.rect.Left}}};
  // Indented two spaces with a closing newline.
  const std::string text = json.dump(2) + "\n";
  const std::string file = ToolkitPlaceFileName(m);
  if (m.files().WriteAll(file, std::vector<std::uint8_t>(text.begin(), text.end()))) return true;
  m.ui().SetStatus(SaveFailureText("the toolkit's place", file, m.files().WriteError()));
  return false;
}

}  // namespace orvella

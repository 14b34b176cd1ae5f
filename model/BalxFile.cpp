/*
 * Reads and writes the project's companion JSON options file. LoadBalx gives an empty object when
 * no file exists, and the parsed object when the format tag matches and the version is not newer.
 * Anything else gets an error, which SaveBalx reports instead of writing; otherwise it stamps the
 * tag and version and writes under the project lock.
 */
#include "model/BalxFile.h"

#include "model/ProjectFiles.h"

namespace orvella {

namespace {

constexpr const char* kFormat = "orvella-balx";
constexpr int kVersion = 1;

}  // namespace

std::string BalxFileName(const Project& m) {
  return m.ProjectPath + ".balx";
}

BalxDocument LoadBalx(const Project& m) {
  BalxDocument doc;
  const std::string file = BalxFileName(m);
  if (!m.files().Exists(file)) return doc;
  int error = 0;
  const auto bytes = m.files().ReadAll(file, &error, kSettingsFileLimit);
  if (!bytes) {
    doc.error = "Unable to read " + file + ".";
    return doc;
  }
  // Exceptions are off, so malformed text becomes a discarded value; that value fails the object
  // check below and is reported as not a balancing options file.
  auto json = nlohmann::ordered_json::parse(bytes->begin(), bytes->end(), nullptr, false);
  const bool ours = json.is_object() && json.contains("format") && json["format"].is_string() &&
                    json["format"] == kFormat;
  if (json.is_discarded() || !ours) {
    doc.error = file + " is not a balancing options file.";
  } else if (!json.contains("version") || !json["version"].is_number_integer() ||
             json["version"].get<int>() > kVersion) {
    doc.error = file + " was written by a newer version.";
  } else {
    doc.json = std::move(json);
  }
  return doc;
}

bool SaveBalx(Project& m, BalxDocument& doc) {
  const std::string file = BalxFileName(m);
  // After a failed load doc.json is still the empty default object, so writing it would replace
  // the unread file with nothing.
  if (!doc.error.empty()) {
    m.ui().ShowMessage(doc.error + "\nThe balancing options were not saved.",
                       MessageIcon::Exclamation);
    return false;
  }
  doc.json["format"] = kFormat;
  doc.json["version"] = kVersion;
  const std::string text = doc.json.dump(2) + "\n";
  std::unique_ptr<WriterLock> lock;
  if (HoldProjectLock(m, lock) &&
      m.files().WriteAll(file, std::vector<std::uint8_t>(text.begin(), text.end())))
    return true;
  m.ui().ShowMessage(WriteFailureText(m, "the balancing options", file), MessageIcon::Exclamation);
  return false;
}

}  // namespace orvella

/*
 * Counts and cuts UTF-8 text by code point, decoding with DecodeUtf8, and strips only the space
 * character, not tabs, from a text's ends.
 */
#include "model/Types.h"

#include "model/Encoding.h"

namespace orvella {

std::size_t CharCount(const std::string& utf8) {
  return DecodeUtf8(utf8).size();
}

std::string CutToChars(const std::string& utf8, std::size_t n) {
  const auto cps = DecodeUtf8(utf8);
  // A text already short enough comes back as the same bytes, never re-encoded.
  if (cps.size() <= n) return utf8;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) AppendUtf8(out, cps[i]);
  return out;
}

std::string RightTrim(const std::string& s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(' ');
  return begin == std::string::npos ? std::string() : RightTrim(s.substr(begin));
}

}  // namespace orvella

/*
 * Converts between UTF-8 text and Windows-1252 bytes. One strict UTF-8 scanner serves both
 * DecodeUtf8 and DecodePath. The 32-entry table covers the only 1252 bytes whose code point
 * differs from the byte value, so both directions look those bytes up there and pass every other
 * byte through unchanged.
 */
#include "model/Encoding.h"

#include <array>

namespace orvella {
namespace {

// Code points of bytes 0x80..0x9F; the five bytes Windows leaves undefined
// map to the C1 control of the same value so that they survive a round trip.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int ToCp1252(char32_t cp) {
  // Below 0x80 and from 0xA0 to 0xFF the byte equals the code point; anything else must be found
  // in the table, and -1 means no 1252 form.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

// Length of a valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i, char32_t* out) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence that runs past the end is invalid, and so is a missing continuation byte.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, code points above U+10FFFF and surrogates. C0 80 decodes to 0, which
  // is below the two-byte minimum 0x80, so it is invalid.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *out = cp;
  return len;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::vector<char32_t> DecodeUtf8(std::string_view utf8) {
  std::vector<char32_t> cps;
  cps.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const std::size_t len = Utf8SequenceAt(utf8, i, &cp);
    // An invalid byte yields one U+FFFD, and the scan resumes at the next byte.
    if (len == 0) {
      cps.push_back(0xFFFD);
      ++i;
    } else {
      cps.push_back(cp);
      i += len;
    }
  }
  return cps;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t cp : DecodeUtf8(utf8)) {
    const int b = ToCp1252(cp);
    // U+FFFD has no 1252 form, so invalid UTF-8 also comes out as '?'.
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  return out;
}

std::string EncodePath(std::string_view utf8) {
  for (char32_t cp : DecodeUtf8(utf8))
    if (ToCp1252(cp) < 0) return std::string(utf8);
  return Utf8ToCp1252(utf8);
}

std::string DecodePath(std::string_view bytes) {
  bool multiByte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const std::size_t len = Utf8SequenceAt(bytes, i, &cp);
    if (len == 0) return Cp1252ToUtf8(bytes);
    multiByte |= len > 1;
    i += len;
  }
  // A lone 1252 byte such as 0xE9 reads as a truncated lead byte, so the path falls back to 1252.
  // Pure ASCII converts to itself either way.
  return multiByte ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

}  // namespace orvella

// Texts in files are Windows-1252; in memory and on screen they are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

// One byte per character; characters without a Windows-1252 form become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view bytes);

// Paths may hold characters Windows-1252 cannot represent. They are stored in
// Windows-1252 when it can hold them and as UTF-8 otherwise; reading takes
// bytes that form valid multi-byte UTF-8 as UTF-8, anything else as 1252.
std::string EncodePath(std::string_view utf8);
std::string DecodePath(std::string_view bytes);

// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view utf8);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace orvella

#include "CliSupport.h"

#include <filesystem>
#include <iostream>

namespace orvella::cli {

void PrintingOperator::ShowMessage(const std::string& text, MessageIcon) {
  std::cerr << "Orvella: " << text << '\n';
}

bool PrintingOperator::AskYesNo(const std::string& text, MessageIcon) {
  std::cerr << "Orvella: " << text << " [answered No]\n";
  return false;
}

std::string ProjectPathFromArgument(const std::string& arg) {
  std::string path = arg;
  if (path.size() >= 4) {
    std::string ext = path.substr(path.size() - 4);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".orv") path.resize(path.size() - 4);
  }
  return std::filesystem::absolute(path).lexically_normal().string();
}

}  // namespace orvella::cli

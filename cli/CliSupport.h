// Shared pieces of the command-line companion: an operator that prints to
// stderr, and the error that ends a subcommand with a one-line message.
#pragma once

#include <stdexcept>
#include <string>

#include "Services.h"

namespace orvella::cli {

// Thrown by a subcommand; main prints "orvella-cli: <message>" and exits 1.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class PrintingOperator : public Operator {
 public:
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, MessageIcon icon) override;
};

// A project path without its ".orv" extension (letters in any case), made
// absolute.
std::string ProjectPathFromArgument(const std::string& arg);

}  // namespace orvella::cli

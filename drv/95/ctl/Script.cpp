/*
 * Runs kvrdsp-ctl scripts. Each line loses its # comment, is split into words and is matched
 * against a command table, by name or by function number. Control functions 0..13 become Ioctl or
 * Transfer calls with the current process, and the other verbs cover loading, device events,
 * interrupts, the protected-mode entry and state dumps. A line's answer is built in a string
 * stream and written only once every argument has parsed, followed by any completions recorded
 * since the previous line. Run stops at the first line that throws.
 */
#include "Script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kvrdsp::ctl {

namespace {

const std::map<std::string, uint32_t> kFunctions = {
    {"open", 0},    {"enum", 1},   {"openboard", 2},  {"close", 3},    {"read", 4},
    {"write", 5},   {"setreg", 6}, {"getreg", 7},     {"boot", 8},     {"stop", 9},
    {"notify", 10}, {"erase", 11}, {"readbytes", 12}, {"program", 13},
};

// Default bound of ParseNumber. Parsing goes into a uint64_t, so "0x100000000" parses and is then
// refused by the max check instead of wrapping to 0.
constexpr uint64_t kMax32 = 0xFFFFFFFF;
constexpr uint64_t kMax16 = 0xFFFF;  // slots and board numbers travel in the code's high half

// A decimal or 0x-hex number of at most max; anything else (signs, octal
// prefixes, trailing text, values that do not fit) is refused with the
// field's name and the text.
uint32_t ParseNumber(const std::string& token, const char* what, uint64_t max = kMax32) {
  // "0x" alone is not treated as hex: base 10 stops after the '0', end != last, and the token is
  // refused as not a number.
  const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
  const char* first = token.data() + (hex ? 2 : 0);
  const char* last = token.data() + token.size();
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
  // A leading '-' or '+' and a bare "0xg" all give invalid_argument from from_chars; "12ab" parses
  // 12 but leaves end short of last.
  if (token.empty() || first == last || end != last || error == std::errc::invalid_argument)
    throw std::invalid_argument(std::string(what) + " '" + token + "' is not a number");
  // result_out_of_range covers values beyond 64 bits; the max check covers the rest, e.g. slot
  // "65536" against kMax16.
  if (error == std::errc::result_out_of_range || value > max)
    throw std::invalid_argument(std::string(what) + " " + token + " is out of range 0.." +
                                std::to_string(max));
  return static_cast<uint32_t>(value);
}

// Turns a string of hex digit pairs into bytes, e.g. "0aff" gives {0x0a, 0xff}. The byte limit is
// checked on the length before any digit is read, so an oversized token is refused even if it
// holds non-hex text.
std::vector<uint8_t> ParseHex(const std::string& token, uint32_t maxBytes) {
  if (token.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
  if (token.size() / 2 > maxBytes)
    throw std::invalid_argument("data of " + std::to_string(token.size() / 2) +
                                " bytes is above the limit of " + std::to_string(maxBytes));
  std::vector<uint8_t> bytes;
  bytes.reserve(token.size() / 2);
  for (size_t i = 0; i < token.size(); i += 2) {
    uint8_t v = 0;
    // Each pair is parsed on its own two characters; "0x" or "+1" as a pair stops early, so end
    // falls short and the token is refused.
    const auto [end, error] = std::from_chars(token.data() + i, token.data() + i + 2, v, 16);
    if (error != std::errc() || end != token.data() + i + 2)
      throw std::invalid_argument("not hex: '" + token + "'");
    bytes.push_back(v);
  }
  return bytes;
}

// "0x" plus at most 8 digits and the terminator fits in 11 of the 16 bytes.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

// Two lowercase digits per byte, the same form ParseHex accepts, so printed data can be fed back
// to write or program.
std::string HexBytes(const std::vector<uint8_t>& data) {
  std::string s;
  char byte[3];
  for (uint8_t b : data) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    s += byte;
  }
  return s;
}

}  // namespace

namespace {

// minArgs and maxArgs count the words after the verb.
struct Command {
  const char* name;
  const char* args;
  size_t minArgs, maxArgs;
  const char* what;
};

// Every script command; control functions 0..13 come first, in order, so a
// function number is also its index here.
const Command kCommands[] = {
    {"open", "", 0, 0, "function 0: open the driver"},
    {"enum", "INDEX", 1, 1, "function 1: the board at INDEX of the table"},
    {"openboard", "BOARD", 1, 1, "function 2: open board number BOARD"},
    {"close", "SLOT", 1, 1, "function 3: close the board in SLOT"},
    {"read", "SLOT ADDRESS LENGTH", 3, 3, "function 4: read LENGTH bytes of board memory"},
    {"write", "SLOT ADDRESS HEX", 3, 3, "function 5: write bytes (one hex string) to board memory"},
    {"setreg", "SLOT SUB ARGUMENT", 3, 3, "function 6: set a control register"},
    {"getreg", "SLOT SUB", 2, 2, "function 7: read a control register"},
    {"boot", "SLOT WORD", 2, 2, "function 8: boot the DSP"},
    {"stop", "SLOT", 1, 1, "function 9: stop the DSP"},
    {"notify", "SLOT MODE [HANDLE]", 2, 3, "function 10: arm a notification"},
    {"erase", "SLOT SECTOR", 2, 2, "function 11: erase a flash sector"},
    {"readbytes", "SLOT ADDRESS LENGTH", 3, 3, "function 12: read LENGTH bytes of byte memory"},
    {"program", "SLOT ADDRESS HEX", 3, 3, "function 13: program flash bytes"},
    {"closehandle", "", 0, 0, "close notification of the current process"},
    {"pm", "CX [AX] [BX] [DX]", 1, 4, "protected-mode call"},
    {"process", "ID", 1, 1, "later calls come from process ID (default 1)"},
    {"load", "", 0, 0, "driver initialisation"},
    {"unload", "", 0, 0, "driver exit"},
    {"start", "DEVICE", 1, 1, "CONFIG_START of the named device"},
    {"insert", "DEVICE", 1, 1, "put the device back on the bus and start it"},
    {"remove", "DEVICE", 1, 1, "CONFIG_REMOVE of the named device"},
    {"eject", "DEVICE", 1, 1, "remove the device and take it off the bus"},
    {"interrupt", "DEVICE [POSITION]", 1, 2, "the board (or carrier module 0..7) interrupts"},
    {"board", "SLOT", 1, 1, "print the BoardContext of SLOT (0..31)"},
    {"driver", "", 0, 0, "print the driver state"},
    {"reg", "PATH NAME", 2, 2, "print a registry value"},
    {"help", "", 0, 0, "list these commands"},
};

std::string Usage(const Command& c) {
  return std::string("usage: ") + c.name + (*c.args ? " " : "") + c.args;
}

}  // namespace

// Each call is padded to at least 30 columns and always gets two trailing spaces, e.g. "openboard
// BOARD" (15 chars) pads to 30, a 29-char call to 31.
std::string ScriptHelp() {
  std::string text;
  for (const Command& c : kCommands) {
    std::string call = std::string(c.name) + (*c.args ? " " : "") + c.args;
    call.resize(std::max<size_t>(call.size() + 2, 30), ' ');
    text += "  " + call + c.what + "\n";
  }
  return text;
}

// Lines are numbered from 1. Output of lines before a failing one has already been written, and
// reading stops there. in.bad separates a read failure from the normal end of input.
bool ScriptRunner::Run(std::istream& in, std::string* error) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    try {
      Line(line);
    } catch (const std::exception& e) {
      *error = "line " + std::to_string(number) + ": " + e.what();
      return false;
    }
  }
  if (in.bad()) {
    *error = "reading failed";
    return false;
  }
  return true;
}

// completionsSeen_ indexes the platform's list of completed handles, so each handle is printed
// once, after the line that was running when it completed.
void ScriptRunner::PrintCompletions() {
  const auto& completed = m_.platform.completed;
  for (; completionsSeen_ < completed.size(); ++completionsSeen_)
    out_ << "completed handle=" << Hex(completed[completionsSeen_]) << "\n";
}

void ScriptRunner::Line(const std::string& text) {
  // With no '#' find returns npos and the whole line is kept.
  std::string line = text.substr(0, text.find('#'));
  std::istringstream words(line);
  std::vector<std::string> t;
  for (std::string w; words >> w;) t.push_back(w);
  if (t.empty()) return;
  const std::string& verb = t[0];

  // Functions by name or number.
  const Command* command = nullptr;
  // A verb starting with a digit must be a function number 0..13, which is also its index in
  // kCommands; "14" is out of range and "4x" is not a number.
  if (std::isdigit(static_cast<unsigned char>(verb[0]))) {
    command = &kCommands[ParseNumber(verb, "function", 13)];
  } else {
    for (const Command& c : kCommands)
      if (verb == c.name) command = &c;
  }
  if (command == nullptr) throw std::invalid_argument("unknown command '" + verb + "'");
  // t is not empty here, so t.size() - 1 cannot wrap.
  if (t.size() - 1 < command->minArgs || t.size() - 1 > command->maxArgs)
    throw std::invalid_argument(Usage(*command));
  auto arg = [&](size_t i, const char* what, uint64_t max = kMax32) {
    return ParseNumber(t.at(i), what, max);
  };
  // Slots are limited to 16 bits because they travel in the high half of the control code.
  auto slot = [&] { return arg(1, "slot", kMax16); };

  // The whole answer is built first so that a refused line prints nothing.
  std::ostringstream o;
  // Echoes the command with single spaces between words, whatever spacing the script used.
  for (size_t i = 0; i < t.size(); ++i) o << (i ? " " : "") << t[i];
  o << " ->";

  // The command's index in kCommands; indices 0..13 are control functions.
  const auto function = static_cast<uint32_t>(command - kCommands);
  if (function <= 13) {
    sim::IoctlResult r;
    switch (function) {
      case 0:
        r = m_.Ioctl(process_, 0, 0, {});
        break;
      case 1:
        // enum passes its index in the request buffer and leaves the code's high half 0; openboard
        // below passes the board number in the high half instead.
        r = m_.Ioctl(process_, 1, 0, {arg(1, "index")});
        break;
      case 2:
        r = m_.Ioctl(process_, 2, arg(1, "board", kMax16), {});
        break;
      case 3:
      case 9:
        r = m_.Ioctl(process_, function, slot(), {});
        break;
      case 4:
      case 12: {
        const uint32_t s = slot(), address = arg(2, "address");
        // A read sends a zero-filled buffer of LENGTH bytes, bounded by maxTransfer_.
        const uint32_t length = arg(3, "length", maxTransfer_);
        r = m_.Transfer(process_, function, s, address, std::vector<uint8_t>(length, 0));
        break;
      }
      case 5:
      case 13: {
        const uint32_t s = slot(), address = arg(2, "address");
        r = m_.Transfer(process_, function, s, address, ParseHex(t[3], maxTransfer_));
        break;
      }
      case 6: {
        const uint32_t s = slot(), sub = arg(2, "sub-function");
        r = m_.Ioctl(process_, 6, s, {sub, arg(3, "argument")});
        break;
      }
      case 7: {
        const uint32_t s = slot();
        // The second request field is sent as 0 and printed as in2 after the call.
        r = m_.Ioctl(process_, 7, s, {arg(2, "sub-function"), 0});
        break;
      }
      case 8:
      case 11: {
        const uint32_t s = slot();
        // boot and erase share a layout: first field 0, second the word or the sector.
        r = m_.Ioctl(process_, function, s, {0, arg(2, function == 8 ? "word" : "sector")});
        break;
      }
      case 10: {
        const uint32_t s = slot(), mode = arg(2, "mode");
        // Without an explicit HANDLE a new one is drawn from nextHandle_. Its address goes in as
        // the overlapped structure, whose first field is the completion handle, and it is printed
        // only when the call is left pending.
        const uint32_t handle = t.size() > 3 ? arg(3, "handle") : nextHandle_++;
        r = m_.Ioctl(process_, 10, s, {0, mode}, &handle);
        if (r.result == kIoctlPending) o << " handle=" << Hex(handle);
        break;
      }
    }
    o << " result=" << r.result << " returned=" << r.bytesReturned;
    // out2 is the second 32-bit field of the output, shown only when at least 8 bytes came back.
    if (r.bytesReturned >= 8) o << " out2=" << Hex(r.out[1]);
    if (function == 4 || function == 12) o << " data=" << HexBytes(r.data);
    if (function == 7 || function == 8) o << " in2=" << Hex(r.in.at(1));
    out_ << o.str() << "\n";
    // Returns here so the verbs below, which add their own newline, are not reached.
    PrintCompletions();
    return;
  }

  if (verb == "closehandle") {
    auto r = m_.Ioctl(process_, kCloseHandleCode, 0, {});
    o << " result=" << r.result << "\n";
  } else if (verb == "process") {
    process_ = arg(1, "process");
    o << " process=" << process_ << "\n";
  } else if (verb == "load") {
    o << " result=" << (m_.Load() ? "ok" : "failed") << "\n";
  } else if (verb == "unload") {
    m_.Unload();
    o << " done\n";
  } else if (verb == "start" || verb == "insert") {
    o << " result=" << m_.Start(t[1]) << "\n";
  } else if (verb == "remove") {
    o << " result=" << m_.Remove(t[1]) << "\n";
  } else if (verb == "eject") {
    m_.Eject(t[1]);
    o << " done\n";
  } else if (verb == "interrupt") {
    // Without POSITION the interrupt is raised with position 0; a given position must be 0..7.
    const uint32_t position = t.size() > 2 ? arg(2, "position", 7) : 0;
    m_.Interrupt(t[1], position);
    o << " eoi=" << m_.platform.eoiCount << "\n";
  } else if (verb == "pm") {
    PmRegs regs;
    // CX is required; AX, BX and DX stay 0 unless given.
    regs.cx = static_cast<uint16_t>(arg(1, "CX", kMax16));
    if (t.size() > 2) regs.ax = static_cast<uint16_t>(arg(2, "AX", kMax16));
    if (t.size() > 3) regs.bx = static_cast<uint16_t>(arg(3, "BX", kMax16));
    if (t.size() > 4) regs.dx = static_cast<uint16_t>(arg(4, "DX", kMax16));
    m_.driver.PmApiEntry(regs);
    o << " carry=" << regs.carry << " ax=" << Hex(regs.ax) << " bx=" << Hex(regs.bx)
      << " cx=" << Hex(regs.cx) << " dx=" << Hex(regs.dx) << "\n";
  } else if (verb == "board") {
    // Limited to 31 because the board table holds 32 contexts.
    const uint32_t index = arg(1, "slot", 31);
    const DriverState* s = m_.driver.State();
    // State() is null until the driver is loaded.
    if (s == nullptr) throw std::invalid_argument("driver not loaded");
    const BoardContext& b = s->boards[index];
    o << " tag=" << Hex(b.tag) << " number=" << unsigned(b.boardNumber)
      << " family=" << unsigned(b.family) << " type=" << unsigned(b.type)
      << " flags=" << Hex(b.flags) << " io=" << Hex(b.ioBase) << " irq=" << unsigned(b.irq)
      << " position=" << unsigned(b.position) << " capability=" << Hex(b.capability)
      << " regions=" << b.regionCount << " mode=" << Hex(b.notifyMode) << "\n";
  } else if (verb == "driver") {
    const DriverState* s = m_.driver.State();
    if (s == nullptr) throw std::invalid_argument("driver not loaded");
    o << " mask=" << Hex(s->boardMask) << " boards=" << s->activeBoards
      << " carriers=" << s->activeCarriers << " ids=" << Hex(s->carrierIdMask)
      << " iomode=" << s->ioMode << " cs_ready=" << s->csReady << "\n";
  } else if (verb == "reg") {
    uint32_t value = 0;
    if (m_.platform.GetRegistryValue(t[1], t[2], &value)) {
      o << " value=" << Hex(value) << "\n";
    } else {
      o << " missing\n";
    }
  } else if (verb == "help") {
    // ScriptHelp's text already ends in a newline.
    o << "\n" << ScriptHelp();
  }
  out_ << o.str();
  PrintCompletions();
}

}  // namespace kvrdsp::ctl

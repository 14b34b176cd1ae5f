#include "Script.h"

#include <cctype>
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

// Arguments after the function name, per function (slot or board first).
const char* const kUsage[] = {
    "open",
    "enum INDEX",
    "openboard BOARD",
    "close SLOT",
    "read SLOT ADDRESS LENGTH",
    "write SLOT ADDRESS HEXBYTES",
    "setreg SLOT SUB ARGUMENT",
    "getreg SLOT SUB",
    "boot SLOT WORD",
    "stop SLOT",
    "notify SLOT MODE [HANDLE]",
    "erase SLOT SECTOR",
    "readbytes SLOT ADDRESS LENGTH",
    "program SLOT ADDRESS HEXBYTES",
};

uint32_t ParseNumber(const std::string& token) {
  size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(token, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != token.size() || token.empty())
    throw std::invalid_argument("not a number: '" + token + "'");
  return static_cast<uint32_t>(value);
}

std::vector<uint8_t> ParseHex(const std::string& token) {
  if (token.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < token.size(); i += 2) {
    size_t used = 0;
    unsigned v = 0;
    try {
      v = static_cast<unsigned>(std::stoul(token.substr(i, 2), &used, 16));
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != 2) throw std::invalid_argument("not hex: '" + token + "'");
    bytes.push_back(static_cast<uint8_t>(v));
  }
  return bytes;
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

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
  return true;
}

void ScriptRunner::PrintCompletions() {
  const auto& completed = m_.platform.completed;
  for (; completionsSeen_ < completed.size(); ++completionsSeen_)
    out_ << "completed handle=" << Hex(completed[completionsSeen_]) << "\n";
}

void ScriptRunner::Line(const std::string& text) {
  std::string line = text.substr(0, text.find('#'));
  std::istringstream words(line);
  std::vector<std::string> t;
  for (std::string w; words >> w;) t.push_back(w);
  if (t.empty()) return;
  const std::string& verb = t[0];
  auto need = [&](size_t count, const char* usage) {
    if (t.size() < count + 1) throw std::invalid_argument(std::string("usage: ") + usage);
  };
  auto arg = [&](size_t i) { return ParseNumber(t.at(i)); };
  std::ostringstream echo;
  for (size_t i = 0; i < t.size(); ++i) echo << (i ? " " : "") << t[i];
  out_ << echo.str() << " ->";

  // Functions by name or number.
  uint32_t function = 0xFFFFFFFF;
  if (auto it = kFunctions.find(verb); it != kFunctions.end()) {
    function = it->second;
  } else if (std::isdigit(static_cast<unsigned char>(verb[0]))) {
    function = ParseNumber(verb);
    if (function > 13) throw std::invalid_argument("function above 13");
  }

  if (function <= 13) {
    const char* usage = kUsage[function];
    sim::IoctlResult r;
    switch (function) {
      case 0:
        r = m_.Ioctl(process_, 0, 0, {});
        break;
      case 1:
        need(1, usage);
        r = m_.Ioctl(process_, 1, 0, {arg(1)});
        break;
      case 2:
        need(1, usage);
        r = m_.Ioctl(process_, 2, arg(1), {});
        break;
      case 3:
      case 9:
        need(1, usage);
        r = m_.Ioctl(process_, function, arg(1), {});
        break;
      case 4:
      case 12:
        need(3, usage);
        r = m_.Transfer(process_, function, arg(1), arg(2), std::vector<uint8_t>(arg(3), 0));
        break;
      case 5:
      case 13:
        need(3, usage);
        r = m_.Transfer(process_, function, arg(1), arg(2), ParseHex(t[3]));
        break;
      case 6:
        need(3, usage);
        r = m_.Ioctl(process_, 6, arg(1), {arg(2), arg(3)});
        break;
      case 7:
        need(2, usage);
        r = m_.Ioctl(process_, 7, arg(1), {arg(2), 0});
        break;
      case 8:
      case 11:
        need(2, usage);
        r = m_.Ioctl(process_, function, arg(1), {0, arg(2)});
        break;
      case 10: {
        need(2, usage);
        const uint32_t handle = t.size() > 3 ? arg(3) : nextHandle_++;
        r = m_.Ioctl(process_, 10, arg(1), {0, arg(2)}, &handle);
        if (r.result == kIoctlPending) out_ << " handle=" << Hex(handle);
        break;
      }
    }
    out_ << " result=" << r.result << " returned=" << r.bytesReturned;
    if (r.bytesReturned >= 8) out_ << " out2=" << Hex(r.out[1]);
    if (function == 4 || function == 12) out_ << " data=" << HexBytes(r.data);
    if (function == 7 || function == 8) out_ << " in2=" << Hex(r.in.at(1));
    out_ << "\n";
    PrintCompletions();
    return;
  }

  if (verb == "closehandle") {
    auto r = m_.Ioctl(process_, kCloseHandleCode, 0, {});
    out_ << " result=" << r.result << "\n";
  } else if (verb == "process") {
    need(1, "process ID");
    process_ = arg(1);
    out_ << " process=" << process_ << "\n";
  } else if (verb == "load") {
    out_ << " result=" << (m_.Load() ? "ok" : "failed") << "\n";
  } else if (verb == "unload") {
    m_.Unload();
    out_ << " done\n";
  } else if (verb == "start" || verb == "insert") {
    need(1, "start DEVICE");
    out_ << " result=" << m_.Start(t[1]) << "\n";
  } else if (verb == "remove") {
    need(1, "remove DEVICE");
    out_ << " result=" << m_.Remove(t[1]) << "\n";
  } else if (verb == "eject") {
    need(1, "eject DEVICE");
    m_.Eject(t[1]);
    out_ << " done\n";
  } else if (verb == "interrupt") {
    need(1, "interrupt DEVICE [POSITION]");
    m_.Interrupt(t[1], t.size() > 2 ? arg(2) : 0);
    out_ << " eoi=" << m_.platform.eoiCount << "\n";
  } else if (verb == "pm") {
    need(1, "pm CX [AX] [BX] [DX]");
    PmRegs regs;
    regs.cx = static_cast<uint16_t>(arg(1));
    if (t.size() > 2) regs.ax = static_cast<uint16_t>(arg(2));
    if (t.size() > 3) regs.bx = static_cast<uint16_t>(arg(3));
    if (t.size() > 4) regs.dx = static_cast<uint16_t>(arg(4));
    m_.driver.PmApiEntry(regs);
    out_ << " carry=" << regs.carry << " ax=" << Hex(regs.ax) << " bx=" << Hex(regs.bx)
         << " cx=" << Hex(regs.cx) << " dx=" << Hex(regs.dx) << "\n";
  } else if (verb == "board") {
    need(1, "board SLOT");
    const DriverState* s = m_.driver.State();
    if (s == nullptr || arg(1) >= 32) throw std::invalid_argument("no such slot");
    const BoardContext& b = s->boards[arg(1)];
    out_ << " tag=" << Hex(b.tag) << " number=" << unsigned(b.boardNumber)
         << " family=" << unsigned(b.family) << " type=" << unsigned(b.type)
         << " flags=" << Hex(b.flags) << " io=" << Hex(b.ioBase) << " irq=" << unsigned(b.irq)
         << " position=" << unsigned(b.position) << " capability=" << Hex(b.capability)
         << " regions=" << b.regionCount << " mode=" << Hex(b.notifyMode) << "\n";
  } else if (verb == "driver") {
    const DriverState* s = m_.driver.State();
    if (s == nullptr) throw std::invalid_argument("driver not loaded");
    out_ << " mask=" << Hex(s->boardMask) << " boards=" << s->activeBoards
         << " carriers=" << s->activeCarriers << " ids=" << Hex(s->carrierIdMask)
         << " iomode=" << s->ioMode << " cs_ready=" << s->csReady << "\n";
  } else if (verb == "reg") {
    need(2, "reg PATH NAME");
    uint32_t value = 0;
    if (m_.platform.GetRegistryValue(t[1], t[2], &value)) {
      out_ << " value=" << Hex(value) << "\n";
    } else {
      out_ << " missing\n";
    }
  } else {
    out_ << " ?\n";
    throw std::invalid_argument("unknown command '" + verb + "'");
  }
  PrintCompletions();
}

}  // namespace kvrdsp::ctl

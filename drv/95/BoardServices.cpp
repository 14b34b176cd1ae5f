// Board services: the DeviceIoControl interface, the protected-mode
// interface, and the register-level protocols of the three board types.
//
// Port protocols, port base B:
//  type 2 (TMS320C32, word addresses): B+6 address bits 16..23, B+4 address
//    bits 10..15 and a 10-bit counter that the board pre-increments; data
//    B+0 (low half), B+2 (high half); control register A at B+8.
//  type 1 (DSP32 family, byte addresses): B+6 address bits 30..31 and
//    18..27, B+4 a 16-bit word counter, pre-incremented; data and register A
//    as type 2, control register C at B+10.
//  type 3 (programmable logic, byte addresses): B+0 status and control
//    registers, B+2 address (two writes), B+4 data; register A selects
//    auto-increment (0x100) and read direction (0x40).
#include <algorithm>
#include <cstring>
#include <vector>

#include "Kvrdsp.h"

namespace kvrdsp {

namespace {

// Registry key created or opened by the protected-mode interface to store PC Card board numbers
// and the I/O mode.
const char* const kClassKey = "System\\CurrentControlSet\\Services\\Class\\D32OVI";

// Reads 4-byte field number index (bytes 4*index onward) in host byte order. A buffer too short,
// e.g. under 12 bytes for index 2, fails and leaves value untouched.
bool GetField(std::span<const uint8_t> buffer, unsigned index, uint32_t* value) {
  if (buffer.size() < 4 * (index + 1)) return false;
  std::memcpy(value, buffer.data() + 4 * index, 4);
  return true;
}

bool SetField(std::span<uint8_t> buffer, unsigned index, uint32_t value) {
  if (buffer.size() < 4 * (index + 1)) return false;
  std::memcpy(buffer.data() + 4 * index, &value, 4);
  return true;
}

// Least significant byte first, whatever the host order, so caller bytes map to board words the
// same way on every path.
uint32_t LoadLe(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void StoreLe(uint8_t* p, uint32_t w) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(w >> (8 * i));
}

// The argument's high half names bits to clear and the low half bits to set. Clearing comes first,
// so a bit in both ends set. Example: shadow 0x00C0 with argument 0x00400010 gives 0x0090.
uint16_t ApplyBits(uint16_t shadow, uint32_t argument) {
  return static_cast<uint16_t>((shadow & ~(argument >> 16)) | (argument & 0xFFFF));
}

}  // namespace

// ---- DeviceIoControl ---------------------------------------------------------

int32_t Kvrdsp::IoctlDispatch(IoctlRequest& r) {
  r.bytesReturned = 0;
  if (s_ == nullptr) return kIoctlFailure;

  // Handle close releases every board the closing process still holds open.
  if (r.code == kCloseHandleCode) {
    for (BoardContext& b : s_->boards) {
      if ((b.flags & kFlagOpen) && b.owner == r.process) CloseBoard(b);
    }
    return kIoctlSuccess;
  }
  // The low half selects the function. The high half is a board number for function 2 and a slot
  // index for functions 3..13.
  const uint32_t function = r.code & 0xFFFF;
  const uint32_t high = r.code >> 16;
  if (function == 0xFFFF || function > 13) return kIoctlFailure;
  if (function == 0) return kIoctlSuccess;

  // Input field 0 is a zero-based index over in-use slots in slot order. Index 2 picks the third
  // in-use slot, and the board number goes to output field 1. An index past the last fails.
  if (function == 1) {
    uint32_t index = 0;
    if (!GetField(r.in, 0, &index) || r.out.size() < 8) return kIoctlFailure;
    for (const BoardContext& b : s_->boards) {
      if ((b.flags & kFlagInUse) == 0) continue;
      if (index-- == 0) {
        SetField(r.out, 1, b.boardNumber);
        r.bytesReturned = 8;
        return kIoctlSuccess;
      }
    }
    return kIoctlFailure;
  }
  if (function == 2) return OpenBoard(r);

  // Functions 3..13 act on a board the caller opened.
  if (high >= 32) return kIoctlFailure;
  BoardContext& b = s_->boards[high];
  // The slot must be in use and open, and opened by this same process.
  if ((b.flags & (kFlagInUse | kFlagOpen)) != (kFlagInUse | kFlagOpen) || b.owner != r.process)
    return kIoctlFailure;

  uint32_t sub = 0, arg = 0;
  switch (function) {
    case 3:
      CloseBoard(b);
      return kIoctlSuccess;
    case 4:
      return TransferMemory(b, r, false);
    case 5:
      return TransferMemory(b, r, true);
    case 6:
      if (!GetField(r.in, 0, &sub) || !GetField(r.in, 1, &arg)) return kIoctlFailure;
      return SetRegister(b, sub, arg);
    case 7: {
      if (!GetField(r.in, 0, &sub)) return kIoctlFailure;
      return GetRegister(b, r, sub);
    }
    case 8:
      if (!GetField(r.in, 1, &arg)) return kIoctlFailure;
      // Zero is replaced by 4 and written back into the input, so the caller sees the boot word
      // actually used.
      if (arg == 0) {
        arg = 4;
        SetField(r.in, 1, arg);
      }
      return Boot(b, arg);
    case 9:
      Stop(b);
      return kIoctlSuccess;
    case 10:
      if (!GetField(r.in, 1, &arg)) return kIoctlFailure;
      return Notify(b, r, arg);
    case 11:
      if (!GetField(r.in, 1, &arg)) return kIoctlFailure;
      return EraseSector(b, arg);
    case 12:
    case 13: {
      uint32_t buffer = 0, length = 0, address = 0;
      if (!GetField(r.in, 0, &buffer) || !GetField(r.in, 1, &length) ||
          !GetField(r.in, 2, &address))
        return kIoctlFailure;
      // Other board types accept functions 12 and 13 and report success without touching the
      // board.
      if (b.type != kTypeDsp32 && b.type != kTypeC32) return kIoctlSuccess;  // no action
      std::span<uint8_t> memory = p_.CallerMemory(r.process, buffer, length);
      // A buffer that cannot be mapped in full fails before any port access.
      if (memory.size() != length) return kIoctlFailure;
      return function == 12 ? ReadByteMemory(b, address, memory) : ProgramFlash(b, address, memory);
    }
  }
  return kIoctlFailure;
}

// Refused if the board is already open or has neither the answered nor the PC Card flag. On
// success, output field 1 is linear_ plus the context's byte offset from page_.
int32_t Kvrdsp::OpenBoard(IoctlRequest& r) {
  if (r.out.size() < 8) return kIoctlFailure;
  const uint32_t number = r.code >> 16;
  for (BoardContext& b : s_->boards) {
    if ((b.flags & kFlagInUse) == 0 || b.boardNumber != number) continue;
    if ((b.flags & kFlagOpen) || (b.flags & (kFlagAnswered | kFlagPcmcia)) == 0)
      return kIoctlFailure;
    b.flags |= kFlagOpen;
    b.owner = r.process;
    const auto offset = reinterpret_cast<uint8_t*>(&b) - page_;
    SetField(r.out, 1, linear_ + static_cast<uint32_t>(offset));
    r.bytesReturned = 8;
    return kIoctlSuccess;
  }
  return kIoctlFailure;
}

// In-use flag and board number stay, so function 2 can open it again; a pending notification is
// dropped, not completed.
void Kvrdsp::CloseBoard(BoardContext& b) {
  b.flags &= static_cast<uint8_t>(~kFlagOpen);
  b.owner = 0;
  b.notifyMode = 0;
  b.pendingNotification = 0;
}

// Functions 4 and 5: {buffer address, length in bytes, board address}.
int32_t Kvrdsp::TransferMemory(BoardContext& b, IoctlRequest& r, bool write) {
  uint32_t buffer = 0, length = 0, address = 0;
  if (!GetField(r.in, 0, &buffer) || !GetField(r.in, 1, &length) || !GetField(r.in, 2, &address))
    return kIoctlFailure;
  if (b.type != kTypeDsp32 && b.type != kTypeC32 && b.type != kTypeTorrent) return kIoctlFailure;
  std::span<uint8_t> memory = p_.CallerMemory(r.process, buffer, length);
  if (memory.size() != length) return kIoctlFailure;

  // Type-2 addresses count 32-bit words, so address advances by words done while length stays in
  // caller bytes. Words are gathered before and scattered after the port runs.
  if (b.type == kTypeC32) {
    // Word-addressed: whole words only.
    if (length % 4 != 0) return kIoctlFailure;
    std::vector<uint32_t> words(length / 4);
    if (write) {
      for (size_t i = 0; i < words.size(); ++i) words[i] = LoadLe(&memory[4 * i]);
    }
    uint32_t done = 0;
    while (done < words.size()) {
      const uint32_t a = address + done;
      // Each run ends where one address load stops serving (RunLimit), and the next iteration
      // reloads the address.
      const uint32_t n =
          std::min<uint32_t>(RunLimit(b, a), static_cast<uint32_t>(words.size()) - done);
      if (write) {
        WriteRun(b, a, &words[done], n);
      } else {
        ReadRun(b, a, &words[done], n);
      }
      done += n;
    }
    if (!write) {
      for (size_t i = 0; i < words.size(); ++i) StoreLe(&memory[4 * i], words[i]);
    }
    return kIoctlSuccess;
  }

  // Byte-addressed boards move whole words; partial words at the ends are
  // read, merged and (for writes) written back.
  uint32_t a = address;
  uint8_t* p = memory.data();
  uint32_t remaining = length;
  // Example: address 0x1002, length 7. Word 0x1000 supplies or takes bytes 2..3, one whole word
  // goes at 0x1004, and the tail uses byte 0 of word 0x1008. Writes read first so neighbouring
  // bytes survive.
  if ((a & 3) != 0 && remaining > 0) {
    const uint32_t offset = a & 3;
    const uint32_t count = std::min(4 - offset, remaining);
    uint8_t bytes[4];
    StoreLe(bytes, ReadWordAt(b, a & ~3u));
    if (write) {
      std::memcpy(bytes + offset, p, count);
      WriteWordAt(b, a & ~3u, LoadLe(bytes));
    } else {
      std::memcpy(p, bytes + offset, count);
    }
    a = (a & ~3u) + 4;
    p += count;
    remaining -= count;
  }
  std::vector<uint32_t> words;
  while (remaining >= 4) {
    const uint32_t n = std::min(RunLimit(b, a), remaining / 4);
    words.resize(n);
    if (write) {
      for (uint32_t i = 0; i < n; ++i) words[i] = LoadLe(p + 4 * i);
      WriteRun(b, a, words.data(), n);
    } else {
      ReadRun(b, a, words.data(), n);
      for (uint32_t i = 0; i < n; ++i) StoreLe(p + 4 * i, words[i]);
    }
    a += 4 * n;
    p += 4 * n;
    remaining -= 4 * n;
  }
  // a is word-aligned here and fewer than 4 bytes remain; they are the low bytes of the word at a.
  if (remaining > 0) {
    uint8_t bytes[4];
    StoreLe(bytes, ReadWordAt(b, a));
    if (write) {
      std::memcpy(bytes, p, remaining);
      WriteWordAt(b, a, LoadLe(bytes));
    } else {
      std::memcpy(p, bytes, remaining);
    }
  }
  return kIoctlSuccess;
}

// Function 6.
int32_t Kvrdsp::SetRegister(BoardContext& b, uint32_t sub, uint32_t arg) {
  const uint16_t base = b.ioBase;
  switch (sub) {
    case 0:
      if (b.type != kTypeDsp32 && b.type != kTypeC32) return kIoctlFailure;
      // Register A is not read back, so the shadow is the only record of its value and GetRegister
      // returns it.
      b.shadowA = ApplyBits(b.shadowA, arg);
      p_.OutWord(base + 8, b.shadowA);
      // On type 1, bit 0x40 is a pulse unless 0x20 holds it.
      if (b.type == kTypeDsp32 && (b.shadowA & 0x20) == 0)
        b.shadowA &= static_cast<uint16_t>(~0x40);
      return kIoctlSuccess;
    case 1:
      if (b.type != kTypeDsp32) return kIoctlFailure;
      b.shadowC = ApplyBits(b.shadowC, arg);
      p_.OutWord(base + 10, b.shadowC);
      return kIoctlSuccess;
    case 2: {
      if (b.type != kTypeTorrent) return kIoctlFailure;
      SetTorrentShadowA(b, ApplyBits(TorrentShadowA(b), arg));
      WriteTorrentA(b);
      uint16_t a = TorrentShadowA(b);
      // Bit 0x04 is dropped from the type-3 shadow unless 0x08 is set, so the next register-A
      // write does not repeat it.
      if ((a & 0x08) == 0) SetTorrentShadowA(b, static_cast<uint16_t>(a & ~0x04));
      return kIoctlSuccess;
    }
    case 3:
      if (b.type != kTypeTorrent) return kIoctlFailure;
      // On type 3, shadowA is the second value of the control pair, sent after register A.
      b.shadowA = ApplyBits(b.shadowA, arg);
      WriteTorrentPair(b);
      return kIoctlSuccess;
    case 5:
    case 6:
    case 7:
    case 8:
      return PcCardPower(b, sub, arg);
    default:
      return kIoctlFailure;
  }
}

// Function 6 sub-functions 5..8 through Card Services.
int32_t Kvrdsp::PcCardPower(BoardContext& b, uint32_t sub, uint32_t arg) {
  if ((b.flags & kFlagPcmcia) == 0 || (b.type != kTypeDsp32 && b.type != kTypeC32) ||
      s_->csReady == 0)
    return kIoctlFailure;
  const uint16_t socket = b.position;
  if (sub == 7 || sub == 8) {
    uint8_t value = static_cast<uint8_t>(arg);
    // Sub-function 8 sends arg's low byte through the second call. Sub-function 7 first fetches a
    // value with the first call, then sends it back with bit 0x04 cleared when arg is nonzero or
    // set when arg is zero.
    if (sub == 7) {
      p_.CsAccessConfigurationRegister(s_->csClient, socket, 0, 0, &value);
      value = arg != 0 ? static_cast<uint8_t>(value & ~0x04) : static_cast<uint8_t>(value | 0x04);
    }
    p_.CsAccessConfigurationRegister(s_->csClient, socket, 1, 0, &value);
    return kIoctlSuccess;
  }
  if (sub == 6 && arg > 25) return kIoctlFailure;  // tenths of a volt must fit a byte

  CsConfigInfo info;
  p_.CsGetConfigurationInfo(s_->csClient, socket, &info);
  const uint16_t handle = (info.attributes & 0x100) ? info.clientHandle : s_->csClient;
  CsModifyArgs m;
  m.socket = socket;
  m.attributes = info.attributes & 0x02;
  SocketEntry& entry = s_->sockets[socket];
  if (sub == 6) {
    m.attributes |= 0x30;
    // arg 12 stores 120 in both Vpp fields; the limit of 25 caps this at 250.
    m.vpp1 = m.vpp2 = static_cast<uint8_t>(arg * 10);
  } else if (arg != 0) {
    m.attributes |= 0x38;
    m.vcc = 50;
    m.vpp1 = entry.savedVpp1;
    m.vpp2 = entry.savedVpp2;
  } else {
    entry.savedVpp1 = info.vpp1;
    entry.savedVpp2 = info.vpp2;
    m.attributes |= 0x38;  // Vcc, and with it Vpp, off
  }
  p_.CsModifyConfiguration(handle, m);
  return kIoctlSuccess;
}

// Function 7.
int32_t Kvrdsp::GetRegister(BoardContext& b, IoctlRequest& r, uint32_t sub) {
  // Sub-functions 0..3 return shadows kept in memory; 4 reads the type-3 status register at B+0.
  if (r.out.size() < 8) return kIoctlFailure;
  r.bytesReturned = 8;
  uint32_t value = 0;
  switch (sub) {
    case 0:
      if (b.type != kTypeDsp32 && b.type != kTypeC32) return kIoctlFailure;
      value = b.shadowA;
      break;
    case 1:
      if (b.type != kTypeDsp32) return kIoctlFailure;
      value = b.shadowC;
      break;
    case 2:
      if (b.type != kTypeTorrent) return kIoctlFailure;
      value = TorrentShadowA(b);
      break;
    case 3:
      if (b.type != kTypeTorrent) return kIoctlFailure;
      value = b.shadowA;
      break;
    case 4:
      if (b.type != kTypeTorrent) return kIoctlFailure;
      value = p_.InWord(b.ioBase);
      break;
    case 8: {
      if ((b.flags & kFlagPcmcia) == 0 || (b.type != kTypeDsp32 && b.type != kTypeC32) ||
          s_->csReady == 0)
        return kIoctlFailure;
      uint8_t cor = 0;
      p_.CsAccessConfigurationRegister(s_->csClient, b.position, 0, 0, &cor);
      if (!SetField(r.in, 1, cor)) return kIoctlFailure;
      return kIoctlSuccess;
    }
    default:
      return kIoctlFailure;
  }
  SetField(r.out, 1, value);
  return kIoctlSuccess;
}

// Function 8.
int32_t Kvrdsp::Boot(BoardContext& b, uint32_t word) {
  // Every type stores the boot word at board address 0, starts the DSP, and succeeds only if word
  // 0 then reads zero, so the board must clear a nonzero boot word. Other types succeed without
  // action.
  const uint16_t base = b.ioBase;
  switch (b.type) {
    case kTypeDsp32:
      WriteWordAt(b, 0, word);
      // Register A goes 0, 0x80, 0x80 with 0x40, then 0x80 again, each held for Delay(100000); the
      // shadow ends at 0x80.
      p_.OutWord(base + 8, 0);
      p_.Delay(100000);
      b.shadowA = 0x80;
      p_.OutWord(base + 8, b.shadowA);
      p_.Delay(100000);
      p_.OutWord(base + 8, b.shadowA | 0x40);
      p_.Delay(100000);
      p_.OutWord(base + 8, b.shadowA);
      p_.Delay(100000);
      return ReadWordAt(b, 0) == 0 ? kIoctlSuccess : kIoctlFailure;
    case kTypeC32:
      WriteWordAt(b, 0, word);
      // Type 2 adds 0x80 to register A, keeping the other shadow bits.
      b.shadowA |= 0x80;
      p_.OutWord(base + 8, b.shadowA);
      p_.Delay(10);
      return ReadWordAt(b, 0) == 0 ? kIoctlSuccess : kIoctlFailure;
    case kTypeTorrent: {
      uint16_t a = static_cast<uint16_t>((TorrentShadowA(b) & ~0x100) & 0x40);
      SetTorrentShadowA(b, a);
      WriteTorrentA(b);
      // Boot word to address 0 through the B+4 data port, low half first.
      LoadTorrentAddress(base, 0);
      p_.OutWord(base + 4, static_cast<uint16_t>(word));
      p_.OutWord(base + 4, static_cast<uint16_t>(word >> 16));
      SetTorrentShadowA(b, static_cast<uint16_t>(TorrentShadowA(b) | 0x80));
      WriteTorrentA(b);
      p_.Delay(10);
      a = static_cast<uint16_t>(TorrentShadowA(b) | 0x04);
      if (a & 0x08) SetTorrentShadowA(b, a);
      p_.InWord(base);
      p_.OutWord(base, a);
      p_.InWord(base);
      p_.Delay(100);
      // Read direction (0x40) without auto-increment, then word 0 is read back as two halves.
      SetTorrentShadowA(b, static_cast<uint16_t>((TorrentShadowA(b) & ~0x100) | 0x40));
      WriteTorrentA(b);
      LoadTorrentAddress(base, 0);
      uint32_t w = p_.InWord(base + 4);
      w |= static_cast<uint32_t>(p_.InWord(base + 4)) << 16;
      return w == 0 ? kIoctlSuccess : kIoctlFailure;
    }
    default:
      return kIoctlSuccess;
  }
}

// Function 9: hold the DSP in reset.
void Kvrdsp::Stop(BoardContext& b) {
  switch (b.type) {
    case kTypeDsp32:
    case kTypeC32:
      b.shadowA = 0;
      p_.OutWord(b.ioBase + 8, 0);
      break;
    case kTypeTorrent:
      SetTorrentShadowA(b, 0);
      // Register A is cleared and the pair written with 0x48 as its second value, then address 0
      // is loaded and register A written again.
      b.shadowA = 0x48;
      WriteTorrentPair(b);
      LoadTorrentAddress(b.ioBase, 0);
      WriteTorrentA(b);
      break;
    default:
      break;
  }
}

// Function 10.
int32_t Kvrdsp::Notify(BoardContext& b, IoctlRequest& r, uint32_t mode) {
  // An armed notification is completed before the new mode replaces it; mode 0 only cancels.
  if (b.notifyMode != 0) CompleteNotification(b);
  b.notifyMode = static_cast<uint8_t>(mode);
  if (b.notifyMode == 0) return kIoctlSuccess;
  if (r.overlapped == nullptr) {  // nothing to complete later
    b.notifyMode = 0;
    return kIoctlFailure;
  }
  // Kept for CompleteNotification; the request stays pending until then.
  b.pendingNotification = r.overlapped[0];
  return kIoctlPending;
}

// ---- Flash -------------------------------------------------------------------------

namespace {
// Addresses of the two command writes, the distance from a programmed address back to the cell
// polled for it, and the address step per byte.
struct FlashCommands {
  uint32_t first, second, pollOffset, step;
};
FlashCommands CommandsFor(uint8_t type) {
  // Type 2 uses word addresses stepping by 1; every other type uses byte addresses stepping by 4
  // with no poll offset.
  if (type == kTypeC32) return {0x985555, 0x982AAA, 0x80000, 1};
  return {0x40015554, 0x4000AAA8, 0, 4};
}
}  // namespace

// Data polling: bit 7 reaches the expected value or bit 5 reports a fault;
// the cell must then hold the expected value.
bool Kvrdsp::PollFlash(BoardContext& b, uint32_t cell, uint8_t expected) {
  bool done = false;
  // At most 1048576 reads; exhausting them leaves done false and the poll fails.
  for (uint32_t i = 0; i < 1048576 && !done; ++i) {
    const uint8_t v = static_cast<uint8_t>(ReadWordAt(b, cell));
    done = ((v ^ expected) & 0x80) == 0 || (v & 0x20) != 0;
  }
  // A stop on bit 5 still fails unless the low byte equals expected in all 8 bits.
  return done && static_cast<uint8_t>(ReadWordAt(b, cell)) == expected;
}

// Function 11.
int32_t Kvrdsp::EraseSector(BoardContext& b, uint32_t sector) {
  if (b.type != kTypeDsp32 && b.type != kTypeC32 && b.type != kTypeTorrent) return kIoctlFailure;
  const FlashCommands c = CommandsFor(b.type);
  WriteWordAt(b, c.first, 0xAA);
  WriteWordAt(b, c.second, 0x55);
  WriteWordAt(b, c.first, 0x80);
  WriteWordAt(b, c.first, 0xAA);
  WriteWordAt(b, c.second, 0x55);
  // The last command write goes to the sector address itself; success needs the polled cell to
  // read 0xFF.
  WriteWordAt(b, sector, 0x30);
  return PollFlash(b, sector - c.pollOffset, 0xFF) ? kIoctlSuccess : kIoctlFailure;
}

// Function 13.
int32_t Kvrdsp::ProgramFlash(BoardContext& b, uint32_t address, std::span<const uint8_t> src) {
  const FlashCommands c = CommandsFor(b.type);
  // One byte per board word. The first failure returns at once, leaving the earlier bytes
  // programmed.
  for (uint8_t data : src) {
    const uint32_t poll = address - c.pollOffset;
    // A cell not reading 0xFF is refused before any command is sent.
    if (static_cast<uint8_t>(ReadWordAt(b, poll)) != 0xFF) return kIoctlFailure;
    WriteWordAt(b, c.first, 0xAA);
    WriteWordAt(b, c.second, 0x55);
    WriteWordAt(b, c.first, 0xA0);
    WriteWordAt(b, address, data);
    if (!PollFlash(b, poll, data)) return kIoctlFailure;
    address += c.step;
  }
  return kIoctlSuccess;
}

// Function 12: one byte per word from 8-bit memory.
int32_t Kvrdsp::ReadByteMemory(BoardContext& b, uint32_t address, std::span<uint8_t> dst) {
  const uint16_t base = b.ioBase;
  if (dst.empty()) return kIoctlSuccess;
  // The address is loaded once, and each ReadPair takes the next word from the board's counter;
  // the low 8 bits of each word become one byte.
  SetAddress(b, address, true);
  for (size_t i = 0; i < dst.size(); ++i) {
    // The type-2 counter wraps at 1024 words.
    if (i > 0 && b.type == kTypeC32 && (address & 0x3FF) == 0) SetAddress(b, address, true);
    dst[i] = static_cast<uint8_t>(ReadPair(base));
    // Only type 2 reloads at 1024-word boundaries; a type-1 address is loaded once for the whole
    // span.
    address += b.type == kTypeC32 ? 1 : 4;
  }
  return kIoctlSuccess;
}

// ---- Port protocols ------------------------------------------------------------------

void Kvrdsp::SetAddress(const BoardContext& b, uint32_t a, bool forRead) {
  // Loads a so that the first data access, after the board pre-increments its counter, lands on a.
  const uint16_t base = b.ioBase;
  if (b.type == kTypeC32) {
    p_.OutWord(base + 6, static_cast<uint16_t>((a >> 16) & 0xFF));
    // Example: a = 0x12400 puts 0x01 in B+6 and 0x27FF in B+4; the 10-bit counter 0x3FF
    // pre-increments to 0, giving 0x12400. The counter wraps inside the fixed bits 10..15, hence
    // 1024-word runs.
    p_.OutWord(base + 4, static_cast<uint16_t>((a & 0xFC00) | ((a - 1) & 0x3FF)));
  } else {
    // B+6 gets bits 30..31 in its bits 14..15 and bits 18..27 in 0..9; B+4 gets the word index
    // minus one, e.g. 0x003F for a = 0x100.
    p_.OutWord(base + 6, static_cast<uint16_t>(((a >> 30) << 14) | ((a >> 18) & 0x3FF)));
    p_.OutWord(base + 4, static_cast<uint16_t>(((a >> 2) - 1) & 0xFFFF));
  }
  // Read setups end with a discarded read of B+2.
  if (forRead) p_.InWord(base + 2);
}

// Low half from B+0, then high half from B+2; WritePair keeps the same order.
uint32_t Kvrdsp::ReadPair(uint16_t base) {
  uint32_t low = p_.InWord(base);
  return low | (static_cast<uint32_t>(p_.InWord(base + 2)) << 16);
}

void Kvrdsp::WritePair(uint16_t base, uint32_t word) {
  p_.OutWord(base, static_cast<uint16_t>(word));
  p_.OutWord(base + 2, static_cast<uint16_t>(word >> 16));
}

// Every type-3 register-A write is bracketed by reads of B+0.
void Kvrdsp::WriteTorrentA(BoardContext& b) {
  p_.InWord(b.ioBase);
  p_.OutWord(b.ioBase, TorrentShadowA(b));
  p_.InWord(b.ioBase);
}

// Both go to B+0: register A with bit 0 set, then shadowA.
void Kvrdsp::WriteTorrentPair(BoardContext& b) {
  p_.InWord(b.ioBase);
  p_.OutWord(b.ioBase, static_cast<uint16_t>(TorrentShadowA(b) | 1));
  p_.OutWord(b.ioBase, b.shadowA);
  p_.InWord(b.ioBase);
}

// Two writes to B+2: the word index's low 14 bits, then the byte address shifted right 15.
// Example: a = 0x8000 sends 0x2000 then 1.
void Kvrdsp::LoadTorrentAddress(uint16_t base, uint32_t a) {
  p_.InWord(base);
  p_.OutWord(base + 2, static_cast<uint16_t>((a >> 2) & 0x3FFF));
  p_.OutWord(base + 2, static_cast<uint16_t>(a >> 15));
}

uint32_t Kvrdsp::ReadWordAt(BoardContext& b, uint32_t a) {
  if (b.type != kTypeTorrent) {
    SetAddress(b, a, true);
    return ReadPair(b.ioBase);
  }
  // Single-word reads set read direction and clear auto-increment. WriteWordAt clears both,
  // ReadRun sets both, and WriteRun sets only auto-increment.
  SetTorrentShadowA(b, static_cast<uint16_t>((TorrentShadowA(b) & ~0x0100) | 0x0040));
  WriteTorrentA(b);
  LoadTorrentAddress(b.ioBase, a);
  uint32_t w = p_.InWord(b.ioBase + 4);
  return w | (static_cast<uint32_t>(p_.InWord(b.ioBase + 4)) << 16);
}

void Kvrdsp::WriteWordAt(BoardContext& b, uint32_t a, uint32_t w) {
  if (b.type != kTypeTorrent) {
    SetAddress(b, a, false);
    WritePair(b.ioBase, w);
    return;
  }
  SetTorrentShadowA(b, static_cast<uint16_t>(TorrentShadowA(b) & ~0x0140));
  WriteTorrentA(b);
  LoadTorrentAddress(b.ioBase, a);
  p_.OutWord(b.ioBase + 4, static_cast<uint16_t>(w));
  p_.OutWord(b.ioBase + 4, static_cast<uint16_t>(w >> 16));
}

// Words one address load can serve from address a.
uint32_t Kvrdsp::RunLimit(const BoardContext& b, uint32_t a) const {
  // Type 2: a = 0x3FE gives 2 before the 10-bit counter wraps. Type 1 (default): the 16-bit word
  // counter gives 2 for a = 0x3FFF8 (word 0xFFFE). Type 3 uses 8192-word blocks.
  switch (b.type) {
    case kTypeC32:
      return 1024 - (a & 0x3FF);
    case kTypeTorrent:
      return 8192 - ((a >> 2) & 0x1FFF);
    default:
      return 65536 - ((a >> 2) & 0xFFFF);
  }
}

void Kvrdsp::ReadRun(BoardContext& b, uint32_t a, uint32_t* words, uint32_t n) {
  if (b.type != kTypeTorrent) {
    SetAddress(b, a, true);
    BulkRead(b.ioBase, words, n);
    return;
  }
  SetTorrentShadowA(b, static_cast<uint16_t>(TorrentShadowA(b) | 0x0140));
  WriteTorrentA(b);
  LoadTorrentAddress(b.ioBase, a);
  // Each word crosses the 16-bit port as two halves, low first.
  std::vector<uint16_t> halves(2 * static_cast<size_t>(n));
  p_.InStringWord(b.ioBase + 4, halves.data(), 2 * n);
  for (uint32_t i = 0; i < n; ++i) words[i] = halves[2 * i] | (halves[2 * i + 1] << 16);
}

void Kvrdsp::WriteRun(BoardContext& b, uint32_t a, const uint32_t* words, uint32_t n) {
  if (b.type != kTypeTorrent) {
    SetAddress(b, a, false);
    BulkWrite(b.ioBase, words, n);
    return;
  }
  SetTorrentShadowA(b, static_cast<uint16_t>((TorrentShadowA(b) & ~0x0040) | 0x0100));
  WriteTorrentA(b);
  // Unlike ReadRun, the address is loaded one below a.
  LoadTorrentAddress(b.ioBase, a - 1);
  std::vector<uint16_t> halves(2 * static_cast<size_t>(n));
  for (uint32_t i = 0; i < n; ++i) {
    halves[2 * i] = static_cast<uint16_t>(words[i]);
    halves[2 * i + 1] = static_cast<uint16_t>(words[i] >> 16);
  }
  p_.OutStringWord(b.ioBase + 4, halves.data(), 2 * n);
}

void Kvrdsp::BulkRead(uint16_t base, uint32_t* words, uint32_t n) {
  // kBulk32 moves words by 32-bit string input from B+0; otherwise each is two 16-bit reads.
  if (s_->bulkRead == kBulk32) {
    p_.InStringDword(base, words, n);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) words[i] = ReadPair(base);
}

void Kvrdsp::BulkWrite(uint16_t base, const uint32_t* words, uint32_t n) {
  if (s_->bulkWrite == kBulk32) {
    p_.OutStringDword(base, words, n);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) WritePair(base, words[i]);
}

// ---- Protected-mode interface -------------------------------------------------------

void Kvrdsp::PmApiEntry(PmRegs& r) {
  if (s_ == nullptr) {
    r.carry = true;
    return;
  }
  // ax gets boardMask's high half, bx its low half. Carry set means failure.
  auto maskHalves = [&] {
    r.ax = static_cast<uint16_t>(s_->boardMask >> 16);
    r.bx = static_cast<uint16_t>(s_->boardMask);
  };
  r.carry = false;
  // cx selects the call; out-of-range arguments in calls 1 and 2 and unknown calls reach the
  // carry-set exit at the end.
  switch (r.cx) {
    case 0:
      r.ax = 0x0100;
      return;
    case 1: {
      // cx returns the slot's board number even when the slot is not in use.
      const uint16_t slot = r.ax;
      if (slot >= 32) break;
      maskHalves();
      r.cx = s_->boards[slot].boardNumber;
      return;
    }
    case 2: {
      // dx returns the slot stored at this carrier position and cx its board number, or kEmpty in
      // both when none.
      const uint16_t record = r.ax, position = r.bx;
      if (record >= 4 || position >= 8) break;
      maskHalves();
      const uint8_t slot = s_->carriers[record].modules[position];
      r.dx = slot;
      r.cx = slot == kEmpty ? kEmpty : s_->boards[slot].boardNumber;
      return;
    }
    case 3: {
      const uint16_t slot = r.ax, number = r.bx;
      if (slot >= 32 || number >= 32 || (s_->boards[slot].flags & kFlagInUse) == 0) {
        maskHalves();
        r.carry = true;
        return;
      }
      BoardContext& b = s_->boards[slot];
      // Only a number free in boardMask is taken; an assigned one changes nothing and still
      // returns without carry.
      if ((s_->boardMask & (1u << number)) == 0) {
        FreeNumber(b.boardNumber);
        s_->boardMask |= 1u << number;
        b.boardNumber = static_cast<uint8_t>(number);
        // Persisted by board kind: module boards under the socket's value name, type-3 family
        // boards as KvrDevId (number 3 is stored as 196613), PC Card boards under kClassKey.
        if (b.flags & kFlagModule) {
          if (b.devNode != 0)
            p_.CmWriteRegistryValue(b.devNode, SocketValueName(b.position), number);
        } else if (b.family == kFamilyTorrent) {
          if (b.devNode != 0) p_.CmWriteRegistryValue(b.devNode, "KvrDevId", number * 65536u + 5);
        } else if (b.flags & kFlagPcmcia) {
          RegKey key = 0;
          if (p_.RegCreateKey(kClassKey, &key) == ERROR_SUCCESS) {
            p_.RegSetValue(key, SocketValueName(b.position), number);
            p_.RegCloseKey(key);
          }
        }
      }
      maskHalves();
      return;
    }
    case 4:
      r.ax = static_cast<uint16_t>(s_->ioMode);
      return;
    case 5: {
      // Any nonzero ax selects mode 1, and the resulting mode is saved as IoMode. A failed key
      // open only skips the save.
      SetIoMode(r.ax != 0 ? 1 : 0);
      RegKey key = 0;
      if (p_.RegCreateKey(kClassKey, &key) == ERROR_SUCCESS) {
        p_.RegSetValue(key, "IoMode", s_->ioMode);
        p_.RegCloseKey(key);
      }
      return;
    }
    default:
      break;
  }
  r.carry = true;
}

}  // namespace kvrdsp

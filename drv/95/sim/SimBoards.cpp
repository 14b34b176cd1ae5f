/*
 * Simulates DSP boards, a module carrier and a programmable-logic board at the level of 16-bit
 * port accesses, so that a driver core can be exercised against them. FlashArray is a command
 * state machine that boards reach through their address windows. DspBoard implements the port
 * protocol shared by types 1 and 2: pipelined reads through a latched word and paired writes. It
 * hands counter arithmetic, boot detection and address decoding to C32Board and Dsp32Board.
 * CarrierBoard splits offsets into 1024-port module windows and routes each access to attribute
 * paging or to the module's DspBoard. Both CarrierBoard and TorrentBoard signal interrupts through
 * SimPlatform::RaiseIrq.
 */
#include "SimBoards.h"

#include <algorithm>

namespace kvrdsp::sim {

// ---- Flash ------------------------------------------------------------------------

uint8_t FlashArray::Read(uint32_t cell) {
  // After a program or erase, each read reports polling status instead of data while busy_ counts
  // down. With busyReads 3, three reads show status and the fourth returns the cell.
  if (busy_ > 0) {
    --busy_;
    toggle_ = !toggle_;
    return static_cast<uint8_t>((~busyTarget_ & 0x80) | (toggle_ ? 0x40 : 0));
  }
  // Cells past the array read as erased.
  return cell < cells_.size() ? cells_[cell] : 0xFF;
}

void FlashArray::Write(uint32_t cell, uint8_t value) {
  // Counts every write, including writes that break off a sequence.
  ++commandWrites;
  // F0 returns to idle from every state except 3, where the written byte is program data, so F0
  // there programs a cell.
  if (value == 0xF0 && state_ != 3) {  // reset
    state_ = 0;
    return;
  }
  // States 1 and 2 follow the unlock writes, 3 waits for program data, and 4 to 6 are the second
  // unlock of an erase. Any write off the expected cell or value drops back to 0, so the sequence
  // must restart from its first write.
  switch (state_) {
    case 0:
      state_ = (cell == 0x5555 && value == 0xAA) ? 1 : 0;
      break;
    case 1:
      state_ = (cell == 0x2AAA && value == 0x55) ? 2 : 0;
      break;
    case 2:
      state_ = cell != 0x5555 ? 0 : value == 0xA0 ? 3 : value == 0x80 ? 4 : 0;
      break;
    case 3:  // program: bits can only be cleared
      // Programming ANDs: a cell holding 0xF0 programmed with 0x3C becomes 0x30. Only an erase
      // sets bits again.
      if (cell < cells_.size()) cells_[cell] &= value;
      ++programCount;
      busy_ = busyReads;
      // Polling complements bit 7 of the written value, not of the stored result.
      busyTarget_ = value;
      state_ = 0;
      break;
    case 4:
      state_ = (cell == 0x5555 && value == 0xAA) ? 5 : 0;
      break;
    case 5:
      state_ = (cell == 0x2AAA && value == 0x55) ? 6 : 0;
      break;
    case 6:
      if (value == 0x30) {
        // Erases the 64 KiB sector holding cell: cell 0x12345 clears 0x10000 to 0x1FFFF. Clamping
        // last keeps a short final sector inside the array, and a sector past the end leaves the
        // loop empty.
        const uint32_t first = cell & ~0xFFFFu;
        const uint32_t last = std::min<uint32_t>(first + 0x10000, size());
        for (uint32_t i = first; i < last; ++i) cells_[i] = 0xFF;
        ++eraseCount;
        busy_ = busyReads;
        busyTarget_ = 0xFF;
      }
      state_ = 0;
      break;
  }
}

// ---- Type 1 and type 2 ----------------------------------------------------------------

DspBoard::DspBoard(uint8_t) {}

// Cell uses at(), so a cell past the array throws std::out_of_range.
void DspBoard::PutIdentification(uint32_t cell, uint8_t capability) {
  flash.Cell(cell) = 0x55;
  flash.Cell(cell + 1) = 0x02;
  flash.Cell(cell + 0x0D) = capability;
}

uint16_t DspBoard::In16(uint32_t offset) {
  // An absent board reads all ones and ignores writes.
  if (!present) return 0xFFFF;
  switch (offset) {
    case 0:
      // Returns the low half without advancing, so offset 0 must be read before offset 2, the
      // order SimPlatform::InDword uses.
      return static_cast<uint16_t>(latch_);
    case 2: {
      const uint16_t high = static_cast<uint16_t>(latch_ >> 16);
      // An address load does not refill the latch, so the first read of offset 2 after it returns
      // a stale half. That read moves the latch to the counter's next word.
      Increment();
      latch_ = Fetch(CurrentAddress());
      return high;
    }
    default:
      return 0xFFFF;
  }
}

void DspBoard::Out16(uint32_t offset, uint16_t value) {
  if (!present) return;
  switch (offset) {
    case 0:
      // The low half is held until offset 2 completes the word. A lone write of offset 2 reuses
      // the last low half.
      pendingLow_ = value;
      break;
    case 2:
      // Pre-increment: the first store after an address load goes to counter + 1.
      Increment();
      Store(CurrentAddress(), pendingLow_ | (static_cast<uint32_t>(value) << 16));
      break;
    case 4:
      ++addressLoads;
      LoadLow(value);
      break;
    case 6:
      LoadHigh(value);
      break;
    case 8: {
      const uint16_t previous = regA;
      regA = value;
      regAWrites.push_back(value);
      // Receives the old value so that subclasses can detect edges of control bits.
      ControlWritten(previous);
      break;
    }
    case 10:
      regC = value;
      break;
  }
}

C32Board::C32Board(uint8_t capability) : DspBoard(capability) {
  PutIdentification(0x7FE00, capability);
}

uint32_t C32Board::CurrentAddress() const {
  // Example: LoadHigh(0x90) and LoadLow(0x07FF) give block 0x400 and counter 0x3FF. The next
  // access wraps the counter to 0 and reaches 0x900400.
  return (high_ << 16) | block_ | counter_;
}

void C32Board::LoadLow(uint16_t value) {
  block_ = value & 0xFC00u;
  counter_ = value & 0x3FFu;
}

// Releasing reset (bit 0x80) boots the DSP from the boot word, which it clears.
void C32Board::ControlWritten(uint16_t previous) {
  // Boots only on a rising 0x80. With bootable false, word 0 keeps its value.
  if (!(previous & 0x80) && (regA & 0x80) && bootable) ram_[0] = 0;
}

uint32_t C32Board::Fetch(uint32_t a) {
  // Cell = a - 0x900000; the byte is zero-extended.
  if (a >= 0x900000 && a < 0x980000) return flash.Read(a - 0x900000);
  if (a >= 0x980000 && a < 0xA00000) return 0;  // write window
  auto it = ram_.find(a);
  return it == ram_.end() ? 0 : it->second;
}

void C32Board::Store(uint32_t a, uint32_t word) {
  if (a >= 0x980000 && a < 0xA00000) {
    // Only the low byte reaches the flash. Stores into the read window are dropped.
    flash.Write(a - 0x980000, static_cast<uint8_t>(word));
  } else if (a < 0x900000 || a >= 0xA00000) {
    ram_[a] = word;
  }
}

Dsp32Board::Dsp32Board(int variant, uint8_t capability) : DspBoard(capability) {
  // Variant 1 selects cell 0x14000; any other variant selects 0x7FD00.
  PutIdentification(variant == 1 ? 0x14000 : 0x7FD00, capability);
}

uint32_t Dsp32Board::CurrentAddress() const {
  // Example: high_ 0x4000 and counter 5 give word 5 and address 0x40000014. The counter lands on
  // address bits 2 to 17.
  const uint32_t word = ((high_ & 0x3FFu) << 16) | counter_;
  return ((high_ >> 14) << 30) | (word << 2);
}

// The DSP boots on the 0x40 pulse while released from reset (0x80).
void Dsp32Board::ControlWritten(uint16_t previous) {
  // Boots when 0x40 rises while 0x80 is set in the new value. Setting 0x80 while 0x40 is already
  // high does not boot.
  if (!(previous & 0x40) && (regA & 0xC0) == 0xC0 && bootable) ram_[0] = 0;
}

uint32_t Dsp32Board::Fetch(uint32_t a) {
  // 0x40000014 reads cell 5. Addresses in that region beyond the flash fall through to RAM.
  if ((a >> 30) == 1 && ((a & 0x3FFFFFFF) >> 2) < flash.size())
    return flash.Read((a & 0x3FFFFFFF) >> 2);
  auto it = ram_.find(a);
  return it == ram_.end() ? 0 : it->second;
}

void Dsp32Board::Store(uint32_t a, uint32_t word) {
  if ((a >> 30) == 1 && ((a & 0x3FFFFFFF) >> 2) < flash.size()) {
    flash.Write((a & 0x3FFFFFFF) >> 2, static_cast<uint8_t>(word));
  } else {
    ram_[a] = word;
  }
}

std::unique_ptr<DspBoard> MakeDspBoard(int type, int variant, uint8_t capability) {
  // Every type other than 2 gets a Dsp32Board.
  if (type == 2) return std::make_unique<C32Board>(capability);
  return std::make_unique<Dsp32Board>(variant, capability);
}

// ---- Carrier ---------------------------------------------------------------------------

namespace {
void AppendDeviceTuple(std::vector<uint8_t>& cis) {
  cis.insert(cis.end(), {0x01, 0x03, 0x53, 0x06, 0xFF});
}
}  // namespace

std::vector<uint8_t> BuildCis(const std::string& maker, const std::string& product,
                              unsigned fillerTuples) {
  std::vector<uint8_t> cis;
  for (unsigned i = 0; i < fillerTuples; ++i) AppendDeviceTuple(cis);
  std::vector<uint8_t> body = {0x04, 0x01};
  body.insert(body.end(), maker.begin(), maker.end());
  body.push_back(0);
  body.insert(body.end(), product.begin(), product.end());
  body.push_back(0);
  body.push_back(0xFF);
  cis.push_back(0x15);
  // The length byte counts only the body. Maker "AB" and product "C" give an 8-byte body, and with
  // one filler a 16-byte chain.
  cis.push_back(static_cast<uint8_t>(body.size()));
  cis.insert(cis.end(), body.begin(), body.end());
  cis.push_back(0xFF);
  return cis;
}

std::vector<uint8_t> BuildCisWithoutProduct() {
  std::vector<uint8_t> cis;
  AppendDeviceTuple(cis);
  // The chain has no 0x15 tuple, so nothing names the maker or product.
  cis.insert(cis.end(), {0x20, 0x04, 0x4B, 0x56, 0x10, 0x64, 0xFF});
  return cis;
}

uint16_t CarrierBoard::In16(uint32_t offset) {
  // Offset 2062 is module 2, port 14.
  const uint32_t k = offset / 1024, off = offset % 1024;
  Module& m = modules[k];
  // base + 14 reads the carrier's status unless module 0's window is paged in.
  if (k == 0 && off == 14 && !m.paged) return status;
  // An empty slot reads all ones.
  if (!m.dsp) return 0xFFFF;
  if (m.paged) {
    if (off >= 16 || (off & 1)) return 0xFFFF;
    // Each page exposes 8 attribute bytes at even offsets, in the low byte of the word. Page 30 at
    // offset 0 reaches byte 240.
    const uint32_t n = m.page * 8u + off / 2;
    if (n == 240) return 0xFF00 | m.configOption;
    return 0xFF00 | (n < m.attribute.size() ? m.attribute[n] : 0xFF);
  }
  // In register mode the board answers only once the low 6 bits of the configuration option are
  // nonzero.
  return (m.configOption & 0x3F) ? m.dsp->In16(off) : 0xFFFF;
}

void CarrierBoard::Out16(uint32_t offset, uint16_t value) {
  const uint32_t k = offset / 1024, off = offset % 1024;
  if (k == 0 && off == 12) {
    // Write-one-to-clear: 0x0004 clears module 2's bit and leaves the others. This works even when
    // slot 0 is empty.
    status &= static_cast<uint16_t>(~value);
    ++acknowledgements;
    return;
  }
  Module& m = modules[k];
  if (!m.dsp) return;
  if (off == 14) {
    // Port 14 never reaches a module's board once its slot is filled.
    m.paged = (value & 0x80) != 0;
    m.page = value & 0x7F;
    return;
  }
  if (m.paged) {
    // Only byte 240 is writable through the page; other writes are ignored.
    if (m.page * 8u + off / 2 == 240) m.configOption = static_cast<uint8_t>(value);
    return;
  }
  if (m.configOption & 0x3F) m.dsp->Out16(off, value);
}

void CarrierBoard::RaiseModuleInterrupt(unsigned position) {
  // Position 3 sets 0x0008.
  status |= static_cast<uint16_t>(1u << position);
  platform_.RaiseIrq(irq_);
}

// ---- Programmable-logic board -------------------------------------------------------------

namespace {
constexpr uint32_t kImageBits = 6626 * 8;
constexpr uint32_t kTorrentAddressMask = 0x1FFFFFFF;
}  // namespace

uint16_t TorrentBoard::In16(uint32_t offset) {
  // Before configuration, word reads give all ones and word writes are ignored.
  if (!configured) return 0xFFFF;
  const uint16_t status = interruptPending ? 0x0011 : 0x0010;
  switch (offset) {
    case 0:
      // Reading the status resynchronises the protocol. The next write of offset 0 goes to regA
      // and the next write of offset 2 is an address low half.
      expectB_ = false;
      addressPhase_ = 0;
      return status;
    case 2:
      interruptPending = false;
      // Reading here acknowledges. The result is the complement of the status: 0xFFEE with an
      // interrupt pending, 0xFFEF without.
      return static_cast<uint16_t>(~status);
    case 4:
      if (half_ == 0) {
        auto it = memory.find(address_);
        word_ = it == memory.end() ? 0 : it->second;
        half_ = 1;
        return static_cast<uint16_t>(word_);
      }
      half_ = 0;
      // The address wraps within 29 bits: at 0x1FFFFFFF the next address is 0.
      if (regA & 0x100) address_ = (address_ + 1) & kTorrentAddressMask;  // post-increment
      return static_cast<uint16_t>(word_ >> 16);
    default:
      return 0xFFFF;
  }
}

void TorrentBoard::Out16(uint32_t offset, uint16_t value) {
  if (!configured) return;
  switch (offset) {
    case 0:
      if (expectB_) {
        regB = value;
        regBWrites.push_back(value);
        expectB_ = false;
      } else {
        regA = value;
        regAWrites.push_back(value);
        // After regA has bit 0 set, the very next write of offset 0 sets regB instead.
        expectB_ = (value & 1) != 0;
        // Every write with both bits set clears word 0, not only edges.
        if ((value & 0x84) == 0x84 && bootable) memory[0] = 0;
      }
      break;
    case 2:
      if (addressPhase_ == 0) {
        low_ = value;
        addressPhase_ = 1;
      } else {
        // Example: low 0x1234 and then 0x0005 give address 0xB234. The next data access starts at
        // the low half.
        address_ = ((static_cast<uint32_t>(value) << 13) | (low_ & 0x1FFF)) & kTorrentAddressMask;
        addressPhase_ = 0;
        half_ = 0;
        ++addressLoads;
      }
      break;
    case 4:
      if (half_ == 0) {
        // Writing with auto-increment pre-increments.
        if ((regA & 0x140) == 0x100) address_ = (address_ + 1) & kTorrentAddressMask;
        word_ = value;
        half_ = 1;
      } else {
        // Memory changes only on the second half.
        memory[address_] = word_ | (static_cast<uint32_t>(value) << 16);
        half_ = 0;
      }
      break;
  }
}

// Unconfigured logic shifts in one image bit per byte write: base + 0 for a
// one, base + 2 for a zero.
void TorrentBoard::Out8(uint32_t offset, uint8_t value) {
  if (configured) {
    // Once configured, byte writes become word writes with the value zero-extended.
    Out16(offset, value);
    return;
  }
  // Only a 0xFF byte at offset 0 or 2 counts as a bit. With acceptsImage false, nothing counts.
  if (!acceptsImage || value != 0xFF || (offset != 0 && offset != 2)) return;
  if (++imageBits == kImageBits) configured = true;
}

void TorrentBoard::RaiseInterrupt() {
  // The pending flag stays set until offset 2 is read.
  if (!configured || (regB & 0x01) == 0) return;
  interruptPending = true;
  platform_.RaiseIrq(irq_);
}

}  // namespace kvrdsp::sim

// Simulated boards that answer the port protocols of the real ones.
//
//  C32Board    type 2 (TMS320C32): word addresses, B+6 bits 16..23, B+4 bits
//              10..15 plus a 10-bit counter pre-incremented on each word
//              (wrapping inside its 1024-word block). Flash: read window
//              0x900000..0x97FFFF, write window 0x980000..0x9FFFFF, one byte
//              cell per word; identification bytes at cell 0x7FE00.
//  Dsp32Board  type 1 (DSP32 family): byte addresses; B+6 holds address bits
//              30..31 (as bits 14..15) and 18..27, B+4 a 16-bit word counter
//              (wrapping inside its 65536-word block). Flash cells are the
//              words of 0x40000000..0x401FFFFF; identification at cell
//              0x14000 (memory variant 1) or 0x7FD00 (variant 2).
//  Reads are pipelined: a read of B+2 hands out the high half of the latched
//  word and then fetches the next one, which is why an address load for
//  reading is followed by one discarded read of B+2.
//  CarrierBoard  up to 8 modules at base + 1024 * position, each with a
//              paged window on its attribute memory (CIS and configuration
//              option register at attribute byte 240); carrier interrupt
//              status at base + 14 (read, while module 0 is in register
//              mode), acknowledge at base + 12.
//  TorrentBoard  type 3: unconfigured until it has received a configuration
//              image of 6626 bytes, bit by bit; then B+0 status/control,
//              B+2 address (two writes) and interrupt acknowledge, B+4 data.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimPlatform.h"

namespace kvrdsp::sim {

// Byte-wide flash cells with the JEDEC single-byte commands (program A0,
// sector erase 80/30 over 64 KiB sectors, reset F0) and data polling: while
// busy, reads return the complement of the data's bit 7 and a toggling bit 6.
class FlashArray {
 public:
  explicit FlashArray(uint32_t cells = 0x80000) : cells_(cells, 0xFF) {}
  uint8_t Read(uint32_t cell);
  void Write(uint32_t cell, uint8_t value);
  uint8_t& Cell(uint32_t cell) { return cells_.at(cell); }
  uint32_t size() const { return static_cast<uint32_t>(cells_.size()); }
  int busyReads = 3;  // reads that report "busy" after each operation
  int programCount = 0;
  int eraseCount = 0;
  int commandWrites = 0;

 private:
  std::vector<uint8_t> cells_;
  int state_ = 0;
  int busy_ = 0;
  uint8_t busyTarget_ = 0;
  bool toggle_ = false;
};

// Common part of the type-1 and type-2 boards.
class DspBoard : public PortDevice {
 public:
  explicit DspBoard(uint8_t capability);
  uint16_t In16(uint32_t offset) override;
  void Out16(uint32_t offset, uint16_t value) override;

  uint32_t Peek(uint32_t address) { return Fetch(address); }  // board address
  void Poke(uint32_t address, uint32_t word) { Store(address, word); }
  FlashArray flash;
  uint16_t regA = 0, regC = 0;
  int addressLoads = 0;  // writes of B+4
  std::vector<uint16_t> regAWrites;
  bool bootable = true;  // the DSP clears word 0 when it boots
  bool present = true;   // false: the board answers nothing

 protected:
  virtual uint32_t CurrentAddress() const = 0;  // board address of the counter
  virtual void Increment() = 0;
  virtual void LoadLow(uint16_t value) = 0;
  virtual void LoadHigh(uint16_t value) = 0;
  virtual void ControlWritten(uint16_t previous) = 0;
  virtual uint32_t Fetch(uint32_t address) = 0;
  virtual void Store(uint32_t address, uint32_t word) = 0;
  void PutIdentification(uint32_t cell, uint8_t capability);
  std::map<uint32_t, uint32_t> ram_;

 private:
  uint32_t latch_ = 0xFFFFFFFF;
  uint16_t pendingLow_ = 0;
};

class C32Board : public DspBoard {
 public:
  explicit C32Board(uint8_t capability);

 protected:
  uint32_t CurrentAddress() const override;
  void Increment() override { counter_ = (counter_ + 1) & 0x3FF; }
  void LoadLow(uint16_t value) override;
  void LoadHigh(uint16_t value) override { high_ = value & 0xFF; }
  void ControlWritten(uint16_t previous) override;
  uint32_t Fetch(uint32_t address) override;
  void Store(uint32_t address, uint32_t word) override;

 private:
  uint32_t high_ = 0, block_ = 0, counter_ = 0;
};

class Dsp32Board : public DspBoard {
 public:
  Dsp32Board(int variant, uint8_t capability);

 protected:
  uint32_t CurrentAddress() const override;
  void Increment() override { counter_ = (counter_ + 1) & 0xFFFF; }
  void LoadLow(uint16_t value) override { counter_ = value; }
  void LoadHigh(uint16_t value) override { high_ = value; }
  void ControlWritten(uint16_t previous) override;
  uint32_t Fetch(uint32_t address) override;
  void Store(uint32_t address, uint32_t word) override;

 private:
  uint32_t high_ = 0, counter_ = 0;
};

std::unique_ptr<DspBoard> MakeDspBoard(int type, int variant, uint8_t capability);

// Attribute memory: a tuple chain whose product tuple (0x15) names the maker
// and product, then the end tuple.
std::vector<uint8_t> BuildCis(const std::string& maker, const std::string& product,
                              unsigned fillerTuples = 1);
std::vector<uint8_t> BuildCisWithoutProduct();

class CarrierBoard : public PortDevice {
 public:
  struct Module {
    std::unique_ptr<DspBoard> dsp;
    std::vector<uint8_t> attribute;  // CIS bytes
    uint8_t configOption = 0;        // attribute byte 240
    bool paged = false;
    uint8_t page = 0;
  };
  CarrierBoard(SimPlatform& platform, uint8_t irq) : platform_(platform), irq_(irq) {}
  uint16_t In16(uint32_t offset) override;
  void Out16(uint32_t offset, uint16_t value) override;
  void RaiseModuleInterrupt(unsigned position);

  Module modules[8];
  uint16_t status = 0;  // pending module interrupts, bit per position
  int acknowledgements = 0;

 private:
  SimPlatform& platform_;
  uint8_t irq_;
};

class TorrentBoard : public PortDevice {
 public:
  TorrentBoard(SimPlatform& platform, uint8_t irq) : platform_(platform), irq_(irq) {}
  uint16_t In16(uint32_t offset) override;
  void Out16(uint32_t offset, uint16_t value) override;
  void Out8(uint32_t offset, uint8_t value) override;
  void RaiseInterrupt();

  bool acceptsImage = true;  // false: the logic never configures
  bool configured = false;
  uint32_t imageBits = 0;
  uint16_t regA = 0, regB = 0;
  bool interruptPending = false;
  bool bootable = true;
  std::map<uint32_t, uint32_t> memory;  // by word address
  std::vector<uint16_t> regAWrites, regBWrites;
  int addressLoads = 0;

 private:
  SimPlatform& platform_;
  uint8_t irq_;
  bool expectB_ = false;
  int addressPhase_ = 0;
  uint32_t low_ = 0;
  uint32_t address_ = 0;  // word address, 29 bits
  int half_ = 0;
  uint32_t word_ = 0;
};

}  // namespace kvrdsp::sim

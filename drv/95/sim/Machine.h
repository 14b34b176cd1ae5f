// A simulated machine: the simulated platform, the boards plugged into it and
// the driver loaded on it. Tests build one in code; kvrdsp-ctl builds one
// from a JSON description (see README.md in this folder).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../Kvrdsp.h"
#include "SimBoards.h"
#include "SimPlatform.h"

namespace kvrdsp::sim {

inline constexpr const char* kClassKeyPath = "System\\CurrentControlSet\\Services\\Class\\D32OVI";
inline constexpr const char* kEnumKeyPath = "Enum\\Root\\KVRDSP";

struct CardDesc {
  std::string name;
  unsigned socket = 0;
  int type = 2;     // 1 DSP32 family, 2 TMS320C32
  int variant = 2;  // type 1: memory variant 1 or 2
  uint8_t capability = 0;
  uint16_t io = 0x300;
  uint8_t irq = 0;
  std::string deviceId;  // default from the type
  bool answers = true;   // false: a card that does not answer its probe
};

struct ModuleDesc {
  unsigned position = 0;
  int type = 1;
  int variant = 2;
  uint8_t capability = 0;
  std::string maker = "KVR";
  std::string product;     // default from the type
  std::string cis = "ok";  // "ok", "no-product", "late-product" (beyond byte 128)
};

struct CarrierDesc {
  std::string name;
  std::string instance = "0000";
  uint16_t io = 0x4000;
  uint8_t irq = 0;
  std::vector<ModuleDesc> modules;
};

struct TorrentDesc {
  std::string name;
  std::string instance = "0001";
  uint16_t io = 0x280;
  uint8_t irq = 0;
  bool acceptsImage = true;
};

struct IoctlResult {
  int32_t result = 0;
  uint32_t bytesReturned = 0;
  uint32_t out[2] = {0, 0};
  std::vector<uint32_t> in;   // the request buffer after the call
  std::vector<uint8_t> data;  // transfer buffer after the call
};

class Machine {
 public:
  enum class Kind { Card, Carrier, Torrent };
  struct Device {
    std::string name;
    Kind kind;
    DevNode node = 0;
    uint16_t io = 0;
    uint32_t ports = 0;
    uint8_t irq = 0;
    unsigned socket = 0;  // cards
    std::unique_ptr<PortDevice> board;
    bool mapped = false;
    bool registered = false;
  };

  Machine();
  static std::unique_ptr<Machine> FromJson(const std::string& text);  // throws on bad input

  Device& AddCard(const CardDesc& desc);
  Device& AddCarrier(const CarrierDesc& desc);
  Device& AddTorrent(const TorrentDesc& desc);
  Device& Find(const std::string& name);  // throws when unknown
  DspBoard& Card(const std::string& name);
  CarrierBoard& Carrier(const std::string& name);
  TorrentBoard& Torrent(const std::string& name);

  bool Load();
  void Unload();
  // New device node for the driver, then CONFIG_START; the handler's result.
  uint32_t Start(const std::string& name);
  uint32_t Remove(const std::string& name);  // CONFIG_REMOVE
  void Eject(const std::string& name);       // remove, then take the board off the bus
  uint32_t Insert(const std::string& name);  // put it back and start it
  void Interrupt(const std::string& name, unsigned position = 0);

  // One DeviceIoControl call with the given request fields.
  IoctlResult Ioctl(uint32_t process, uint32_t function, uint32_t high,
                    std::vector<uint32_t> fields, const uint32_t* overlapped = nullptr);
  // Transfer functions 4, 5, 12, 13: data goes through a caller buffer.
  IoctlResult Transfer(uint32_t process, uint32_t function, uint32_t slot, uint32_t address,
                       std::vector<uint8_t> data);
  const BoardContext& Board(unsigned slot) const { return driver.State()->boards[slot]; }

  SimPlatform platform;
  Kvrdsp driver{platform};
  std::vector<std::unique_ptr<Device>> devices;
};

}  // namespace kvrdsp::sim

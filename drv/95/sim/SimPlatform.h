// A simulated platform for the kvrdsp driver core: a port bus with
// simulated boards on it, an in-memory registry, device nodes with their
// allocated resources, an interrupt controller, a virtual clock, a
// global-event queue, recorded completions and Card Services sockets.
//
// Everything is deterministic; tests inspect the recorded state directly.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../Platform.h"

namespace kvrdsp::sim {

// A device on the port bus, addressed by offset from its first port.
// 8- and 32-bit accesses default to 16-bit ones (a 32-bit access is the low
// half at the offset, then the high half at offset + 2).
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint16_t In16(uint32_t offset) = 0;
  virtual void Out16(uint32_t offset, uint16_t value) = 0;
  virtual uint8_t In8(uint32_t offset) { return static_cast<uint8_t>(In16(offset)); }
  virtual void Out8(uint32_t offset, uint8_t value) { Out16(offset, value); }
};

struct PortOp {
  char dir;       // 'I' or 'O'
  uint8_t width;  // 8, 16, 32
  uint16_t port;
  uint32_t value;
};

struct SimDevNode {
  std::string registryPath;  // the node's registry branch
  std::string deviceId;
  AllocatedConfig config;
  uint32_t privateValue = 0xFFFFFFFF;
  ConfigHandlerFn handler;
  uint32_t registerFlags = 0;
};

struct SimSocket {
  uint16_t attributes = 0;
  uint16_t configuringClient = 0;
  uint8_t vcc = 50, vpp1 = 0, vpp2 = 0;
  uint8_t configRegister = 0;     // configuration option register (offset 0)
  bool interruptRequest = false;  // the card's pending interrupt (status register bit 0x02)
  uint16_t lastModifyHandle = 0;
  int modifyCount = 0;
};

struct SimIrq {
  IrqDescriptor descriptor;
  bool masked = true;
};

class SimPlatform : public Platform {
 public:
  SimPlatform();
  ~SimPlatform() override;

  // ---- Set-up ----
  void MapPorts(uint16_t first, uint32_t count, PortDevice* device);
  void UnmapPorts(PortDevice* device);
  DevNode AddDevNode(SimDevNode node);
  SimDevNode& Node(DevNode node) { return nodes_.at(node); }
  // Registry: text and 4-byte values; paths and names are case-insensitive.
  void SetRegistryValue(const std::string& path, const std::string& name, uint32_t value);
  void SetRegistryText(const std::string& path, const std::string& name, const std::string& text);
  bool GetRegistryValue(const std::string& path, const std::string& name, uint32_t* value) const;
  void CreateRegistryKey(const std::string& path);
  uint32_t AllocCallerBuffer(uint32_t process, uint32_t size);
  // Gives back the buffer at address and every one allocated after it.
  void FreeCallerBuffer(uint32_t process, uint32_t address);
  std::span<uint8_t> Caller(uint32_t process, uint32_t address, uint32_t length) {
    return CallerMemory(process, address, length);
  }

  // ---- Actions ----
  // The configuration manager's callback for a node (0 when not registered).
  uint32_t SendConfig(DevNode node, uint32_t function);
  // A device asserts its interrupt line; delivered when virtualised and unmasked.
  void RaiseIrq(uint8_t irq);
  void RunGlobalEvents();

  // ---- Recorded state ----
  bool logPorts = false;
  std::vector<PortOp> portLog;
  uint64_t delayMicroseconds = 0;
  std::vector<uint32_t> completed;  // completed overlapped handles, in order
  std::map<uint32_t, SimIrq> irqs;  // by handle
  int virtualizeCalls = 0;
  int eoiCount = 0;
  std::vector<uint16_t> deregisteredClients;
  SimSocket sockets[8];
  std::map<uint16_t, CsCallback> csClients;
  bool failPageAllocate = false;
  std::string failOpenPath;  // RegOpenKey of this path fails
  bool pageFreed = false;
  size_t pendingEvents() const { return events_.size(); }
  uint32_t pageLinear = 0xC1F00000;
  const uint8_t* Page() const { return page_.get(); }

  // ---- Platform ----
  uint8_t InByte(uint16_t port) override;
  uint16_t InWord(uint16_t port) override;
  uint32_t InDword(uint16_t port) override;
  void OutByte(uint16_t port, uint8_t value) override;
  void OutWord(uint16_t port, uint16_t value) override;
  void OutDword(uint16_t port, uint32_t value) override;
  void InStringWord(uint16_t port, uint16_t* dst, uint32_t count) override;
  void InStringDword(uint16_t port, uint32_t* dst, uint32_t count) override;
  void OutStringWord(uint16_t port, const uint16_t* src, uint32_t count) override;
  void OutStringDword(uint16_t port, const uint32_t* src, uint32_t count) override;
  uint8_t* PageAllocate(uint32_t bytes, uint32_t* linear) override;
  void PageFree(uint8_t* page) override;
  std::span<uint8_t> CallerMemory(uint32_t process, uint32_t address, uint32_t length) override;
  uint32_t RegOpenKey(const std::string& path, RegKey* key) override;
  uint32_t RegCreateKey(const std::string& path, RegKey* key) override;
  uint32_t RegEnumKey(RegKey key, uint32_t index, std::string* name) override;
  uint32_t RegQueryValue(RegKey key, const std::string& name, uint32_t* value) override;
  uint32_t RegSetValue(RegKey key, const std::string& name, uint32_t value) override;
  void RegCloseKey(RegKey key) override;
  uint32_t CmRegisterDevice(DevNode node, ConfigHandlerFn handler, uint32_t flags) override;
  uint32_t CmReadRegistryText(DevNode node, const std::string& name, std::string* text,
                              uint32_t maxBytes) override;
  uint32_t CmReadRegistryValue(DevNode node, const std::string& name, uint32_t* value) override;
  uint32_t CmWriteRegistryValue(DevNode node, const std::string& name, uint32_t value) override;
  uint32_t CmGetDeviceId(DevNode node, std::string* id) override;
  uint32_t CmGetAllocatedConfig(DevNode node, AllocatedConfig* config) override;
  uint32_t CmGetPrivateValue(DevNode node, uint32_t* value) override;
  uint32_t CmSetPrivateValue(DevNode node, uint32_t value) override;
  uint32_t VirtualizeIrq(const IrqDescriptor& descriptor) override;
  void PhysicallyMask(uint32_t irqHandle) override;
  void PhysicallyUnmask(uint32_t irqHandle) override;
  void ForceDefaultBehavior(uint32_t irqHandle) override;
  void PhysicalEoi(uint32_t irqHandle) override;
  void Delay(uint32_t microseconds) override;
  void ScheduleGlobalEvent(std::function<void()> routine) override;
  void CompleteOverlapped(uint32_t ring0Handle) override;
  uint32_t CsRegisterClient(uint16_t* handle, CsCallback callback, uint16_t attributes,
                            uint16_t eventMask, uint32_t clientData, uint16_t version) override;
  uint32_t CsDeregisterClient(uint16_t handle) override;
  uint32_t CsGetConfigurationInfo(uint16_t handle, uint16_t socket, CsConfigInfo* info) override;
  uint32_t CsModifyConfiguration(uint16_t handle, const CsModifyArgs& args) override;
  uint32_t CsAccessConfigurationRegister(uint16_t handle, uint16_t socket, uint8_t action,
                                         uint8_t offset, uint8_t* value) override;

 private:
  struct Mapping {
    uint16_t first;
    uint32_t count;
    PortDevice* device;
  };
  struct RegValue {
    std::vector<uint8_t> data;
    bool text = false;
  };
  using RegKeyData = std::map<std::string, RegValue>;  // by lower-case name

  PortDevice* Find(uint16_t port, uint32_t* offset);
  void Log(char dir, uint8_t width, uint16_t port, uint32_t value);
  static std::string Lower(const std::string& s);

  std::vector<Mapping> mappings_;
  std::map<std::string, RegKeyData> registry_;  // by lower-case path
  std::map<RegKey, std::string> openKeys_;
  RegKey nextKey_ = 1;
  std::map<DevNode, SimDevNode> nodes_;
  DevNode nextNode_ = 0x100;
  uint32_t nextIrqHandle_ = 0x1000;
  uint16_t nextClient_ = 0x51;
  std::deque<std::function<void()>> events_;
  std::unique_ptr<uint8_t[]> page_;
  std::map<uint32_t, std::vector<uint8_t>> callerMemory_;  // by process
};

// Caller buffers of every process start at this linear address.
inline constexpr uint32_t kCallerBase = 0x00400000;

}  // namespace kvrdsp::sim

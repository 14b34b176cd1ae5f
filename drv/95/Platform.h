// The kernel services the kvrdsp driver core needs, as one interface.
//
// The driver logic never touches hardware or operating-system state except
// through a Platform: port I/O, the registry, the configuration manager's
// device nodes, the interrupt controller, the timer delay, global events,
// completion of pending overlapped requests and Card Services. The simulated
// platform (sim/) implements it for tests and for kvrdsp-ctl.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace kvrdsp {

using DevNode = uint32_t;  // configuration-manager device node handle
using RegKey = uint32_t;   // open registry key (0: none)

// Configuration-manager results (CONFIGRET).
enum : uint32_t {
  CR_SUCCESS = 0,
  CR_DEFAULT = 1,
  CR_INVALID_DEVNODE = 5,
  CR_FAILURE = 19,
  CR_DEVICE_NOT_THERE = 36,
  CR_NO_SUCH_VALUE = 37,
};

// Configuration-manager callback functions.
enum : uint32_t {
  CONFIG_FILTER = 0,
  CONFIG_START = 1,
  CONFIG_STOP = 2,
  CONFIG_TEST = 3,
  CONFIG_REMOVE = 4,
};

// Registry results.
enum : uint32_t {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_NO_MORE_ITEMS = 259,
};

// Resources the configuration manager allocated to a device node.
struct AllocatedConfig {
  std::vector<uint16_t> ioBases;  // first port of each I/O range
  std::vector<uint8_t> irqs;
  std::map<uint32_t, std::vector<uint8_t>> privateResources;  // resource type -> data
};

using ConfigHandlerFn = std::function<uint32_t(uint32_t function, DevNode node)>;

// Hardware-interrupt routine: the virtualised IRQ handle and the descriptor's
// reference data. Returns true when the interrupt was handled.
using HwIntProc = std::function<bool(uint32_t irqHandle, uint32_t refData)>;

struct IrqDescriptor {
  uint16_t irq = 0;
  uint16_t options = 0;  // 4: reference data present
  HwIntProc hwIntProc;
  uint32_t iretTimeoutMs = 0;
  uint32_t refData = 0;
};

// Card Services.
using CsCallback = std::function<uint32_t(uint32_t event, uint16_t socket)>;

struct CsConfigInfo {
  uint16_t attributes = 0;    // bit 0x100: clientHandle is valid
  uint16_t clientHandle = 0;  // client that configured the socket
  uint8_t vcc = 0;            // tenths of a volt
  uint8_t vpp1 = 0;
  uint8_t vpp2 = 0;
};

// ModifyConfiguration arguments (7 bytes on the wire).
struct CsModifyArgs {
  uint16_t socket = 0;
  uint16_t attributes = 0;  // 0x08 change Vcc, 0x10 change Vpp1, 0x20 change Vpp2
  uint8_t vcc = 0;
  uint8_t vpp1 = 0;
  uint8_t vpp2 = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Port I/O.
  virtual uint8_t InByte(uint16_t port) = 0;
  virtual uint16_t InWord(uint16_t port) = 0;
  virtual uint32_t InDword(uint16_t port) = 0;
  virtual void OutByte(uint16_t port, uint8_t value) = 0;
  virtual void OutWord(uint16_t port, uint16_t value) = 0;
  virtual void OutDword(uint16_t port, uint32_t value) = 0;
  virtual void InStringWord(uint16_t port, uint16_t* dst, uint32_t count) = 0;
  virtual void InStringDword(uint16_t port, uint32_t* dst, uint32_t count) = 0;
  virtual void OutStringWord(uint16_t port, const uint16_t* src, uint32_t count) = 0;
  virtual void OutStringDword(uint16_t port, const uint32_t* src, uint32_t count) = 0;

  // Memory. The state page is locked system memory; *linear receives the
  // 32-bit linear address programs see it at. Null on failure.
  virtual uint8_t* PageAllocate(uint32_t bytes, uint32_t* linear) = 0;
  virtual void PageFree(uint8_t* page) = 0;
  // The calling process's buffer [address, address + length); empty when the
  // range is not the process's memory.
  virtual std::span<uint8_t> CallerMemory(uint32_t process, uint32_t address, uint32_t length) = 0;

  // Registry under HKEY_LOCAL_MACHINE. Values are 4-byte binary values.
  virtual uint32_t RegOpenKey(const std::string& path, RegKey* key) = 0;
  virtual uint32_t RegCreateKey(const std::string& path, RegKey* key) = 0;
  virtual uint32_t RegEnumKey(RegKey key, uint32_t index, std::string* name) = 0;
  virtual uint32_t RegQueryValue(RegKey key, const std::string& name, uint32_t* value) = 0;
  virtual uint32_t RegSetValue(RegKey key, const std::string& name, uint32_t value) = 0;
  virtual void RegCloseKey(RegKey key) = 0;

  // Configuration manager.
  virtual uint32_t CmRegisterDevice(DevNode node, ConfigHandlerFn handler, uint32_t flags) = 0;
  // Text value of the device node's registry branch (e.g. "HardwareID"), at
  // most maxBytes long.
  virtual uint32_t CmReadRegistryText(DevNode node, const std::string& name, std::string* text,
                                      uint32_t maxBytes) = 0;
  // 4-byte values of the device node's registry branch ("KvrDevId", skt<i>).
  virtual uint32_t CmReadRegistryValue(DevNode node, const std::string& name, uint32_t* value) = 0;
  virtual uint32_t CmWriteRegistryValue(DevNode node, const std::string& name, uint32_t value) = 0;
  virtual uint32_t CmGetDeviceId(DevNode node, std::string* id) = 0;
  virtual uint32_t CmGetAllocatedConfig(DevNode node, AllocatedConfig* config) = 0;
  virtual uint32_t CmGetPrivateValue(DevNode node, uint32_t* value) = 0;
  virtual uint32_t CmSetPrivateValue(DevNode node, uint32_t value) = 0;

  // Interrupt controller. VirtualizeIrq returns the handle, 0 when refused.
  virtual uint32_t VirtualizeIrq(const IrqDescriptor& descriptor) = 0;
  virtual void PhysicallyMask(uint32_t irqHandle) = 0;
  virtual void PhysicallyUnmask(uint32_t irqHandle) = 0;
  virtual void ForceDefaultBehavior(uint32_t irqHandle) = 0;  // ends the virtualisation
  virtual void PhysicalEoi(uint32_t irqHandle) = 0;

  // Busy-wait delay.
  virtual void Delay(uint32_t microseconds) = 0;

  // Runs the routine later at task time (from an interrupt routine).
  virtual void ScheduleGlobalEvent(std::function<void()> routine) = 0;

  // Completes a pending overlapped request of a Win32 program.
  virtual void CompleteOverlapped(uint32_t ring0Handle) = 0;

  // Card Services. Results other than handles are ignored by the driver.
  virtual uint32_t CsRegisterClient(uint16_t* handle, CsCallback callback, uint16_t attributes,
                                    uint16_t eventMask, uint32_t clientData, uint16_t version) = 0;
  virtual uint32_t CsDeregisterClient(uint16_t handle) = 0;
  virtual uint32_t CsGetConfigurationInfo(uint16_t handle, uint16_t socket, CsConfigInfo* info) = 0;
  virtual uint32_t CsModifyConfiguration(uint16_t handle, const CsModifyArgs& args) = 0;
  // action 0 read, 1 write.
  virtual uint32_t CsAccessConfigurationRegister(uint16_t handle, uint16_t socket, uint8_t action,
                                                 uint8_t offset, uint8_t* value) = 0;
};

}  // namespace kvrdsp

/*
 * Implements the simulated platform behind the driver core, recording what it is asked to do for
 * tests to inspect. Port accesses are routed through a list of mappings to the PortDevice covering
 * the port, with an offset relative to its first port. Unmapped ports read all ones. The registry
 * is a map from lower-case key paths to lower-case value names, shared by the RegXxx calls, the Cm
 * calls on device nodes and the test set-up methods. Interrupts go to virtualised, unmasked
 * handles. SendConfig and RaiseIrq both drain the global-event queue before returning, so work
 * scheduled by a handler or an interrupt routine has run when they return. Card Services calls act
 * on eight socket records.
 */
#include "SimPlatform.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kvrdsp::sim {

SimPlatform::SimPlatform() = default;
SimPlatform::~SimPlatform() = default;

std::string SimPlatform::Lower(const std::string& s) {
  std::string out = s;
  // The cast to unsigned char is needed because passing a negative char to tolower is undefined.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ---- Port bus -------------------------------------------------------------------

void SimPlatform::MapPorts(uint16_t first, uint32_t count, PortDevice* device) {
  // Overlaps are not checked. Find picks the earliest registered mapping that covers a port.
  mappings_.push_back({first, count, device});
}

void SimPlatform::UnmapPorts(PortDevice* device) {
  // Removes every mapping of the device. The device itself is not owned and stays alive.
  std::erase_if(mappings_, [device](const Mapping& m) { return m.device == device; });
}

PortDevice* SimPlatform::Find(uint16_t port, uint32_t* offset) {
  for (const Mapping& m : mappings_) {
    // Example: a mapping with first 0x300 and count 16 turns port 0x30E into offset 14.
    if (port >= m.first && static_cast<uint32_t>(port - m.first) < m.count) {
      *offset = port - m.first;
      return m.device;
    }
  }
  return nullptr;
}

void SimPlatform::Log(char dir, uint8_t width, uint16_t port, uint32_t value) {
  // Entries are recorded only while logPorts is set.
  if (logPorts) portLog.push_back({dir, width, port, value});
}

uint8_t SimPlatform::InByte(uint16_t port) {
  uint32_t offset = 0;
  PortDevice* d = Find(port, &offset);
  // Reads are logged after the device answers, including unmapped reads.
  uint8_t v = d ? d->In8(offset) : 0xFF;
  Log('I', 8, port, v);
  return v;
}

uint16_t SimPlatform::InWord(uint16_t port) {
  uint32_t offset = 0;
  PortDevice* d = Find(port, &offset);
  uint16_t v = d ? d->In16(offset) : 0xFFFF;
  Log('I', 16, port, v);
  return v;
}

uint32_t SimPlatform::InDword(uint16_t port) {
  uint32_t offset = 0;
  PortDevice* d = Find(port, &offset);
  uint32_t v = 0xFFFFFFFF;
  if (d != nullptr) {
    // The low half is read in its own statement so that its In16 runs first. Inside one expression
    // the order of the two calls would be unspecified, and the boards' latched pipelines depend on
    // that order.
    uint32_t low = d->In16(offset);
    v = low | (static_cast<uint32_t>(d->In16(offset + 2)) << 16);
  }
  Log('I', 32, port, v);
  return v;
}

void SimPlatform::OutByte(uint16_t port, uint8_t value) {
  // Writes are logged before dispatch, so the entry precedes any events the device causes, and
  // unmapped writes are logged too.
  Log('O', 8, port, value);
  uint32_t offset = 0;
  if (PortDevice* d = Find(port, &offset)) d->Out8(offset, value);
}

void SimPlatform::OutWord(uint16_t port, uint16_t value) {
  Log('O', 16, port, value);
  uint32_t offset = 0;
  if (PortDevice* d = Find(port, &offset)) d->Out16(offset, value);
}

void SimPlatform::OutDword(uint16_t port, uint32_t value) {
  Log('O', 32, port, value);
  uint32_t offset = 0;
  if (PortDevice* d = Find(port, &offset)) {
    // Low half first, matching the boards that hold the low half until the high one arrives.
    d->Out16(offset, static_cast<uint16_t>(value));
    d->Out16(offset + 2, static_cast<uint16_t>(value >> 16));
  }
}

void SimPlatform::InStringWord(uint16_t port, uint16_t* dst, uint32_t count) {
  // Each element is a separate InWord, so each is logged and dispatched on its own at the same
  // port.
  for (uint32_t i = 0; i < count; ++i) dst[i] = InWord(port);
}

void SimPlatform::InStringDword(uint16_t port, uint32_t* dst, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) dst[i] = InDword(port);
}

void SimPlatform::OutStringWord(uint16_t port, const uint16_t* src, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) OutWord(port, src[i]);
}

void SimPlatform::OutStringDword(uint16_t port, const uint32_t* src, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) OutDword(port, src[i]);
}

// ---- Memory --------------------------------------------------------------------------

uint8_t* SimPlatform::PageAllocate(uint32_t bytes, uint32_t* linear) {
  // On failure, *linear is untouched and the current page is kept.
  if (failPageAllocate) return nullptr;
  // Only one page exists at a time: a new allocation frees the previous buffer.
  page_ = std::make_unique<uint8_t[]>(bytes);
  std::memset(page_.get(), 0xCC, bytes);  // the driver must zero it
  // pageFreed is reset on each allocation.
  pageFreed = false;
  *linear = pageLinear;
  return page_.get();
}

void SimPlatform::PageFree(uint8_t* page) {
  // Freeing only records the fact: the buffer stays readable through Page() until the next
  // allocation. Any other pointer is ignored.
  if (page == page_.get()) pageFreed = true;
}

uint32_t SimPlatform::AllocCallerBuffer(uint32_t process, uint32_t size) {
  std::vector<uint8_t>& memory = callerMemory_[process];
  // Bump allocation per process: 16 bytes land at 0x400000 and the next 8 at 0x400010. New bytes
  // are zero.
  const uint32_t address = kCallerBase + static_cast<uint32_t>(memory.size());
  // The resize may move the vector, so spans from earlier CallerMemory calls can dangle after
  // this.
  memory.resize(memory.size() + size);
  return address;
}

void SimPlatform::FreeCallerBuffer(uint32_t process, uint32_t address) {
  auto it = callerMemory_.find(process);
  if (it == callerMemory_.end() || address < kCallerBase) return;
  // Truncates the process's memory at address. An address at or past the end changes nothing.
  if (address - kCallerBase < it->second.size()) it->second.resize(address - kCallerBase);
}

std::span<uint8_t> SimPlatform::CallerMemory(uint32_t process, uint32_t address, uint32_t length) {
  auto it = callerMemory_.find(process);
  if (it == callerMemory_.end() || address < kCallerBase) return {};
  // The offset is 64-bit so offset + length cannot wrap. A range past the allocated bytes gives an
  // empty span.
  const uint64_t offset = address - kCallerBase;
  if (offset + length > it->second.size()) return {};
  return std::span<uint8_t>(it->second.data() + offset, length);
}

// ---- Registry -------------------------------------------------------------------------

// Creates the key and every key above it.
void SimPlatform::CreateRegistryKey(const std::string& path) {
  const std::string lower = Lower(path);
  // "A\B\C" creates "a", "a\b" and "a\b\c". Keys that already exist keep their values.
  for (size_t at = lower.find('\\'); at != std::string::npos; at = lower.find('\\', at + 1))
    registry_[lower.substr(0, at)];
  registry_[lower];
}

void SimPlatform::SetRegistryValue(const std::string& path, const std::string& name,
                                   uint32_t value) {
  RegValue v;
  v.data.resize(4);
  // Stored as 4 bytes in host order. Any text value of the same name is replaced.
  std::memcpy(v.data.data(), &value, 4);
  CreateRegistryKey(path);
  registry_[Lower(path)][Lower(name)] = v;
}

void SimPlatform::SetRegistryText(const std::string& path, const std::string& name,
                                  const std::string& text) {
  RegValue v;
  v.data.assign(text.begin(), text.end());
  v.text = true;
  CreateRegistryKey(path);
  registry_[Lower(path)][Lower(name)] = v;
}

bool SimPlatform::GetRegistryValue(const std::string& path, const std::string& name,
                                   uint32_t* value) const {
  auto key = registry_.find(Lower(path));
  if (key == registry_.end()) return false;
  auto it = key->second.find(Lower(name));
  // Text values and values not exactly 4 bytes long count as absent.
  if (it == key->second.end() || it->second.text || it->second.data.size() != 4) return false;
  std::memcpy(value, it->second.data.data(), 4);
  return true;
}

uint32_t SimPlatform::RegOpenKey(const std::string& path, RegKey* key) {
  // An empty failOpenPath disables the forced failure. The comparison is case-insensitive.
  if (!failOpenPath.empty() && Lower(path) == Lower(failOpenPath)) return ERROR_FILE_NOT_FOUND;
  if (registry_.count(Lower(path)) == 0) return ERROR_FILE_NOT_FOUND;
  *key = nextKey_++;
  openKeys_[*key] = Lower(path);
  return ERROR_SUCCESS;
}

uint32_t SimPlatform::RegCreateKey(const std::string& path, RegKey* key) {
  CreateRegistryKey(path);
  // The key is created before the open, so a failOpenPath match fails the call but leaves the key
  // in place.
  return RegOpenKey(path, key);
}

uint32_t SimPlatform::RegEnumKey(RegKey key, uint32_t index, std::string* name) {
  auto open = openKeys_.find(key);
  if (open == openKeys_.end()) return ERROR_FILE_NOT_FOUND;
  // The trailing backslash keeps "a\bc" out of the children of "a\b".
  const std::string prefix = open->second + "\\";
  uint32_t i = 0;
  // registry_ is sorted by lower-case path, so index walks the direct children in that order and
  // returns lower-case names. Each call rescans from the start.
  for (const auto& [path, data] : registry_) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = path.substr(prefix.size());
    // Deeper paths are skipped. Their ancestors have entries of their own, made by
    // CreateRegistryKey.
    if (rest.empty() || rest.find('\\') != std::string::npos) continue;
    if (i++ == index) {
      *name = rest;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_NO_MORE_ITEMS;
}

uint32_t SimPlatform::RegQueryValue(RegKey key, const std::string& name, uint32_t* value) {
  auto open = openKeys_.find(key);
  if (open == openKeys_.end()) return ERROR_FILE_NOT_FOUND;
  // A missing value and a wrongly typed value both give ERROR_FILE_NOT_FOUND.
  return GetRegistryValue(open->second, name, value) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

uint32_t SimPlatform::RegSetValue(RegKey key, const std::string& name, uint32_t value) {
  auto open = openKeys_.find(key);
  if (open == openKeys_.end()) return ERROR_FILE_NOT_FOUND;
  SetRegistryValue(open->second, name, value);
  return ERROR_SUCCESS;
}

void SimPlatform::RegCloseKey(RegKey key) {
  // Closing an unknown handle is ignored.
  openKeys_.erase(key);
}

// ---- Configuration manager -----------------------------------------------------------

DevNode SimPlatform::AddDevNode(SimDevNode node) {
  // Node ids count up from 0x100.
  const DevNode id = nextNode_++;
  // The registry key exists before any handler reads from it.
  CreateRegistryKey(node.registryPath);
  nodes_[id] = std::move(node);
  return id;
}

uint32_t SimPlatform::SendConfig(DevNode node, uint32_t function) {
  SimDevNode& n = nodes_.at(node);
  // at() throws std::out_of_range for an unknown node.
  if (!n.handler) return CR_DEFAULT;
  uint32_t result = n.handler(function, node);
  RunGlobalEvents();
  return result;
}

uint32_t SimPlatform::CmRegisterDevice(DevNode node, ConfigHandlerFn handler, uint32_t flags) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return CR_INVALID_DEVNODE;
  // Replaces any earlier handler.
  it->second.handler = std::move(handler);
  it->second.registerFlags = flags;
  return CR_SUCCESS;
}

uint32_t SimPlatform::CmReadRegistryText(DevNode node, const std::string& name, std::string* text,
                                         uint32_t maxBytes) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return CR_INVALID_DEVNODE;
  auto key = registry_.find(Lower(it->second.registryPath));
  if (key == registry_.end()) return CR_NO_SUCH_VALUE;
  auto value = key->second.find(Lower(name));
  if (value == key->second.end() || !value->second.text) return CR_NO_SUCH_VALUE;
  const auto& data = value->second.data;
  // Truncated to maxBytes with no terminator added. maxBytes 0 yields an empty string.
  text->assign(data.begin(), data.begin() + std::min<size_t>(data.size(), maxBytes));
  return CR_SUCCESS;
}

uint32_t SimPlatform::CmReadRegistryValue(DevNode node, const std::string& name, uint32_t* value) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return CR_INVALID_DEVNODE;
  return GetRegistryValue(it->second.registryPath, name, value) ? CR_SUCCESS : CR_NO_SUCH_VALUE;
}

uint32_t SimPlatform::CmWriteRegistryValue(DevNode node, const std::string& name, uint32_t value) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return CR_INVALID_DEVNODE;
  SetRegistryValue(it->second.registryPath, name, value);
  return CR_SUCCESS;
}

uint32_t SimPlatform::CmGetDeviceId(DevNode node, std::string* id) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return CR_INVALID_DEVNODE;
  *id = it->second.deviceId;
  return CR_SUCCESS;
}

uint32_t SimPlatform::CmGetAllocatedConfig(DevNode node, AllocatedConfig* config) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return CR_INVALID_DEVNODE;
  *config = it->second.config;
  return CR_SUCCESS;
}

uint32_t SimPlatform::CmGetPrivateValue(DevNode node, uint32_t* value) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return CR_INVALID_DEVNODE;
  *value = it->second.privateValue;
  return CR_SUCCESS;
}

uint32_t SimPlatform::CmSetPrivateValue(DevNode node, uint32_t value) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return CR_INVALID_DEVNODE;
  it->second.privateValue = value;
  return CR_SUCCESS;
}

// ---- Interrupts, time, events, completions -------------------------------------------

uint32_t SimPlatform::VirtualizeIrq(const IrqDescriptor& descriptor) {
  // Counts every call, including refused ones.
  ++virtualizeCalls;
  for (const auto& [handle, irq] : irqs) {
    // Returning 0 keeps each irq to at most one handle.
    if (irq.descriptor.irq == descriptor.irq) return 0;  // already owned
  }
  const uint32_t handle = nextIrqHandle_++;
  // New handles start masked: nothing is delivered until PhysicallyUnmask.
  irqs[handle] = SimIrq{descriptor, true};
  return handle;
}

void SimPlatform::PhysicallyMask(uint32_t irqHandle) {
  if (auto it = irqs.find(irqHandle); it != irqs.end()) it->second.masked = true;
}

void SimPlatform::PhysicallyUnmask(uint32_t irqHandle) {
  if (auto it = irqs.find(irqHandle); it != irqs.end()) it->second.masked = false;
}

void SimPlatform::ForceDefaultBehavior(uint32_t irqHandle) {
  // Removing the handle stops delivery and lets the line be virtualised again.
  irqs.erase(irqHandle);
}

void SimPlatform::PhysicalEoi(uint32_t) {
  ++eoiCount;
}

void SimPlatform::RaiseIrq(uint8_t irq) {
  for (auto& [handle, state] : irqs) {
    // At most one handle receives the interrupt. A raise on a masked or unvirtualised line is
    // dropped, not latched.
    if (state.descriptor.irq != irq || state.masked) continue;
    // Copy: the routine may end the virtualisation.
    IrqDescriptor d = state.descriptor;
    d.hwIntProc(handle, d.refData);
    break;
  }
  // Events run whether or not anything was delivered.
  RunGlobalEvents();
}

void SimPlatform::Delay(uint32_t microseconds) {
  // Only advances the virtual clock; nothing waits.
  delayMicroseconds += microseconds;
}

void SimPlatform::ScheduleGlobalEvent(std::function<void()> routine) {
  events_.push_back(std::move(routine));
}

void SimPlatform::RunGlobalEvents() {
  while (!events_.empty()) {
    // The routine is taken out before it runs. It can queue more events, which run later in this
    // loop in FIFO order, or call RunGlobalEvents itself without running twice.
    auto routine = std::move(events_.front());
    events_.pop_front();
    routine();
  }
}

void SimPlatform::CompleteOverlapped(uint32_t ring0Handle) {
  completed.push_back(ring0Handle);
}

// ---- Card Services ------------------------------------------------------------------------

uint32_t SimPlatform::CsRegisterClient(uint16_t* handle, CsCallback callback, uint16_t, uint16_t,
                                       uint32_t, uint16_t) {
  *handle = nextClient_++;
  // Handles count up from 0x51. The remaining arguments are ignored.
  csClients[*handle] = callback;
  // Registration completes later, as with the real Card Services.
  ScheduleGlobalEvent([callback] { callback(0x82, 0); });
  return 0;
}

uint32_t SimPlatform::CsDeregisterClient(uint16_t handle) {
  csClients.erase(handle);
  // Recorded even for a handle that was never registered.
  deregisteredClients.push_back(handle);
  return 0;
}

uint32_t SimPlatform::CsGetConfigurationInfo(uint16_t, uint16_t socket, CsConfigInfo* info) {
  // Only sockets 0 to 7 exist. Others return 1 and leave info untouched.
  if (socket >= 8) return 1;
  const SimSocket& s = sockets[socket];
  info->attributes = s.attributes;
  info->clientHandle = s.configuringClient;
  info->vcc = s.vcc;
  info->vpp1 = s.vpp1;
  info->vpp2 = s.vpp2;
  return 0;
}

uint32_t SimPlatform::CsModifyConfiguration(uint16_t handle, const CsModifyArgs& args) {
  if (args.socket >= 8) return 1;
  SimSocket& s = sockets[args.socket];
  // The handle and count are recorded even when no attribute bit is set.
  s.lastModifyHandle = handle;
  ++s.modifyCount;
  // Attribute bits 0x08, 0x10 and 0x20 choose which of vcc, vpp1 and vpp2 change.
  if (args.attributes & 0x08) s.vcc = args.vcc;
  if (args.attributes & 0x10) s.vpp1 = args.vpp1;
  if (args.attributes & 0x20) s.vpp2 = args.vpp2;
  return 0;
}

uint32_t SimPlatform::CsAccessConfigurationRegister(uint16_t, uint16_t socket, uint8_t action,
                                                    uint8_t offset, uint8_t* value) {
  if (socket >= 8) return 1;
  SimSocket& s = sockets[socket];
  if (offset == 0) {
    // Action 0 reads; every other action writes.
    if (action == 0) {
      *value = s.configRegister;
    } else {
      s.configRegister = *value;
    }
    return 0;
  }
  if (offset == 2) {  // configuration and status: writing the request bit clear acknowledges
    if (action == 0) {
      *value = s.interruptRequest ? 0x02 : 0x00;
    } else if ((*value & 0x02) == 0) {
      // Writing with 0x02 set leaves the request as it was. Only the interruptRequest field raises
      // it.
      s.interruptRequest = false;
    }
    return 0;
  }
  // Other offsets return 1 without touching *value.
  return 1;
}

}  // namespace kvrdsp::sim

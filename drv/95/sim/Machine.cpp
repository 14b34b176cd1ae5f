/*
 * Builds simulated devices from descriptions, drives the loaded driver through its control
 * procedure, and reads a machine from JSON. FromJson checks every field, fills CardDesc,
 * CarrierDesc and TorrentDesc values and passes them to AddCard, AddCarrier or AddTorrent. Each of
 * these creates a Device with its board, registers a device node and a HardwareID registry text
 * with the platform, and appends it to devices. Load must come before Start. Start maps the
 * board's ports and announces its node once, then sends CONFIG_START. Ioctl and Transfer pack
 * request fields into bytes, call the driver, run pending platform events and copy the results
 * back.
 */
#include "Machine.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace kvrdsp::sim {

namespace {
// Key in the node's private resources under which the 17-byte socket record is stored.
constexpr uint32_t kSocketResource = 0x897C;
}

Machine::Machine() = default;

// The default name comes from the socket, so socket 3 gives "card3". A card decodes 16 ports. When
// answers is false, the board is created with present cleared.
Machine::Device& Machine::AddCard(const CardDesc& desc) {
  auto d = std::make_unique<Device>();
  d->name = desc.name.empty() ? "card" + std::to_string(desc.socket) : desc.name;
  d->kind = Kind::Card;
  d->io = desc.io;
  d->ports = 16;
  d->irq = desc.irq;
  d->socket = desc.socket;
  auto board = MakeDspBoard(desc.type, desc.variant, desc.capability);
  board->present = desc.answers;
  d->board = std::move(board);

  SimDevNode node;
  // Without a device_id, type 2 picks the RX410 id and any other type the RX640 id.
  node.deviceId = !desc.deviceId.empty() ? desc.deviceId
                  : desc.type == 2       ? "PCMCIA\\KVR-TI-RX410"
                                         : "PCMCIA\\KVR-P3-RX640";
  // The first seven characters are dropped whatever they are, so a custom device_id should carry
  // the same "PCMCIA\" prefix. For example, the default type 2 id at socket 0 gives
  // "Enum\PCMCIA\KVR-TI-RX410\0".
  node.registryPath =
      "Enum\\PCMCIA\\" + node.deviceId.substr(7) + "\\" + std::to_string(desc.socket);
  node.config.ioBases = {desc.io};
  if (desc.irq != 0) node.config.irqs = {desc.irq};
  // Seventeen zero bytes with the socket number in the first. Only the low 8 bits are kept, which
  // FromJson's 0..255 range already ensures.
  std::vector<uint8_t> socketData(17, 0);
  socketData[0] = static_cast<uint8_t>(desc.socket);
  node.config.privateResources[kSocketResource] = socketData;
  // Copied before node is moved into AddDevNode, because the registry write below still needs
  // them.
  const std::string path = node.registryPath, id = node.deviceId;
  d->node = platform.AddDevNode(std::move(node));
  platform.SetRegistryText(path, "HardwareID", id);
  devices.push_back(std::move(d));
  return *devices.back();
}

// The default name appends the instance, so "0000" gives "carrier0000". A carrier decodes 8 KiB of
// ports. Modules are placed by position, and a later description at the same position replaces the
// earlier one. The position check matters for callers that skip FromJson.
Machine::Device& Machine::AddCarrier(const CarrierDesc& desc) {
  auto d = std::make_unique<Device>();
  d->name = desc.name.empty() ? "carrier" + desc.instance : desc.name;
  d->kind = Kind::Carrier;
  d->io = desc.io;
  d->ports = 8 * 1024;
  d->irq = desc.irq;
  auto carrier = std::make_unique<CarrierBoard>(platform, desc.irq);
  for (const ModuleDesc& m : desc.modules) {
    if (m.position >= 8) throw std::invalid_argument("module position above 7");
    CarrierBoard::Module& module = carrier->modules[m.position];
    module.dsp = MakeDspBoard(m.type, m.variant, m.capability);
    const std::string product = !m.product.empty() ? m.product : m.type == 2 ? "RX410" : "RX640";
    // "no-product" omits the product tuple, and "late-product" pushes it to byte 130. Every other
    // text, including unknown ones, builds the normal CIS; only FromJson rejects unknown values.
    if (m.cis == "no-product") {
      module.attribute = BuildCisWithoutProduct();
    } else if (m.cis == "late-product") {
      module.attribute = BuildCis(m.maker, product, 26);  // product tuple at byte 130
    } else {
      module.attribute = BuildCis(m.maker, product);
    }
  }
  d->board = std::move(carrier);

  SimDevNode node;
  // Carriers and torrents share kEnumKeyPath. Their default instances differ, so default ones get
  // separate keys.
  node.registryPath = std::string(kEnumKeyPath) + "\\" + desc.instance;
  node.deviceId = "ROOT\\KVRDSP\\" + desc.instance;
  node.config.ioBases = {desc.io};
  if (desc.irq != 0) node.config.irqs = {desc.irq};
  const std::string path = node.registryPath;
  d->node = platform.AddDevNode(std::move(node));
  platform.SetRegistryText(path, "HardwareID", "MAST" + desc.instance);
  devices.push_back(std::move(d));
  return *devices.back();
}

// A torrent decodes 8 ports. acceptsImage is passed to the board unchanged.
Machine::Device& Machine::AddTorrent(const TorrentDesc& desc) {
  auto d = std::make_unique<Device>();
  d->name = desc.name.empty() ? "torrent" + desc.instance : desc.name;
  d->kind = Kind::Torrent;
  d->io = desc.io;
  d->ports = 8;
  d->irq = desc.irq;
  auto board = std::make_unique<TorrentBoard>(platform, desc.irq);
  board->acceptsImage = desc.acceptsImage;
  d->board = std::move(board);

  SimDevNode node;
  node.registryPath = std::string(kEnumKeyPath) + "\\" + desc.instance;
  node.deviceId = "ROOT\\KVRDSP\\" + desc.instance;
  node.config.ioBases = {desc.io};
  if (desc.irq != 0) node.config.irqs = {desc.irq};
  const std::string path = node.registryPath;
  d->node = platform.AddDevNode(std::move(node));
  platform.SetRegistryText(path, "HardwareID", "TORRENT" + desc.instance);
  devices.push_back(std::move(d));
  return *devices.back();
}

// A linear search that returns the first match. Names are unique only when FromJson's ExpectName
// has checked them.
Machine::Device& Machine::Find(const std::string& name) {
  for (auto& d : devices)
    if (d->name == name) return *d;
  throw std::invalid_argument("no device named '" + name + "'");
}

// The reference dynamic_cast throws std::bad_cast when the named device holds a different kind of
// board.
DspBoard& Machine::Card(const std::string& name) {
  return dynamic_cast<DspBoard&>(*Find(name).board);
}
CarrierBoard& Machine::Carrier(const std::string& name) {
  return dynamic_cast<CarrierBoard&>(*Find(name).board);
}
TorrentBoard& Machine::Torrent(const std::string& name) {
  return dynamic_cast<TorrentBoard&>(*Find(name).board);
}

// The driver's init reports success with 1. Clearing every registered flag makes the next Start
// announce each node again. mapped is left alone, so port mappings survive a reload.
bool Machine::Load() {
  bool ok = driver.ControlProc(SYS_DYNAMIC_DEVICE_INIT) == 1;
  for (auto& d : devices) d->registered = false;
  return ok;
}

void Machine::Unload() {
  driver.ControlProc(SYS_DYNAMIC_DEVICE_EXIT);
}

// Mapping and announcing happen only once, until Eject or Load clears the flags. CONFIG_START is
// sent on every call, and its handler's result is returned.
uint32_t Machine::Start(const std::string& name) {
  Device& d = Find(name);
  if (!d.mapped) {
    platform.MapPorts(d.io, d.ports, d.board.get());
    d.mapped = true;
  }
  if (!d.registered) {
    ControlParams p;
    p.devNode = d.node;
    p.loadType = DLVXD_LOAD_DEVLOADER;
    driver.ControlProc(PNP_NEW_DEVNODE, p);
    d.registered = true;
  }
  return platform.SendConfig(d.node, CONFIG_START);
}

uint32_t Machine::Remove(const std::string& name) {
  return platform.SendConfig(Find(name).node, CONFIG_REMOVE);
}

// CONFIG_REMOVE goes out while the ports are still mapped, so the driver's removal handler can
// still reach the board. Clearing mapped makes Insert map the board again. registered stays true,
// so Insert does not announce the node a second time.
void Machine::Eject(const std::string& name) {
  Device& d = Find(name);
  Remove(name);
  platform.UnmapPorts(d.board.get());
  d.mapped = false;
}

uint32_t Machine::Insert(const std::string& name) {
  return Start(name);
}

// position only matters for carriers. A card raises its IRQ only when one is configured, and flags
// its socket only when the socket number is below 8.
void Machine::Interrupt(const std::string& name, unsigned position) {
  Device& d = Find(name);
  switch (d.kind) {
    case Kind::Card:
      if (d.socket < 8) platform.sockets[d.socket].interruptRequest = true;
      if (d.irq != 0) platform.RaiseIrq(d.irq);
      break;
    case Kind::Carrier:
      if (position >= 8) throw std::invalid_argument("module position above 7");
      Carrier(name).RaiseModuleInterrupt(position);
      break;
    case Kind::Torrent:
      Torrent(name).RaiseInterrupt();
      break;
  }
}

// Each field becomes 4 bytes in host order, so three fields fill a 12-byte input. The close-handle
// code passes through as it is. Any other function carries high in its upper 16 bits: high 2 with
// function 4 gives 0x00020004.
IoctlResult Machine::Ioctl(uint32_t process, uint32_t function, uint32_t high,
                           std::vector<uint32_t> fields, const uint32_t* overlapped) {
  std::vector<uint8_t> in(fields.size() * 4);
  if (!in.empty()) std::memcpy(in.data(), fields.data(), in.size());
  uint8_t out[8] = {};
  IoctlRequest r;
  r.code = function == kCloseHandleCode ? kCloseHandleCode : (high << 16) | function;
  r.in = in;
  r.out = out;
  r.overlapped = overlapped;
  r.process = process;
  IoctlResult result;
  ControlParams p;
  p.ioctl = &r;
  result.result = driver.ControlProc(W32_DEVICEIOCONTROL, p);
  // Runs platform events scheduled during the call before the outputs are read.
  platform.RunGlobalEvents();
  result.bytesReturned = r.bytesReturned;
  std::memcpy(result.out, out, 8);
  // Copies the request bytes back, so the caller sees anything the driver wrote into its input.
  result.in.resize(fields.size());
  if (!in.empty()) std::memcpy(result.in.data(), in.data(), in.size());
  return result;
}

// The data goes into a buffer allocated in the calling process. The request carries {buffer,
// length, address}, with slot as the high half of the code.
IoctlResult Machine::Transfer(uint32_t process, uint32_t function, uint32_t slot, uint32_t address,
                              std::vector<uint8_t> data) {
  const uint32_t length = static_cast<uint32_t>(data.size());
  const uint32_t buffer = platform.AllocCallerBuffer(process, length);
  auto memory = platform.Caller(process, buffer, length);
  std::copy(data.begin(), data.end(), memory.begin());
  IoctlResult r = Ioctl(process, function, slot, {buffer, length, address});
  // Read again after the call, so data holds whatever the driver left in the buffer.
  memory = platform.Caller(process, buffer, length);
  r.data.assign(memory.begin(), memory.end());
  platform.FreeCallerBuffer(process, buffer);
  return r;
}

// ---- JSON description ------------------------------------------------------------------

namespace {
using nlohmann::json;

// Each reader names the offending field by its path ("cards[1].irq") and
// shows the value it refused.
[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw std::invalid_argument(path + ": " + why);
}

std::string Shown(const json& v) {
  std::string text = v.dump();
  // Longer dumps are cut to 37 characters plus "...", 40 in all.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// A decimal or 0x-hex number text; nullopt when the text is not one.
std::optional<int64_t> NumberText(const std::string& s) {
  // Needs at least one digit after "0x", so "0x" alone fails as decimal. A minus sign is only
  // taken on decimal text: "-0x10" fails, "-1" gives -1 and "0x1F" gives 31. A lone "-" or a value
  // above 0xFFFFFFFF gives nullopt.
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const bool negative = !hex && !s.empty() && s[0] == '-';
  const char* first = s.data() + (hex ? 2 : negative ? 1 : 0);
  const char* last = s.data() + s.size();
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
  if (first == last || end != last || error != std::errc() || value > 0xFFFFFFFFull)
    return std::nullopt;
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

// An unsigned JSON value above INT64_MAX is clamped, so it fails the range check rather than
// wrapping. Floats, booleans and null are refused as non-numbers.
int64_t Number(const json& v, const std::string& path, int64_t min, int64_t max) {
  std::optional<int64_t> n;
  if (v.is_number_integer()) {
    n = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX
                                                                          : v.get<int64_t>();
  } else if (v.is_string()) {
    n = NumberText(v.get<std::string>());
  }
  if (!n) Refuse(path, "expected a number, got " + Shown(v));
  if (*n < min || *n > max)
    Refuse(path, Shown(v) + " is out of range " + std::to_string(min) + ".." + std::to_string(max));
  return *n;
}

// Every present key must be in the list. Absent keys are allowed and take defaults from the
// readers below.
void CheckKeys(const json& o, const std::string& path, std::initializer_list<const char*> keys) {
  if (!o.is_object()) Refuse(path, "expected an object, got " + Shown(o));
  for (const auto& item : o.items()) {
    const std::string key = item.key();
    if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) ==
        keys.end())
      Refuse(path, "unknown field '" + key + "'");
  }
}

// An absent key gives the fallback, and a present non-string value, null included, is refused.
// Flag below follows the same rule.
std::string Text(const json& o, const std::string& path, const char* key,
                 const std::string& fallback) {
  if (!o.contains(key)) return fallback;
  const json& v = o.at(key);
  if (!v.is_string()) Refuse(path + "." + key, "expected a text, got " + Shown(v));
  return v.get<std::string>();
}

bool Flag(const json& o, const std::string& path, const char* key, bool fallback) {
  if (!o.contains(key)) return fallback;
  const json& v = o.at(key);
  if (!v.is_boolean()) Refuse(path + "." + key, "expected true or false, got " + Shown(v));
  return v.get<bool>();
}

// The cast happens after the range check, so each caller's min..max must fit T, as 0..15 does for
// uint8_t irq.
template <typename T>
T Field(const json& o, const std::string& path, const char* key, T fallback, int64_t min,
        int64_t max) {
  if (!o.contains(key)) return fallback;
  return static_cast<T>(Number(o.at(key), path + "." + key, min, max));
}

// The array under key (empty when absent), each element with its path.
std::vector<std::pair<const json*, std::string>> Items(const json& o, const char* key,
                                                       const std::string& prefix = "") {
  std::vector<std::pair<const json*, std::string>> items;
  if (!o.contains(key)) return items;
  const json& a = o.at(key);
  const std::string path = prefix + key;
  if (!a.is_array()) Refuse(path, "expected a list, got " + Shown(a));
  for (size_t i = 0; i < a.size(); ++i)
    items.emplace_back(&a[i], path + "[" + std::to_string(i) + "]");
  return items;
}

// Names are checked after defaults are applied, so an explicit "card0" collides with an unnamed
// card in socket 0.
void ExpectName(std::vector<std::string>& names, const std::string& name, const std::string& path) {
  if (std::find(names.begin(), names.end(), name) != names.end())
    Refuse(path + ".name", "'" + name + "' names two devices");
  names.push_back(name);
}
}  // namespace

std::unique_ptr<Machine> Machine::FromJson(const std::string& text) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {  // syntax errors and numbers that overflow
    // Drop the library's "[json.exception.parse_error.N] " prefix.
    std::string why = e.what();
    if (auto at = why.find("] "); at != std::string::npos) why = why.substr(at + 2);
    throw std::invalid_argument("not valid JSON: " + why);
  }
  // Only these four top-level keys are accepted, and each may be absent.
  CheckKeys(doc, "machine", {"registry", "cards", "carriers", "torrents"});
  auto m = std::make_unique<Machine>();
  if (doc.contains("registry")) {
    const json& registry = doc.at("registry");
    if (!registry.is_object()) Refuse("registry", "expected an object, got " + Shown(registry));
    for (const auto& [path, values] : registry.items()) {
      const std::string where = "registry." + path;
      if (!values.is_object()) Refuse(where, "expected an object, got " + Shown(values));
      // The key is created even when it holds no values.
      m->platform.CreateRegistryKey(path);
      for (const auto& [name, value] : values.items()) {
        // Text that is not a number is stored as text. Numeric text and JSON integers become
        // 4-byte values, so "-1" and -1 are both stored as 0xFFFFFFFF, and booleans are refused.
        if (value.is_string() && !NumberText(value.get<std::string>())) {
          m->platform.SetRegistryText(path, name, value.get<std::string>());
        } else {
          // 4-byte values; -1 and the like are their two's complement.
          m->platform.SetRegistryValue(
              path, name,
              static_cast<uint32_t>(Number(value, where + "." + name, INT32_MIN, UINT32_MAX)));
        }
      }
    }
  }
  std::vector<std::string> names;
  // Devices are added as cards, then carriers, then torrents, each in document order. That order
  // is the order of devices.
  for (const auto& [c, path] : Items(doc, "cards")) {
    CheckKeys(
        *c, path,
        {"name", "socket", "type", "variant", "capability", "io", "irq", "device_id", "answers"});
    CardDesc s;
    s.name = Text(*c, path, "name", "");
    s.socket = Field<unsigned>(*c, path, "socket", 0, 0, 255);
    s.type = Field<int>(*c, path, "type", 2, 1, 2);
    s.variant = Field<int>(*c, path, "variant", 2, 1, 2);
    s.capability = Field<uint8_t>(*c, path, "capability", 0, 0, 255);
    s.io = Field<uint16_t>(*c, path, "io", 0x300, 0, 0xFFFF);
    s.irq = Field<uint8_t>(*c, path, "irq", 0, 0, 15);
    s.deviceId = Text(*c, path, "device_id", "");
    s.answers = Flag(*c, path, "answers", true);
    // The check follows AddCard, so a clash throws after the device is added. The whole machine is
    // then discarded with the exception.
    ExpectName(names, m->AddCard(s).name, path);
  }
  for (const auto& [c, path] : Items(doc, "carriers")) {
    CheckKeys(*c, path, {"name", "instance", "io", "irq", "modules"});
    CarrierDesc s;
    s.name = Text(*c, path, "name", "");
    s.instance = Text(*c, path, "instance", "0000");
    s.io = Field<uint16_t>(*c, path, "io", 0x4000, 0, 0xFFFF);
    s.irq = Field<uint8_t>(*c, path, "irq", 0, 0, 15);
    for (const auto& [mod, modPath] : Items(*c, "modules", path + ".")) {
      CheckKeys(*mod, modPath,
                {"position", "type", "variant", "capability", "maker", "product", "cis"});
      ModuleDesc ms;
      ms.position = Field<unsigned>(*mod, modPath, "position", 0, 0, 7);
      ms.type = Field<int>(*mod, modPath, "type", 1, 1, 2);
      ms.variant = Field<int>(*mod, modPath, "variant", 2, 1, 2);
      ms.capability = Field<uint8_t>(*mod, modPath, "capability", 0, 0, 255);
      ms.maker = Text(*mod, modPath, "maker", "KVR");
      ms.product = Text(*mod, modPath, "product", "");
      ms.cis = Text(*mod, modPath, "cis", "ok");
      if (ms.cis != "ok" && ms.cis != "no-product" && ms.cis != "late-product")
        Refuse(modPath + ".cis", "'" + ms.cis + "' is not ok, no-product or late-product");
      s.modules.push_back(ms);
    }
    ExpectName(names, m->AddCarrier(s).name, path);
  }
  for (const auto& [t, path] : Items(doc, "torrents")) {
    CheckKeys(*t, path, {"name", "instance", "io", "irq", "accepts_image"});
    TorrentDesc s;
    s.name = Text(*t, path, "name", "");
    s.instance = Text(*t, path, "instance", "0001");
    s.io = Field<uint16_t>(*t, path, "io", 0x280, 0, 0xFFFF);
    s.irq = Field<uint8_t>(*t, path, "irq", 0, 0, 15);
    s.acceptsImage = Flag(*t, path, "accepts_image", true);
    ExpectName(names, m->AddTorrent(s).name, path);
  }
  return m;
}

}  // namespace kvrdsp::sim

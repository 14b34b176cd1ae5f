#include "Machine.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kvrdsp::sim {

namespace {
constexpr uint32_t kSocketResource = 0x897C;
}

Machine::Machine() = default;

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
  node.deviceId = !desc.deviceId.empty() ? desc.deviceId
                  : desc.type == 2       ? "PCMCIA\\KVR-TI-RX410"
                                         : "PCMCIA\\KVR-P3-RX640";
  node.registryPath =
      "Enum\\PCMCIA\\" + node.deviceId.substr(7) + "\\" + std::to_string(desc.socket);
  node.config.ioBases = {desc.io};
  if (desc.irq != 0) node.config.irqs = {desc.irq};
  std::vector<uint8_t> socketData(17, 0);
  socketData[0] = static_cast<uint8_t>(desc.socket);
  node.config.privateResources[kSocketResource] = socketData;
  const std::string path = node.registryPath, id = node.deviceId;
  d->node = platform.AddDevNode(std::move(node));
  platform.SetRegistryText(path, "HardwareID", id);
  devices.push_back(std::move(d));
  return *devices.back();
}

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

Machine::Device& Machine::Find(const std::string& name) {
  for (auto& d : devices)
    if (d->name == name) return *d;
  throw std::invalid_argument("no device named '" + name + "'");
}

DspBoard& Machine::Card(const std::string& name) {
  return dynamic_cast<DspBoard&>(*Find(name).board);
}
CarrierBoard& Machine::Carrier(const std::string& name) {
  return dynamic_cast<CarrierBoard&>(*Find(name).board);
}
TorrentBoard& Machine::Torrent(const std::string& name) {
  return dynamic_cast<TorrentBoard&>(*Find(name).board);
}

bool Machine::Load() {
  bool ok = driver.ControlProc(SYS_DYNAMIC_DEVICE_INIT) == 1;
  for (auto& d : devices) d->registered = false;
  return ok;
}

void Machine::Unload() {
  driver.ControlProc(SYS_DYNAMIC_DEVICE_EXIT);
}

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

void Machine::Eject(const std::string& name) {
  Device& d = Find(name);
  Remove(name);
  platform.UnmapPorts(d.board.get());
  d.mapped = false;
}

uint32_t Machine::Insert(const std::string& name) {
  return Start(name);
}

void Machine::Interrupt(const std::string& name, unsigned position) {
  Device& d = Find(name);
  switch (d.kind) {
    case Kind::Card:
      if (d.socket < 8) platform.sockets[d.socket].interruptRequest = true;
      if (d.irq != 0) platform.RaiseIrq(d.irq);
      break;
    case Kind::Carrier:
      Carrier(name).RaiseModuleInterrupt(position);
      break;
    case Kind::Torrent:
      Torrent(name).RaiseInterrupt();
      break;
  }
}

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
  platform.RunGlobalEvents();
  result.bytesReturned = r.bytesReturned;
  std::memcpy(result.out, out, 8);
  result.in.resize(fields.size());
  if (!in.empty()) std::memcpy(result.in.data(), in.data(), in.size());
  return result;
}

IoctlResult Machine::Transfer(uint32_t process, uint32_t function, uint32_t slot, uint32_t address,
                              std::vector<uint8_t> data) {
  const uint32_t length = static_cast<uint32_t>(data.size());
  const uint32_t buffer = platform.AllocCallerBuffer(process, length);
  auto memory = platform.Caller(process, buffer, length);
  std::copy(data.begin(), data.end(), memory.begin());
  IoctlResult r = Ioctl(process, function, slot, {buffer, length, address});
  memory = platform.Caller(process, buffer, length);
  r.data.assign(memory.begin(), memory.end());
  return r;
}

// ---- JSON description ------------------------------------------------------------------

namespace {
using nlohmann::json;

uint32_t Number(const json& v) {
  if (v.is_number_integer()) return static_cast<uint32_t>(v.get<int64_t>());
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    size_t used = 0;
    const long long n = std::stoll(s, &used, 0);
    if (used != s.size()) throw std::invalid_argument("not a number: " + s);
    return static_cast<uint32_t>(n);
  }
  throw std::invalid_argument("expected a number, got " + v.dump());
}

template <typename T>
T Get(const json& o, const char* key, T fallback) {
  if (!o.contains(key)) return fallback;
  if constexpr (std::is_same_v<T, std::string>) {
    return o.at(key).get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    return o.at(key).get<bool>();
  } else {
    return static_cast<T>(Number(o.at(key)));
  }
}

bool IsNumberText(const std::string& s) {
  if (s.empty()) return false;
  size_t used = 0;
  try {
    std::stoll(s, &used, 0);
  } catch (const std::exception&) {
    return false;
  }
  return used == s.size();
}
}  // namespace

std::unique_ptr<Machine> Machine::FromJson(const std::string& text) {
  const json doc = json::parse(text);
  auto m = std::make_unique<Machine>();
  if (doc.contains("registry")) {
    for (const auto& [path, values] : doc.at("registry").items()) {
      m->platform.CreateRegistryKey(path);
      for (const auto& [name, value] : values.items()) {
        if (value.is_string() && !IsNumberText(value.get<std::string>())) {
          m->platform.SetRegistryText(path, name, value.get<std::string>());
        } else {
          m->platform.SetRegistryValue(path, name, Number(value));
        }
      }
    }
  }
  for (const json& c : doc.value("cards", json::array())) {
    CardDesc s;
    s.name = Get<std::string>(c, "name", "");
    s.socket = Get<unsigned>(c, "socket", 0);
    s.type = Get<int>(c, "type", 2);
    s.variant = Get<int>(c, "variant", 2);
    s.capability = Get<uint8_t>(c, "capability", 0);
    s.io = Get<uint16_t>(c, "io", 0x300);
    s.irq = Get<uint8_t>(c, "irq", 0);
    s.deviceId = Get<std::string>(c, "device_id", "");
    s.answers = Get<bool>(c, "answers", true);
    m->AddCard(s);
  }
  for (const json& c : doc.value("carriers", json::array())) {
    CarrierDesc s;
    s.name = Get<std::string>(c, "name", "");
    s.instance = Get<std::string>(c, "instance", "0000");
    s.io = Get<uint16_t>(c, "io", 0x4000);
    s.irq = Get<uint8_t>(c, "irq", 0);
    for (const json& mod : c.value("modules", json::array())) {
      ModuleDesc ms;
      ms.position = Get<unsigned>(mod, "position", 0);
      ms.type = Get<int>(mod, "type", 1);
      ms.variant = Get<int>(mod, "variant", 2);
      ms.capability = Get<uint8_t>(mod, "capability", 0);
      ms.maker = Get<std::string>(mod, "maker", "KVR");
      ms.product = Get<std::string>(mod, "product", "");
      ms.cis = Get<std::string>(mod, "cis", "ok");
      s.modules.push_back(ms);
    }
    m->AddCarrier(s);
  }
  for (const json& t : doc.value("torrents", json::array())) {
    TorrentDesc s;
    s.name = Get<std::string>(t, "name", "");
    s.instance = Get<std::string>(t, "instance", "0001");
    s.io = Get<uint16_t>(t, "io", 0x280);
    s.irq = Get<uint8_t>(t, "irq", 0);
    s.acceptsImage = Get<bool>(t, "accepts_image", true);
    m->AddTorrent(s);
  }
  return m;
}

}  // namespace kvrdsp::sim

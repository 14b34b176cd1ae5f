// acqlink-config: the configuration utility of the acquisition library. It
// lists, adds, removes and renames the devices configured on this computer
// (the library's devices file). With a subcommand it does that one thing;
// without one it reads the same commands line by line from its input, so
// the device selection window can start it and wait until it is done.
//
// Besides the simulated analysers it configures the real inputs: an audio
// interface (an ALSA capture PCM, `add NAME audio --pcm PCM`) and a WAV
// recording (`add NAME recording --file FILE.wav`); `capture` lists the
// capture PCMs this machine offers.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "model/Services.h"
#include "sim/acqlink/AlsaCapture.h"
#include "sim/acqlink/WavFile.h"
#include "sim/acqlink/acqlink.h"

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ModulesText(const acqlink::DeviceConfig& d) {
  std::ostringstream out;
  for (std::size_t i = 0; i < d.modules.size(); ++i) {
    if (i > 0) out << ' ';
    out << d.modules[i].kind << ':' << d.modules[i].channels;
  }
  return out.str();
}

void List(const std::vector<acqlink::DeviceConfig>& devices) {
  int position = 0;
  for (const auto& d : devices) {
    std::cout << ++position << '\t' << d.name << '\t';
    if (d.kind == acqlink::kUnreadableKind) {
      std::cout << "unreadable (kept as it is in the file)\n";
      continue;
    }
    std::cout << acqlink::KindName(d.kind) << " (" << d.kind << ")\t" << ModulesText(d);
    if (d.kind == acqlink::kAudioInterface)
      std::cout << "\tpcm " << d.pcm << ", "
                << (d.inputs > 0 ? d.inputs : acqlink::kDefaultAudioInputs) << " inputs";
    if (d.kind == acqlink::kRecording)
      std::cout << "\tfile " << d.file << (d.loop ? ", in a loop" : ", once");
    if (acqlink::IsLiveKind(d.kind))
      std::cout << ", volts " << (d.volts.empty() ? "1" : acqlink::VoltsText(d.volts));
    std::cout << '\n';
  }
}

std::vector<acqlink::DeviceConfig>::iterator Find(std::vector<acqlink::DeviceConfig>& devices,
                                                  const std::string& name) {
  auto it =
      std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.name == name; });
  if (it == devices.end()) throw Failure("no configured device \"" + name + "\"");
  return it;
}

// The name as it can be shown on one line: line breaks and tabs escaped.
std::string Printable(const std::string& name) {
  std::string out;
  for (char ch : name) {
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\t') {
      out += "\\t";
    } else {
      out += ch;
    }
  }
  return out;
}

void CheckName(const std::string& name) {
  if (!acqlink::IsValidDeviceName(name))
    throw Failure(std::string(acqlink::kDeviceNameRule) + ", not \"" + Printable(name) + "\"");
}

// Takes the devices file's writers' lock (FILE.lock), waiting a few seconds
// while another program holds it, then refusing with the holder's name.
std::unique_ptr<orvella::WriterLock> LockDevicesFile(const std::string& file) {
  std::error_code ec;
  const auto folder = std::filesystem::path(file).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  orvella::DiskFileStore files;
  orvella::SleepingLockWait wait(5000);
  orvella::LockHolder holder;
  int error = 0;
  auto lock = orvella::TakeLock(files, file + ".lock", "acqlink-config", wait, &holder, &error);
  if (!lock && error == orvella::kErrLocked)
    throw Failure("the devices file " + file + " is in use by " + orvella::LockHolderText(holder));
  // A lock file that cannot be made leaves the write to report its own failure.
  return lock;
}

struct Commands {
  std::string file = acqlink::DefaultDevicesPath();
  std::string name, other, kind, expansion = "sx7";
  int expansions = 1;
  std::string pcm, wav, volts;
  int inputs = 0;
  bool loop = false;

  // The settings of an audio interface or a recording, checked.
  void LiveSettings(acqlink::DeviceConfig& d) const {
    if (!acqlink::ParseVolts(volts, d.volts))
      throw Failure("--volts takes 1 to 8 numbers above 0 separated by commas, not \"" + volts +
                    "\"");
    if (d.kind == acqlink::kAudioInterface) {
      if (pcm.empty()) throw Failure("an audio device needs --pcm (see: acqlink-config capture)");
      if (!wav.empty() || loop) throw Failure("--file and --loop are for recording devices");
      if (inputs < 0 || inputs > 8) throw Failure("--inputs must be 1 to 8");
      d.pcm = pcm;
      d.inputs = inputs;
    } else if (d.kind == acqlink::kRecording) {
      if (wav.empty()) throw Failure("a recording device needs --file FILE.wav");
      if (!pcm.empty() || inputs != 0) throw Failure("--pcm and --inputs are for audio devices");
      // The recording must be readable now; it is replayed from its full path.
      const acqlink::WavInfo info = acqlink::ProbeWav(wav);
      if (!volts.empty() && d.volts.size() > static_cast<std::size_t>(info.channels))
        throw Failure("--volts has " + std::to_string(d.volts.size()) + " values for " +
                      std::to_string(info.channels) + " channels");
      d.file = std::filesystem::absolute(wav).lexically_normal().string();
      d.loop = loop;
    } else if (!pcm.empty() || !wav.empty() || !volts.empty() || inputs != 0 || loop) {
      throw Failure(
          "--pcm, --inputs, --file, --loop and --volts are for audio and recording devices");
    }
  }

  void Run(CLI::App& app) {
    // A command that changes the file holds its writers' lock from the read
    // to the replace, so two at once cannot lose each other's change.
    std::unique_ptr<orvella::WriterLock> lock;
    if (app.got_subcommand("add") || app.got_subcommand("remove") || app.got_subcommand("rename"))
      lock = LockDevicesFile(file);
    auto devices = acqlink::ReadDevices(file);
    if (app.got_subcommand("list")) {
      List(devices);
    } else if (app.got_subcommand("kinds")) {
      for (long k :
           {acqlink::kTarvik90N, acqlink::kSurgent20, acqlink::kSurgent20E, acqlink::kPellix3,
            acqlink::kPellix5, acqlink::kLogger16, acqlink::kAudioInterface, acqlink::kRecording})
        std::cout << acqlink::KindName(k) << '\t' << k << '\n';
    } else if (app.got_subcommand("add")) {
      CheckName(name);
      const long k = acqlink::KindFromName(kind);
      if (k < 0) throw Failure("unknown kind \"" + kind + "\" (see: acqlink-config kinds)");
      if (std::any_of(devices.begin(), devices.end(),
                      [&](const auto& d) { return d.name == name; }))
        throw Failure("a device named \"" + name + "\" is configured already");
      const long ex = expansion == "sx3" ? acqlink::kModuleSx3 : acqlink::kModuleSx7;
      if (expansion != "sx3" && expansion != "sx7") throw Failure("--expansion is sx7 or sx3");
      if (expansions < 0 || expansions > 8) throw Failure("--expansions must be 0 to 8");
      acqlink::DeviceConfig d{name, k, acqlink::StandardModules(k, ex, expansions), {}};
      LiveSettings(d);
      devices.push_back(d);
      acqlink::WriteDevices(file, devices);
    } else if (app.got_subcommand("capture")) {
      const auto found = acqlink::ListCaptureDevices();
      if (found.empty()) std::cout << "no ALSA capture device found\n";
      for (const auto& c : found)
        std::cout << c.pcm << '\t' << acqlink::InputsText(c) << '\t' << acqlink::RatesText(c)
                  << '\t' << c.description << '\n';
    } else if (app.got_subcommand("remove")) {
      devices.erase(Find(devices, name));
      acqlink::WriteDevices(file, devices);
    } else if (app.got_subcommand("rename")) {
      CheckName(other);
      auto it = Find(devices, name);
      if (name != other && std::any_of(devices.begin(), devices.end(),
                                       [&](const auto& d) { return d.name == other; }))
        throw Failure("a device named \"" + other + "\" is configured already");
      it->name = other;
      acqlink::WriteDevices(file, devices);
    }
  }
};

void Define(CLI::App& app, Commands& c) {
  app.add_option("--file", c.file, "the devices file");
  app.add_subcommand("list", "List the configured devices: position, name, kind, modules");
  app.add_subcommand("kinds", "List the device kinds that can be added");
  auto* add = app.add_subcommand("add", "Configure a device");
  add->add_option("NAME", c.name, "1 to 64 characters without tabs or line breaks")->required();
  add->add_option("KIND", c.kind, "kind name or code")->required();
  add->add_option("--expansion", c.expansion, "expansion modules of a Surgent: sx7 or sx3");
  add->add_option("--expansions", c.expansions, "number of expansion modules, 0 to 8");
  add->add_option("--pcm", c.pcm, "audio: the ALSA capture PCM (hw:1, plughw:CARD=USB ...)");
  add->add_option("--inputs", c.inputs, "audio: inputs captured, 1 to 8 (default 2)");
  add->add_option("--file", c.wav, "recording: the WAV file replayed");
  add->add_flag("--loop", c.loop, "recording: replay in a loop (default: once)");
  add->add_option("--volts", c.volts, "audio, recording: volts at full scale per input: V1,V2,...");
  app.add_subcommand("capture", "List the ALSA capture devices: PCM, inputs, rates, description");
  auto* remove = app.add_subcommand("remove", "Remove a configured device");
  remove->add_option("NAME", c.name)->required();
  auto* rename = app.add_subcommand("rename", "Rename a configured device");
  rename->add_option("NAME", c.name)->required();
  rename->add_option("NEW", c.other, "1 to 64 characters without tabs or line breaks")->required();
  app.require_subcommand(0, 1);
}

// Splits a line into words; double quotes group words with blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char ch : line) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
    } else if ((ch == ' ' || ch == '\t') && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += ch;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

int RunOne(std::vector<std::string> args, const std::string& file) {
  CLI::App app{"acqlink device configuration"};
  Commands c;
  c.file = file;
  Define(app, c);
  std::reverse(args.begin(), args.end());
  try {
    app.parse(args);
    c.file = file;
    c.Run(app);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
  } catch (const CLI::ParseError& e) {
    std::cerr << "acqlink-config: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "acqlink-config: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"acqlink device configuration: lists, adds, removes and renames configured devices"};
  Commands c;
  Define(app, c);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line with the tool's name; 2 for every usage error.
    std::cerr << "acqlink-config: " << e.what() << '\n';
    return 2;
  }
  try {
    if (!app.get_subcommands().empty()) {
      c.Run(app);
      return 0;
    }
    // Interactive: the same commands, one per line, until "quit" or the end
    // of the input.
    const bool tty = isatty(STDIN_FILENO) != 0;
    if (tty) std::cout << "acqlink-config: list, kinds, add, remove, rename, quit\n";
    std::vector<acqlink::DeviceConfig> devices = acqlink::ReadDevices(c.file);
    List(devices);
    std::string line;
    while ((tty && std::cout << "> " << std::flush, std::getline(std::cin, line))) {
      auto words = Words(line);
      if (words.empty()) continue;
      if (words[0] == "quit" || words[0] == "exit") break;
      RunOne(words, c.file);
    }
  } catch (const std::exception& e) {
    std::cerr << "acqlink-config: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

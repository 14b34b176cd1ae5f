/*
 * Converts the stored records between their structs and packed little-endian bytes, and gives the
 * file offsets of each slot's wave and spectrum areas. Each record has one Visit template that
 * lists its fields in file order. Encode runs it with a Writer that appends bytes, and Decode runs
 * it with a Reader that takes them, so both directions follow a single layout. ORVELLA_RECORD
 * stamps out the public Encode/Decode pair for each record type. DecodeOldAppSettings and
 * VisitOldProject read the layouts of earlier versions.
 */
#include "model/Records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "model/BlockGeometry.h"
#include "model/Encoding.h"

namespace orvella {

// A slot's wave area holds the largest block: 8 channels of 4-byte samples.
static_assert(kWaveSlotSize == kMaxBlockSamples * 8 * 4);

std::uint64_t WaveOffsetOfSlot(int slot) {
  // Slots lie back to back from kWaveOffset. For example, slot 2 starts at 2 * 262144 + 24576 =
  // 548864.
  return static_cast<std::uint64_t>(slot) * kWaveSlotSize + kWaveOffset;
}

// A slot's spectrum area holds the lines of the largest block as its wave
// area holds the samples: 8 channels of 4-byte values.
std::uint64_t SpectrumOffsetOfSlot(int slot) {
  // The per-slot size comes from the line count of the largest block rather than from a constant.
  // Slots then lie back to back from kSpectrumOffset.
  const auto slotBytes = static_cast<std::uint64_t>(LinesOfSamples(kMaxBlockSamples)) * 8 * 4;
  return static_cast<std::uint64_t>(slot) * slotBytes + kSpectrumOffset;
}

namespace {

// Appends each visited field's bytes to out in call order. kReading is false, so a visitor can
// tell it apart from Reader.
class Writer {
 public:
  static constexpr bool kReading = false;
  template <typename T>
  void num(const T& v) {
    static_assert(std::is_arithmetic_v<T>);
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));  // the host is little-endian, as the files are
    out.insert(out.end(), raw, raw + sizeof(T));
  }
  template <std::size_t N>
  void raw(const std::array<std::uint8_t, N>& a) {
    out.insert(out.end(), a.begin(), a.end());
  }
  template <std::size_t N>
  void fixed(const FixedText<N>& t) {
    // The text is converted first and then padded with spaces or cut, so the field always takes
    // exactly N bytes. For example, N = 32 and "Probe A" gives 7 bytes followed by 25 spaces.
    std::string b = Utf8ToCp1252(t.str());
    b.resize(N, ' ');
    out.insert(out.end(), b.begin(), b.end());
  }
  void fixedPath(const FixedText<255>& t) {
    // Trailing spaces are trimmed before EncodePath, then the result is padded back to 255. Only
    // the first 255 bytes are stored, however long the encoded path is.
    std::string b = EncodePath(RightTrim(t.str()));
    b.resize(255, ' ');
    out.insert(out.end(), b.begin(), b.begin() + 255);
  }
  // A length-prefixed text, cut to 255 characters so that the set-up record
  // can never grow into the run data stored after it.
  void text(const std::string& s) {
    // The 16-bit prefix counts the converted Windows-1252 bytes, not the UTF-8 bytes of s.
    const std::string b = Utf8ToCp1252(CutToChars(s, kMaxUnitNameChars));
    num(static_cast<std::uint16_t>(b.size()));
    out.insert(out.end(), b.begin(), b.end());
  }
  std::vector<std::uint8_t> out;
};

// Takes bytes from in starting at pos and never fails: short input reads as zeros. It keeps a
// reference, so the vector must outlive the Reader.
class Reader {
 public:
  static constexpr bool kReading = true;
  explicit Reader(const std::vector<std::uint8_t>& b) : in(b) {}
  template <typename T>
  void num(T& v) {
    static_assert(std::is_arithmetic_v<T>);
    std::uint8_t raw[sizeof(T)];
    take(raw, sizeof(T));
    std::memcpy(&v, raw, sizeof(T));
  }
  template <std::size_t N>
  void raw(std::array<std::uint8_t, N>& a) {
    take(a.data(), N);
  }
  template <std::size_t N>
  void fixed(FixedText<N>& t) {
    std::string b(N, '\0');
    take(reinterpret_cast<std::uint8_t*>(b.data()), N);
    // Reads all N bytes, including any padding, and passes them to the conversion as they are.
    t = Cp1252ToUtf8(b);
  }
  void fixedPath(FixedText<255>& t) {
    std::string b(255, '\0');
    take(reinterpret_cast<std::uint8_t*>(b.data()), 255);
    t = DecodePath(b);
  }
  void text(std::string& s) {
    std::uint16_t len = 0;
    num(len);
    std::string b(len, '\0');
    take(reinterpret_cast<std::uint8_t*>(b.data()), len);
    s = Cp1252ToUtf8(b);
  }
  // Bytes beyond the end read as zeros.
  void take(std::uint8_t* dst, std::size_t n) {
    // avail is how much real data remains. For example, size 10, pos 8 and n 4 give avail 2, two
    // zero bytes, and pos 12. A pos already past the end gives avail 0.
    const std::size_t avail = pos < in.size() ? std::min(n, in.size() - pos) : 0;
    if (avail > 0) std::memcpy(dst, in.data() + pos, avail);
    std::memset(dst + avail, 0, n - avail);
    // pos advances by the full n even past the end, so pos ends as the span the record occupies,
    // which can exceed the input size.
    pos += n;
  }
  const std::vector<std::uint8_t>& in;
  std::size_t pos = 0;
};

// Applies num() to every entry of a table or array.
template <typename Ar, typename C>
void nums(Ar& ar, C& c) {
  for (auto& v : c) ar.num(v);
}

template <typename Ar, typename R>
void VisitProjectSetup(Ar& ar, R& r) {
  ar.num(r.VersionMajor);
  ar.num(r.VersionMinor);
  ar.num(r.VersionRevision);
  ar.num(r.SavedAt);
  auto& c = r.Channels;
  nums(ar, c.ChannelType);
  for (auto& n : c.ChannelName) ar.fixed(n);
  nums(ar, c.EUPerVolt);
  nums(ar, c.PulsesPerRev);
  nums(ar, c.RangeLow);
  nums(ar, c.RangeHigh);
  // These are length-prefixed, so everything after EUName sits at an offset that depends on the
  // text lengths.
  for (auto& n : c.EUName) ar.text(n);
  nums(ar, c.Reserved1);
  nums(ar, c.RunoutAmp);
  nums(ar, c.RunoutPhase);
  nums(ar, c.SensorAngle);
  nums(ar, c.FullScaleVolts);
  nums(ar, c.TriggerSlope);
  nums(ar, c.TriggerVolts);
  nums(ar, c.ExcludeFromSolution);
  ar.raw(c.Reserved2);
  nums(ar, c.Coupling);
  nums(ar, c.RotationDir);
  nums(ar, c.Integration);
  nums(ar, c.IepeOn);
  ar.raw(c.Reserved3);
  nums(ar, c.RangeIndex);
  auto& a = r.Analyzer;
  ar.num(a.Averages);
  ar.num(a.BlockSize);
  ar.num(a.AnalysisRate);
  ar.num(a.FFTWindow);
  ar.num(a.Reserved1);
  ar.num(a.Reserved2);
  ar.num(a.Reserved3);
  ar.num(a.CutoffSingle);
  ar.num(a.CutoffDouble);
  ar.fixedPath(a.MachinePicture);
  for (auto& l : a.CommentLine) ar.fixed(l);
  nums(ar, a.CommentDate);
  ar.num(a.Hardware);
  ar.num(a.CutoffNone);
  ar.num(a.HighPassOption);
  ar.num(a.OverloadOn);
  ar.num(a.OverloadPercent);
  ar.num(a.UnitsSystem);
  ar.raw(a.Reserved4);
  ar.raw(r.Reserved);
  nums(ar, r.Planes.LocationMode);
  nums(ar, r.Planes.LocationOffset);
  nums(ar, r.Planes.LocationCount);
  ar.raw(r.ReservedTail);
}

template <typename Ar, typename R>
void VisitRunData(Ar& ar, R& r) {
  ar.num(r.VersionMajor);
  ar.num(r.VersionMinor);
  ar.num(r.VersionRevision);
  ar.num(r.CurrentStep);
  ar.num(r.ResponseChannels);
  ar.num(r.PlaneCount);
  for (auto& s : r.Stamps) {
    ar.num(s.RecordedAt);
    ar.num(s.Milliseconds);
    ar.num(s.RPM);
    ar.raw(s.Reserved1);
    ar.num(s.Cleared1);
    ar.num(s.Cleared2);
    ar.num(s.BlockSize);
    ar.num(s.AnalysisRate);
    ar.raw(s.Reserved2);
  }
  for (auto& res : r.Results) {
    ar.num(res.RPM);
    nums(ar, res.Amp1x);
    nums(ar, res.Phase1x);
    nums(ar, res.Overall);
    ar.raw(res.Reserved);
  }
  for (auto& tw : r.TrialWeights) {
    ar.num(tw.KeepTrialWeight);
    nums(ar, tw.Weight);
    nums(ar, tw.Angle);
    ar.raw(tw.Reserved);
  }
  ar.num(r.GoodmanOption);
  ar.raw(r.Reserved);
}

template <typename Ar, typename R>
void VisitRect(Ar& ar, R& rect) {
  // The stored order is Height, Width, Top, Left; the field order of the struct does not matter.
  ar.num(rect.Height);
  ar.num(rect.Width);
  ar.num(rect.Top);
  ar.num(rect.Left);
}

template <typename Ar, typename R>
void VisitWindowLayout(Ar& ar, R& r) {
  ar.num(r.VersionMajor);
  ar.num(r.VersionMinor);
  ar.num(r.VersionRevision);
  ar.num(r.SavedAt);
  ar.num(r.PictureOpen);
  ar.num(r.CommentsOpen);
  ar.num(r.ProjectsOpen);
  ar.num(r.SolutionOpen);
  nums(ar, r.PlotChannel);
  ar.num(r.WeightsLayoutFlag);
  VisitRect(ar, r.CommentsRect);
  VisitRect(ar, r.PictureRect);
  VisitRect(ar, r.ProjectsRect);
  nums(ar, r.ChannelFlagA);
  nums(ar, r.ChannelFlagB);
  ar.num(r.Reserved1);
  ar.raw(r.Reserved2);
  ar.num(r.WeightsOpen);
  VisitRect(ar, r.WeightsRect);
  VisitRect(ar, r.SolutionRect);
  ar.num(r.AnnotationMode);
  auto& t = r.Toolkit;
  ar.num(t.ToolkitMaterial);
  ar.num(t.ToolkitStockShape);
  ar.num(t.ToolkitUnits);
  ar.num(t.ToolkitGrade);
  ar.num(t.DrillMode);
  ar.num(t.ChordMode);
  ar.num(t.RunoutV1Amp);
  ar.num(t.RunoutV1Phase);
  ar.num(t.RunoutV2Amp);
  ar.num(t.RunoutV2Phase);
  ar.num(t.ChordRadius);
  nums(ar, t.ChordValues);
  nums(ar, t.ResolveWeights);
  nums(ar, t.ResolveAngles);
  ar.num(t.TrialRotorWeight);
  ar.num(t.TrialRadius);
  ar.num(t.TrialSpeed);
  ar.num(t.ToleranceRotorWeight);
  ar.num(t.ToleranceSpeed);
  ar.num(t.SplitClosestAngle);
  ar.num(t.SplitSpreadAngle);
  ar.num(t.SplitEffectiveWeight);
  ar.num(t.DrillDiameter);
  ar.num(t.DrillWeight);
  ar.num(t.DrillDepth);
  ar.num(t.ArcWeight);
  ar.num(t.ArcLength);
  ar.num(t.ArcRadius);
  ar.num(t.RoundMode);
  ar.num(t.RoundDiameter);
  ar.num(t.RoundLength);
  ar.num(t.RoundWeight);
  ar.num(t.FlatMode);
  ar.num(t.FlatHeight);
  ar.num(t.FlatLength);
  ar.num(t.FlatWidth);
  ar.num(t.FlatWeight);
  ar.num(t.ArcMode);
  ar.num(t.ArcWeightPerLength);
  ar.num(t.TrialMode);
  ar.num(t.TrialWeight);
  ar.num(t.SplitMode);
  ar.num(t.SplitBalanceWeight);
  ar.num(t.SplitEffectiveAngle);
}

template <typename Ar, typename R>
void VisitDisplayPrefs(Ar& ar, R& r) {
  ar.num(r.VersionMajor);
  ar.num(r.VersionMinor);
  ar.num(r.VersionRevision);
  ar.num(r.FrequencyUnits);
  nums(ar, r.TraceColor);
  ar.fixed(r.MachineName);
  ar.num(r.BorderColor);
  ar.num(r.BackgroundColor);
  ar.num(r.GridColor);
  ar.num(r.FrameColor);
  ar.num(r.ReportViewer);
  ar.raw(r.Reserved);
}

template <typename Ar, typename R>
void VisitAppSettings(Ar& ar, R& r) {
  ar.num(r.VersionMajor);
  ar.num(r.VersionMinor);
  ar.num(r.VersionRevision);
  ar.num(r.SavedAt);
  ar.raw(r.Reserved);
  // Each recent path takes a fixed 255 bytes.
  for (auto& p : r.RecentProject) ar.fixedPath(p);
}

template <typename R, typename V>
std::vector<std::uint8_t> Encode(const R& r, V visit) {
  Writer w;
  visit(w, const_cast<R&>(r));  // the writer only reads the record
  return std::move(w.out);
}

template <typename R, typename V>
std::size_t Decode(const std::vector<std::uint8_t>& bytes, R& r, V visit) {
  Reader rd(bytes);
  visit(rd, r);
  // This is the record's span from Reader::pos. It may be larger than bytes.size() when the input
  // was short.
  return rd.pos;
}

}  // namespace

// Each expansion wraps VisitName in a generic lambda, so the same template is instantiated once
// with Writer and once with Reader.
#define ORVELLA_RECORD(Name, Type)                                            \
  std::vector<std::uint8_t> Encode##Name(const Type& r) {                     \
    return Encode(r, [](auto& ar, Type& x) { Visit##Name(ar, x); });          \
  }                                                                           \
  std::size_t Decode##Name(const std::vector<std::uint8_t>& bytes, Type& r) { \
    return Decode(bytes, r, [](auto& ar, Type& x) { Visit##Name(ar, x); });   \
  }

ORVELLA_RECORD(ProjectSetup, ProjectSetupRecord)
ORVELLA_RECORD(RunData, RunDataRecord)
ORVELLA_RECORD(WindowLayout, WindowLayoutRecord)
ORVELLA_RECORD(DisplayPrefs, DisplayPrefsRecord)
ORVELLA_RECORD(AppSettings, AppSettingsRecord)
#undef ORVELLA_RECORD

std::array<std::string, 5> DecodeOldAppSettings(const std::vector<std::uint8_t>& bytes) {
  Reader rd(bytes);
  // The first 8 bytes are skipped. The texts that follow are read with a 16-bit prefix and passed
  // through DecodePath rather than Cp1252ToUtf8.
  rd.pos = 8;
  std::array<std::string, 5> texts;
  for (auto& t : texts) {
    std::uint16_t len = 0;
    rd.num(len);
    std::string b(len, '\0');
    rd.take(reinterpret_cast<std::uint8_t*>(b.data()), len);
    t = DecodePath(b);
  }
  return texts;
}

namespace {

template <typename Ar, typename R>
void VisitOldProject(Ar& ar, R& r) {
  ar.num(r.ResponseChannels);
  ar.num(r.PlaneCount);
  for (auto& name : r.ChannelNames) {
    FixedText<32> t(name);
    ar.fixed(t);
    if constexpr (Ar::kReading) name = t.str();
  }
  // These 7 * 32 + 60 = 284 bytes are written as zeros and discarded on reading.
  std::array<std::uint8_t, 7 * 32 + 60> unused{};
  ar.raw(unused);
  // Each run stores its three 7-entry arrays followed by RPM.
  for (auto& run : r.Runs) {
    nums(ar, run.Amp1x);
    nums(ar, run.Phase1x);
    nums(ar, run.Overall);
    ar.num(run.RPM);
  }
  // Weights then angles, plane varying fastest.
  for (int i = 0; i < 10; ++i)
    for (int p = 0; p < 7; ++p) ar.num(r.Weight[p][i]);
  // Angles follow the same order as weights: Angle[0][0], Angle[1][0], ... Angle[6][0],
  // Angle[0][1], and so on.
  for (int i = 0; i < 10; ++i)
    for (int p = 0; p < 7; ++p) ar.num(r.Angle[p][i]);
  // The 16 trailing bytes are zeros on writing and ignored on reading.
  std::array<std::uint8_t, 16> tail{};
  ar.raw(tail);
}

}  // namespace

OldProjectRecord DecodeOldProject(const std::vector<std::uint8_t>& bytes) {
  OldProjectRecord r;
  // The span that Decode returns is dropped, and input shorter than kOldProjectSize leaves the
  // missing fields zero.
  Decode(bytes, r, [](auto& ar, OldProjectRecord& x) { VisitOldProject(ar, x); });
  return r;
}

std::vector<std::uint8_t> EncodeOldProject(const OldProjectRecord& r) {
  return Encode(r, [](auto& ar, OldProjectRecord& x) { VisitOldProject(ar, x); });
}

}  // namespace orvella

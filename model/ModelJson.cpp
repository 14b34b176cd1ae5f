/*
 * Turns a Project into one ordered JSON object for export or inspection. ProjectToJson builds
 * sections from the four stored records (ProjectSetup, RunData, WindowLayout, DisplayPrefs) after
 * the project path, and calls the file-local helpers for each nested record. Each helper returns a
 * fresh value, and no helper shares state with another. The JSON type keeps insertion order, so
 * keys appear exactly as written here, following each record's field order. Reserved byte blocks,
 * AppSettings, the sample blocks and the derived values are not written.
 */
#include "model/ModelJson.h"

namespace orvella {

namespace {

using Json = nlohmann::ordered_json;

// Copies every element the container yields, in iteration order, into a JSON array. The element
// type must be one the JSON library converts directly, so fixed-length text needing str() is
// handled by the callers instead.
template <typename C>
Json List(const C& c) {
  Json a = Json::array();
  for (const auto& v : c) a.push_back(v);
  return a;
}

// Keys go out as Height, Width, Top, Left, the order the rectangle is stored in, so the stored
// bytes and the JSON read in the same sequence.
Json Rect(const WindowRect& r) {
  return Json{{"Height", r.Height}, {"Width", r.Width}, {"Top", r.Top}, {"Left", r.Left}};
}

// Every per-channel array goes out as a list. ChannelName is built separately because each
// fixed-length name must be converted with str() first. Reserved1, Reserved2 and Reserved3 are not
// written.
Json Channels(const ChannelSetup& c) {
  Json names = Json::array();
  for (const auto& n : c.ChannelName) names.push_back(n.str());
  return Json{{"ChannelType", List(c.ChannelType)},
              {"ChannelName", names},
              {"EUPerVolt", List(c.EUPerVolt)},
              {"PulsesPerRev", List(c.PulsesPerRev)},
              {"RangeLow", List(c.RangeLow)},
              {"RangeHigh", List(c.RangeHigh)},
              {"EUName", List(c.EUName)},
              {"RunoutAmp", List(c.RunoutAmp)},
              {"RunoutPhase", List(c.RunoutPhase)},
              {"SensorAngle", List(c.SensorAngle)},
              {"FullScaleVolts", List(c.FullScaleVolts)},
              {"TriggerSlope", List(c.TriggerSlope)},
              {"TriggerVolts", List(c.TriggerVolts)},
              {"ExcludeFromSolution", List(c.ExcludeFromSolution)},
              {"Coupling", List(c.Coupling)},
              {"RotationDir", List(c.RotationDir)},
              {"Integration", List(c.Integration)},
              {"IepeOn", List(c.IepeOn)},
              {"RangeIndex", List(c.RangeIndex)}};
}

// CommentLine needs the same str() conversion as the channel names. The four reserved analyser
// fields are skipped.
Json Analyzer(const AnalyzerSetup& a) {
  Json lines = Json::array();
  for (const auto& l : a.CommentLine) lines.push_back(l.str());
  return Json{{"Averages", a.Averages},
              {"BlockSize", a.BlockSize},
              {"AnalysisRate", a.AnalysisRate},
              {"FFTWindow", a.FFTWindow},
              {"CutoffSingle", a.CutoffSingle},
              {"CutoffDouble", a.CutoffDouble},
              {"MachinePicture", a.MachinePicture.str()},
              {"CommentLine", lines},
              {"CommentDate", List(a.CommentDate)},
              {"Hardware", a.Hardware},
              {"CutoffNone", a.CutoffNone},
              {"HighPassOption", a.HighPassOption},
              {"OverloadOn", a.OverloadOn},
              {"OverloadPercent", a.OverloadPercent},
              {"UnitsSystem", a.UnitsSystem}};
}

// Writes every toolkit field in declaration order: scalars as numbers, and the chord,
// resolve-weight and resolve-angle arrays as lists.
Json Toolkit(const ToolkitState& t) {
  return Json{{"ToolkitMaterial", t.ToolkitMaterial},
              {"ToolkitStockShape", t.ToolkitStockShape},
              {"ToolkitUnits", t.ToolkitUnits},
              {"ToolkitGrade", t.ToolkitGrade},
              {"DrillMode", t.DrillMode},
              {"ChordMode", t.ChordMode},
              {"RunoutV1Amp", t.RunoutV1Amp},
              {"RunoutV1Phase", t.RunoutV1Phase},
              {"RunoutV2Amp", t.RunoutV2Amp},
              {"RunoutV2Phase", t.RunoutV2Phase},
              {"ChordRadius", t.ChordRadius},
              {"ChordValues", List(t.ChordValues)},
              {"ResolveWeights", List(t.ResolveWeights)},
              {"ResolveAngles", List(t.ResolveAngles)},
              {"TrialRotorWeight", t.TrialRotorWeight},
              {"TrialRadius", t.TrialRadius},
              {"TrialSpeed", t.TrialSpeed},
              {"ToleranceRotorWeight", t.ToleranceRotorWeight},
              {"ToleranceSpeed", t.ToleranceSpeed},
              {"SplitClosestAngle", t.SplitClosestAngle},
              {"SplitSpreadAngle", t.SplitSpreadAngle},
              {"SplitEffectiveWeight", t.SplitEffectiveWeight},
              {"DrillDiameter", t.DrillDiameter},
              {"DrillWeight", t.DrillWeight},
              {"DrillDepth", t.DrillDepth},
              {"ArcWeight", t.ArcWeight},
              {"ArcLength", t.ArcLength},
              {"ArcRadius", t.ArcRadius},
              {"RoundMode", t.RoundMode},
              {"RoundDiameter", t.RoundDiameter},
              {"RoundLength", t.RoundLength},
              {"RoundWeight", t.RoundWeight},
              {"FlatMode", t.FlatMode},
              {"FlatHeight", t.FlatHeight},
              {"FlatLength", t.FlatLength},
              {"FlatWidth", t.FlatWidth},
              {"FlatWeight", t.FlatWeight},
              {"ArcMode", t.ArcMode},
              {"ArcWeightPerLength", t.ArcWeightPerLength},
              {"TrialMode", t.TrialMode},
              {"TrialWeight", t.TrialWeight},
              {"SplitMode", t.SplitMode},
              {"SplitBalanceWeight", t.SplitBalanceWeight},
              {"SplitEffectiveAngle", t.SplitEffectiveAngle}};
}

}  // namespace

// The arrays of stamps, results and weights are built first and then assigned into out. This keeps
// ProjectPath as the first key, with the sections following in the order ProjectSetup, RunData,
// WindowLayout, DisplayPrefs.
Json ProjectToJson(const Project& m) {
  const auto& s = m.ProjectSetup;
  const auto& r = m.RunData;
  const auto& w = m.WindowLayout;
  const auto& d = m.DisplayPrefs;

  // Each stamp keeps its time, milliseconds, RPM, block size and rate; Cleared1, Cleared2 and the
  // reserved bytes are not written. A slot emptied by ClearRun still appears, with zeroes in place
  // of its values.
  Json stamps = Json::array();
  for (const auto& st : r.Stamps)
    stamps.push_back(Json{{"RecordedAt", st.RecordedAt},
                          {"Milliseconds", st.Milliseconds},
                          {"RPM", st.RPM},
                          {"BlockSize", st.BlockSize},
                          {"AnalysisRate", st.AnalysisRate}});
  // One entry per result slot, holding its RPM and the per-channel 1x amplitude, 1x phase and
  // overall lists.
  Json results = Json::array();
  for (const auto& res : r.Results)
    results.push_back(Json{{"RPM", res.RPM},
                           {"Amp1x", List(res.Amp1x)},
                           {"Phase1x", List(res.Phase1x)},
                           {"Overall", List(res.Overall)}});
  // One entry per plane, holding the keep flag and the weight and angle arrays of kWeightsPerPlane
  // (10) entries each.
  Json weights = Json::array();
  for (const auto& tw : r.TrialWeights)
    weights.push_back(Json{{"KeepTrialWeight", tw.KeepTrialWeight},
                           {"Weight", List(tw.Weight)},
                           {"Angle", List(tw.Angle)}});

  // out starts as JSON null, and the first keyed assignment turns it into an object.
  Json out;
  out["ProjectPath"] = m.ProjectPath;
  out["ProjectSetup"] = Json{{"VersionMajor", s.VersionMajor},
                             {"VersionMinor", s.VersionMinor},
                             {"VersionRevision", s.VersionRevision},
                             {"SavedAt", s.SavedAt},
                             {"Channels", Channels(s.Channels)},
                             {"Analyzer", Analyzer(s.Analyzer)},
                             {"Planes", Json{{"LocationMode", List(s.Planes.LocationMode)},
                                             {"LocationOffset", List(s.Planes.LocationOffset)},
                                             {"LocationCount", List(s.Planes.LocationCount)}}}};
  out["RunData"] = Json{{"VersionMajor", r.VersionMajor},
                        {"VersionMinor", r.VersionMinor},
                        {"VersionRevision", r.VersionRevision},
                        {"CurrentStep", r.CurrentStep},
                        {"ResponseChannels", r.ResponseChannels},
                        {"PlaneCount", r.PlaneCount},
                        {"Stamps", stamps},
                        {"Results", results},
                        {"TrialWeights", weights},
                        {"GoodmanOption", r.GoodmanOption}};
  // The two Reserved fields of the layout are skipped, and the toolkit inputs nest as their own
  // object under ToolkitState.
  out["WindowLayout"] =
      Json{{"VersionMajor", w.VersionMajor},       {"VersionMinor", w.VersionMinor},
           {"VersionRevision", w.VersionRevision}, {"SavedAt", w.SavedAt},
           {"PictureOpen", w.PictureOpen},         {"CommentsOpen", w.CommentsOpen},
           {"ProjectsOpen", w.ProjectsOpen},       {"SolutionOpen", w.SolutionOpen},
           {"PlotChannel", List(w.PlotChannel)},   {"WeightsLayoutFlag", w.WeightsLayoutFlag},
           {"CommentsRect", Rect(w.CommentsRect)}, {"PictureRect", Rect(w.PictureRect)},
           {"ProjectsRect", Rect(w.ProjectsRect)}, {"ChannelFlagA", List(w.ChannelFlagA)},
           {"ChannelFlagB", List(w.ChannelFlagB)}, {"WeightsOpen", w.WeightsOpen},
           {"WeightsRect", Rect(w.WeightsRect)},   {"SolutionRect", Rect(w.SolutionRect)},
           {"AnnotationMode", w.AnnotationMode},   {"ToolkitState", Toolkit(w.Toolkit)}};
  // Only BorderColor is converted to an unsigned 32-bit number, so a stored Long of -1 appears as
  // 4294967295. The other colours go out as their signed stored values.
  out["DisplayPrefs"] = Json{{"VersionMajor", d.VersionMajor},
                             {"VersionMinor", d.VersionMinor},
                             {"VersionRevision", d.VersionRevision},
                             {"FrequencyUnits", d.FrequencyUnits},
                             {"TraceColor", List(d.TraceColor)},
                             {"MachineName", d.MachineName.str()},
                             {"BorderColor", static_cast<std::uint32_t>(d.BorderColor)},
                             {"BackgroundColor", d.BackgroundColor},
                             {"GridColor", d.GridColor},
                             {"FrameColor", d.FrameColor},
                             {"ReportViewer", d.ReportViewer}};
  return out;
}

}  // namespace orvella

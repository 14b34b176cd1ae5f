// The fields of ToolkitState by name, with the range an entry accepts and the
// range a stored value must lie in when the window-layout file is read (a
// stored value outside it is replaced by the field's default). The two ranges
// differ: an entry may be 0 where a stored 0 is replaced at load.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Project.h"

namespace orvella {

struct ToolkitField {
  std::string name;  // "TrialSpeed", "ResolveWeights[3]" (arrays count from 0)
  // Exactly one of the two is set.
  std::function<Single*(ToolkitState&)> single;
  std::function<Integer*(ToolkitState&)> integer;
  double entryMin = 0, entryMax = 0;  // bounds inclusive
  double loadMin = 0, loadMax = 0;    // upper bound inclusive
  bool loadMinStrict = false;         // lower bound excluded at load
  double defaultValue = 0;

  bool AcceptedAtLoad(double value) const;
};

// Every field in the order of the stored block.
const std::vector<ToolkitField>& ToolkitFields();
const ToolkitField* FindToolkitField(std::string_view name);

// Sets every field to its default.
void SetToolkitDefaults(ToolkitState& state);

// Replaces every field outside its load range (NaN included) by its default,
// as the toolkit window does when it opens.
void CheckToolkitLoadRanges(ToolkitState& state);

}  // namespace orvella

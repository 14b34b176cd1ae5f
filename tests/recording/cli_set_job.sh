#!/usr/bin/env bash
# A one-plane job from the command line alone: a new project set up with
# `set` (tach trigger, two accelerometers, one plane, its trial weight),
# the initial, trial and trim runs from the simulated machine, the trial
# solution from `report`.
cli="$1"
source "$(dirname "$0")/../support/preamble.sh"

"$cli" new fan >/dev/null
# A tach pulse of 0.6 V, triggered halfway up its rising edge;
# accelerometers of 100 mV/g shown in g; a 10 g trial weight at 0 degrees
# taken off after its run.
"$cli" set fan TriggerVolts[1]=0.27 TriggerSlope[1]=1 \
  ChannelName[2]=Inboard EUPerVolt[2]=10 Integration[2]=0 \
  ChannelType[3]=0 ChannelName[3]=Outboard EUPerVolt[3]=10 Integration[3]=0 \
  AnalysisRate=1000 Averages=5 PlaneCount=1 \
  TrialWeight[1]=10@0 KeepTrialWeight[1]=0
"$cli" dump fan | python3 -c '
import json, sys
d = json.load(sys.stdin)
c, r = d["ProjectSetup"]["Channels"], d["RunData"]
assert c["ChannelType"][:3] == [5, 0, 0], c["ChannelType"]
assert [n.strip() for n in c["ChannelName"][1:3]] == ["Inboard", "Outboard"]
assert c["EUPerVolt"][1:3] == [10, 10] and c["Integration"][1:3] == [0, 0]
assert abs(c["TriggerVolts"][0] - 0.27) < 1e-9 and c["TriggerSlope"][0] == 1
assert r["PlaneCount"] == 1 and r["ResponseChannels"] == 2
w = r["TrialWeights"][0]
assert w["KeepTrialWeight"] == 0 and w["Weight"][:2] == [10, 0] and w["Angle"][0] == 0, w
'

# The fan's unbalance is 20.3 g at 131.4 degrees; each sensor answers
# influence x (unbalance + installed weights).
run() {  # STEP WEIGHTS
  cat >machine.json <<JSON
{"rpm": 1800, "tach": {"pulse_volts": 0.6},
 "sensors": [{"channel": 2, "initial": [0.406, 241.4], "influence": [[0.02, 110.0]]},
             {"channel": 3, "initial": [0.1624, 331.4], "influence": [[0.008, 200.0]]}],
 "weights": [$2]}
JSON
  "$cli" simulate machine.json --project fan --blocks 5 --out raw.bin >/dev/null
  "$cli" process fan --raw raw.bin --step "$1" --save | tail -n 1
}
run 0 "[]" >initial.json
run 2 "[[10.0, 0.0]]" >/dev/null
"$cli" report fan >report.txt
add="$(grep -a -m1 "ADD:" report.txt | tr -d '\r')"
mass="$(echo "$add" | sed 's/ADD:\t*\([0-9.]*\) @ \([0-9]*\).*/\1/')"
angle="$(echo "$add" | sed 's/ADD:\t*\([0-9.]*\) @ \([0-9]*\).*/\2/')"
python3 -c "assert abs($mass - 20.3) < 0.1 and abs($angle - 311) <= 1, '$add'"

run 4 "[[$mass, $angle]]" >trim.json
python3 - initial.json trim.json <<'PY'
import json, sys
initial, trim = (json.load(open(p)) for p in sys.argv[1:])
for before, after in zip(initial["channels"], trim["channels"]):
    # 0.406 g peak on channel 2, shown as RMS.
    assert after["amp1x"] < 0.02 * before["amp1x"], (before, after)
assert abs(initial["channels"][0]["amp1x"] - 0.406 / 2 ** 0.5) < 0.003, initial
PY
echo "cli set job: 1 passed, 0 failed"

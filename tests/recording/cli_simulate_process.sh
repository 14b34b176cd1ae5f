#!/usr/bin/env bash
# orvella-cli simulate and process on a fresh project.
cli="$1"
source "$(dirname "$0")/../support/preamble.sh"

"$cli" new rotor >/dev/null
cat >machine.json <<'JSON'
{"rpm": 1800, "sensors": [{"channel": 2, "initial": [0.5, 60.0]}]}
JSON
"$cli" simulate machine.json --project rotor --blocks 5 --out raw.bin >/dev/null
# Default project: 2048 samples x 8 channels x 4 bytes per block.
[ "$(stat -c %s raw.bin)" -eq $((5 * 2048 * 8 * 4)) ] || fail "raw file size"

"$cli" process rotor --raw raw.bin --step 2 --save >out.jsonl
[ "$(wc -l <out.jsonl)" -eq 5 ] || fail "one line per block"
python3 - out.jsonl <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
assert [l["block"] for l in lines] == [1, 2, 3, 4, 5], lines
last = lines[-1]
assert abs(last["rpm"] - 1800) < 0.5, last
(ch,) = last["channels"]
assert ch["channel"] == 2
# 0.5 g at 30 Hz doubly integrated: 10.87 mils peak to peak, 60 + 180 degrees.
assert abs(ch["amp1x"] - 10.87) < 0.1, ch
assert abs(ch["phase1x"] - 240) < 1, ch
assert ch["overall"] > 0
PY
"$cli" dump rotor | python3 -c '
import json, sys
r = json.load(sys.stdin)["RunData"]
assert r["CurrentStep"] == 2, r["CurrentStep"]
assert abs(r["Results"][1]["Amp1x"][1] - 10.87) < 0.1, r["Results"][1]
assert r["Stamps"][1]["BlockSize"] == 2048
'

# Errors: one line on stderr and a non-zero exit.
expect_error() {
  if "$@" 2>err.txt >/dev/null; then fail "accepted: $*"; fi
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line: $(cat err.txt)"
}
head -c 1000 raw.bin >short.bin
expect_error "$cli" process rotor --raw short.bin
expect_error "$cli" process rotor --raw raw.bin --step 6
expect_error "$cli" process rotor --raw missing.bin
head -c $((2048 * 8 * 4)) raw.bin >one.bin
expect_error "$cli" process rotor --raw one.bin --save  # 5 averages needed
echo '{"rpm": 0}' >bad.json
expect_error "$cli" simulate bad.json --project rotor --blocks 1 --out x.bin
expect_error "$cli" simulate machine.json --project nowhere --blocks 1 --out x.bin
echo "cli simulate/process: 1 passed, 0 failed"

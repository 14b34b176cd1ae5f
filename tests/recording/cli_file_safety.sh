#!/usr/bin/env bash
# The command-line companion's files under stress: two writers of one
# project at once, outputs that are links to other files, inputs that are
# devices or pipes, and a held lock.
cli="$1"
pairs="${2:-40}"
source "$(dirname "$0")/../support/preamble.sh"

"$cli" new base >/dev/null
cat >machine.json <<'JSON'
{"rpm": 1800, "sensors": [{"channel": 2, "initial": [0.5, 60.0]}]}
JSON
# Enough blocks that the two runs overlap.
"$cli" simulate machine.json --project base --blocks 20 --out raw.bin >/dev/null

# Two `process --save` at once, steps 0 and 2 (run slots 0 and 1): each
# either lands or fails with a message, none is lost while exiting 0.
stored() { # project: for run slots 0 and 1, whether the run's 1x is in the file
  "$cli" dump "$1" | python3 -c "
import json, sys
r = json.load(sys.stdin)['RunData']['Results']
print(*[int(r[slot]['Amp1x'][1] != 0) for slot in (0, 1)])"
}
lost=0
refused=0
for i in $(seq "$pairs"); do
  mkdir "pair$i"
  for ext in orv pset dpref; do cp "base.$ext" "pair$i/p.$ext"; done
  "$cli" process "pair$i/p" --raw raw.bin --step 0 --save >/dev/null 2>"pair$i/a.err" &
  a=$!
  "$cli" process "pair$i/p" --raw raw.bin --step 2 --save >/dev/null 2>"pair$i/b.err" &
  b=$!
  ra=0 rb=0
  wait $a || ra=$?
  wait $b || rb=$?
  read -r sa sb < <(stored "pair$i/p")
  for run in "$ra $sa" "$rb $sb"; do
    set -- $run
    if [ "$1" -ne 0 ]; then
      refused=$((refused + 1))
    elif [ "$2" -ne 1 ]; then
      lost=$((lost + 1))
    fi
  done
  [ ! -e "pair$i/p.lock" ] || fail "pair $i left its lock file"
done
echo "two writers: $pairs pairs, $lost runs lost, $refused refused"
[ "$lost" -eq 0 ] || fail "$lost runs lost in $pairs pairs"

# A writer waits for the holder of the lock, then refuses naming it.
cp base.orv held.orv
python3 - <<'PY' &
import fcntl, os, time
fd = os.open("held.lock", os.O_RDWR | os.O_CREAT, 0o644)
fcntl.flock(fd, fcntl.LOCK_EX)
os.write(fd, b"Orvella 4242\n")
open("held.ready", "w").close()
time.sleep(120)  # until killed
PY
holder=$!
while [ ! -e held.ready ]; do sleep 0.05; done
if "$cli" process held --raw raw.bin --step 0 --save >/dev/null 2>err.txt; then
  fail "saved while another program held the project"
fi
grep -qx "orvella-cli: the project $work/held.orv is open in Orvella (process 4242)" err.txt ||
  fail "refusal: $(cat err.txt)"
kill "$holder"
wait "$holder" 2>/dev/null || true

# Outputs that are links to another kind of file are not written through;
# a link to a file of the same kind is.
printf 'root:x:0:0:root:/root:/bin/bash\n' >passwd
ln -s passwd out.csv
ln -s passwd coefficients.json
if "$cli" export base --csv out.csv 2>err.txt; then fail "export wrote through a link"; fi
grep -q "a symbolic link to another kind of file" err.txt || fail "export: $(cat err.txt)"
if "$cli" coefficients base --out coefficients.json 2>/dev/null; then
  fail "coefficients wrote through a link"
fi
[ "$(cat passwd)" = "root:x:0:0:root:/root:/bin/bash" ] || fail "passwd overwritten"
ln -s real.csv good.csv
"$cli" export base --csv good.csv >/dev/null
[ -L good.csv ] && [ -s real.csv ] || fail "a link to a CSV file is written through"

# Devices and pipes as inputs fail at once with a clear message.
mkfifo pipe.orv pipe.json
expect_quick_error() { # expected-message command...
  local expected="$1"
  shift
  local rc=0
  timeout 10 "$@" >/dev/null 2>err.txt || rc=$?
  [ "$rc" -ne 124 ] || fail "blocked: $*"
  [ "$rc" -ne 0 ] || fail "accepted: $*"
  grep -qF "$expected" err.txt || fail "message of $*: $(cat err.txt)"
}
expect_quick_error "pipe.orv: it is a pipe, not a project file" "$cli" dump pipe
expect_quick_error "pipe.orv: it is a pipe, not a project file" "$cli" process pipe --raw raw.bin --save
expect_quick_error "/dev/zero: not a regular file" "$cli" report base --coefficients /dev/zero
expect_quick_error "pipe.json: not a regular file" "$cli" report base --coefficients pipe.json
ln -s /dev/zero zero.orv
expect_quick_error "zero.orv: it is a device, not a project file" "$cli" report zero
head -c 5000000 /dev/zero >huge.orv
expect_quick_error "huge.orv: it cannot be read (larger than any valid file of its kind)" "$cli" dump huge

echo "cli file safety: 1 passed, 0 failed"

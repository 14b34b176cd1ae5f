#!/usr/bin/env bash
# orvella-cli refuses to save over a read-only project and fails, with the
# cause, when a new project does not fit on the disk.
cli="$1"
source "$(dirname "$0")/../support/preamble.sh"
cleanup() {
  umountpoint="$work/small"
  mountpoint -q "$umountpoint" 2>/dev/null && umount -l "$umountpoint"
  rm -rf "$work"
}
trap cleanup EXIT

# A read-only project: process --save fails with the reason, the file stays.
"$cli" new rotor >/dev/null
cat >machine.json <<'JSON'
{"rpm": 1800, "sensors": [{"channel": 2, "initial": [0.5, 60.0]}]}
JSON
"$cli" simulate machine.json --project rotor --blocks 5 --out raw.bin >/dev/null
chmod 0444 rotor.orv
before="$(sha256sum <rotor.orv)"
if "$cli" process rotor --raw raw.bin --step 2 --save >/dev/null 2>err.txt; then
  fail "saved over a read-only project"
fi
grep -q "^orvella-cli: Unable to save the vibration data in .*rotor.orv: Permission denied.$" err.txt ||
  fail "message: $(cat err.txt)"
[ "$(sha256sum <rotor.orv)" = "$before" ] || fail "the read-only project changed"
[ "$(stat -c %a rotor.orv)" = 444 ] || fail "mode changed"
chmod 0640 rotor.orv
"$cli" process rotor --raw raw.bin --step 2 --save >/dev/null
[ "$(stat -c %a rotor.orv)" = 640 ] || fail "mode not kept"

# A disk too small for a new project (needs root to mount a tmpfs).
mkdir small
if mount -t tmpfs -o size=1m tmpfs small 2>/dev/null; then
  if "$cli" new small/job >/dev/null 2>err.txt; then fail "new on a full disk exited 0"; fi
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line: $(cat err.txt)"
  grep -q "job.orv: No space left on device.$" err.txt || fail "message: $(cat err.txt)"
  [ ! -e small/job.orv ] || fail "a part-written project was left"
  ls -a small | grep -q '\.~' && fail "a temporary file was left"
else
  echo "skipped the full-disk case: cannot mount a tmpfs"
fi
echo "cli save failures: 1 passed, 0 failed"

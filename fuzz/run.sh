#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each over its saved
# corpus and prints one line of figures per target: executions, coverage
# points (cov) and features (ft) at the end, and whether it crashed.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      default 60 s, every target
#
# Needs the fuzz preset built (cmake --preset fuzz && cmake --build --preset
# fuzz). New inputs collect in build/fuzz/corpus/<target>/ (copy the ones
# worth keeping into fuzz/corpus/<target>/, the project loader's into
# fuzz/corpus/project/); crashes are written to
# build/fuzz/artifacts/. Exits 1 when any target crashed.
set -u
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bin=build/fuzz/bin
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(project_loader window_layout display_prefs ini balx coefficients devices_xml rotorsim_machine
           raw_blocks kvrdsp_machine kvrdsp_script)
fi
declare -A max_len=([project_loader]=20000 [raw_blocks]=16384)

mkdir -p build/fuzz/artifacts build/fuzz/logs
failed=0
printf '%-18s %10s %8s %8s %7s %s\n' target executions exec/s cov ft result
for t in "${targets[@]}"; do
  exe=$bin/fuzz_$t
  if [ ! -x "$exe" ]; then
    printf '%-18s not built\n' "$t"
    failed=1
    continue
  fi
  work=build/fuzz/corpus/$t
  seeds=fuzz/corpus/$t
  [ "$t" = project_loader ] && seeds=fuzz/corpus/project
  mkdir -p "$work" "$seeds"
  log=build/fuzz/logs/$t.log
  "$exe" -max_total_time="$seconds" -print_final_stats=1 -timeout=20 -rss_limit_mb=2560 \
    -max_len="${max_len[$t]:-4096}" -artifact_prefix="build/fuzz/artifacts/$t-" \
    "$work" "$seeds" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=ok
  if [ $status -ne 0 ]; then
    result="CRASH (see $log)"
    failed=1
  fi
  printf '%-18s %10s %8s %8s %7s %s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $failed

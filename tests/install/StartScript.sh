#!/usr/bin/env bash
# Runs scripts/start.sh in a scratch copy of the tree with cmake, the package
# script and the program replaced by recorders, and checks that it builds
# only what the program needs (each a real target of this build) and then
# starts the program with the arguments it was given.
# Usage: StartScript.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tree/scripts" "$tmp/fakebin"
cp "$src/scripts/start.sh" "$tmp/tree/scripts/"
log=$tmp/log
echo 'echo deps >> "'"$log"'"' > "$tmp/tree/scripts/deps.sh"
cat > "$tmp/fakebin/cmake" <<FAKE
#!/usr/bin/env bash
echo "cmake \$*" >> "$log"
if [ "\$1" = --build ]; then
  mkdir -p build/release/bin
  printf '#!/usr/bin/env bash\necho "orvella \$*" >> "$log"\n' > build/release/bin/orvella
  chmod +x build/release/bin/orvella
fi
FAKE
chmod +x "$tmp/fakebin/cmake"
PATH="$tmp/fakebin:$PATH" bash "$tmp/tree/scripts/start.sh" --first-run

fail() { echo "FAIL: $*"; cat "$log"; exit 1; }
[ "$(head -n1 "$log")" = deps ] || fail "the packages are not installed first"
grep -qx 'cmake --preset release' "$log" || fail "not configured with the release preset"
buildline=$(grep '^cmake --build' "$log") || fail "nothing built"
case "$buildline" in
  *" --target "*) ;;
  *) fail "builds every target: $buildline" ;;
esac
read -r -a built <<< "${buildline#*--target }"
known=$(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_.-]*\): phony$/\1/p')
for t in "${built[@]}"; do
  grep -qx -- "$t" <<< "$known" || fail "no target $t in this build"
  case "$t" in
    *test* | *bench* | *screenshot* | *fuzz*) fail "builds $t, which the program does not need" ;;
  esac
done
for needed in orvella orvella-cli acqlink-config corv orvella_docs; do
  printf '%s\n' "${built[@]}" | grep -qx -- "$needed" || fail "does not build $needed"
done
[ "$(tail -n1 "$log")" = "orvella --first-run" ] || fail "the program was not started"
echo "start.sh builds: ${built[*]}"

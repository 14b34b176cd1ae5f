# Sourced by the shell tests: stops at the first error, works in a scratch
# folder removed on exit ($work, entered) with the per-user data folder
# inside it, and fail() ends the test with a message.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
cd "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

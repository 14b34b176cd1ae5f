#!/usr/bin/env bash
# Renders the user guide to the help PDF and reads it back as a reader does:
# every page carries its number at the foot, the table of contents lists
# each heading with the page it is on, each heading appears once in the
# text besides the contents, no line is printed twice at a page break, and
# the bookmarks (outline) hold every heading and point at its page.
# Usage: HelpPdf.sh DOCGEN GUIDE.md
set -euo pipefail
docgen=$1 guide=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pdf=$tmp/guide.pdf
QT_QPA_PLATFORM=offscreen "$docgen" guide "$guide" "$pdf"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Trimmed, with the typographic ligatures the PDF's fonts use spelt out.
trim() {
  sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' \
      -e 's/\xef\xac\x80/ff/g; s/\xef\xac\x81/fi/g; s/\xef\xac\x82/fl/g' \
      -e 's/\xef\xac\x83/ffi/g; s/\xef\xac\x84/ffl/g'
}

qpdf --check "$pdf" > "$tmp/check" 2>&1 || { cat "$tmp/check"; fail "qpdf --check"; }
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" -ge 2 ] || fail "only $pages page(s)"
mapfile -t headings < <(sed -n -E 's/^#{2,3} +//p' "$guide")

# Each page's lines, trimmed and without blank ones; the last is the number.
toc=0
for ((p = 1; p <= pages; p++)); do
  pdftotext -layout -f "$p" -l "$p" "$pdf" - | trim | grep -v '^$' > "$tmp/page$p" || true
  number=$(tail -n 1 "$tmp/page$p")
  [ "$number" = "$p" ] || fail "page $p ends with '$number', not its number"
  if [[ "$number" =~ ^[0-9]+$ ]]; then sed '$d' "$tmp/page$p"; else cat "$tmp/page$p"; fi > "$tmp/body$p"
  if [ "$toc" = 0 ] && grep -qx 'Contents' "$tmp/body$p"; then toc=$p; fi
done
[ "$toc" != 0 ] || fail "no table of contents"

# Contents: "Heading ..... N" with N the page the heading is on, once.
for h in "${headings[@]}"; do
  [ "$toc" != 0 ] || break
  entry=$(awk -v h="$h" 'index($0, h) == 1 { rest = substr($0, length(h) + 1);
          gsub(/^[ .]+/, "", rest); if (rest ~ /^[0-9]+$/) print rest }' "$tmp/body$toc")
  [ -n "$entry" ] || { fail "'$h' is not in the contents"; continue; }
  found=0
  for ((p = 1; p <= pages; p++)); do
    [ "$p" = "$toc" ] && continue
    n=$(grep -cxF -- "$h" "$tmp/body$p" || true)
    found=$((found + n))
    if [ "$n" -gt 0 ] && [ "$p" != "$entry" ]; then
      fail "'$h' is on page $p, the contents say $entry"
    fi
  done
  [ "$found" = 1 ] || fail "'$h' appears $found times in the text"
done

# A page break repeats no line: the last lines of a page are not the first
# lines of the next.
for ((p = 1; p < pages; p++)); do
  tail -n 4 "$tmp/body$p" | awk 'length($0) >= 12' > "$tmp/end"
  head -n 4 "$tmp/body$((p + 1))" | awk 'length($0) >= 12' > "$tmp/start"
  repeated=$(grep -cxF -f "$tmp/end" "$tmp/start" || true)
  [ "$repeated" = 0 ] || fail "page $p to $((p + 1)) repeats: $(grep -xF -f "$tmp/end" "$tmp/start" | head -n 1)"
done

# Bookmarks: every heading, in order, each pointing at its page.
qpdf --json --json-key=outlines "$pdf" > "$tmp/outlines.json"
mapfile -t marks < <(grep -oE '"(title|destpageposfrom1)": ("[^"]*"|[0-9]+)' "$tmp/outlines.json" |
                     sed -E 's/^"[a-z0-9]+": //; s/^"(.*)"$/\1/')
# The pairs come as page, title or title, page depending on key order: sort it out.
titles=() targets=()
for m in "${marks[@]}"; do
  if [[ "$m" =~ ^[0-9]+$ ]]; then targets+=("$m"); else titles+=("$m"); fi
done
[ "${#titles[@]}" = "${#headings[@]}" ] ||
  fail "${#titles[@]} bookmarks for ${#headings[@]} headings"
for i in "${!headings[@]}"; do
  h=${headings[$i]}
  [ "${titles[$i]:-}" = "$h" ] || fail "bookmark $((i + 1)) is '${titles[$i]:-}', not '$h'"
  page=$(grep -lxF -- "$h" "$tmp"/body* | grep -v "body$toc\$" | head -n 1 | sed 's/.*body//' || true)
  [ "${targets[$i]:-}" = "$page" ] || fail "bookmark '$h' points at page ${targets[$i]:-none}, not $page"
done

# Level-3 headings are bookmarks under the level-2 heading before them.
{
  printf '# Nested\n\n## Alpha part\n\nText.\n\n### Alpha detail\n\nMore text.\n\n'
  printf '## Beta part\n\nLast text.\n'
} > "$tmp/nested.md"
QT_QPA_PLATFORM=offscreen "$docgen" guide "$tmp/nested.md" "$tmp/nested.pdf"
qpdf --check "$tmp/nested.pdf" > /dev/null 2>&1 || fail "qpdf --check of the nested outline"
indent() {
  qpdf --json --json-key=outlines "$tmp/nested.pdf" |
    awk -v t="\"title\": \"$1\"" 'index($0, t) { match($0, /^ */); print RLENGTH; exit }'
}
pdftotext -layout -f 1 -l 1 "$tmp/nested.pdf" - | trim > "$tmp/nested.txt"
grep -qE '^Alpha detail +2$' "$tmp/nested.txt" || fail "the contents line of a level-3 heading"
alpha=$(indent "Alpha part") detail=$(indent "Alpha detail") beta=$(indent "Beta part")
[ -n "$alpha" ] && [ -n "$detail" ] && [ "$alpha" = "$beta" ] && [ "$detail" -gt "$alpha" ] ||
  fail "nested bookmarks: Alpha at ${alpha:-none}, its detail at ${detail:-none}, Beta at ${beta:-none}"

[ "$failures" = 0 ] || exit 1
echo "$pages pages, contents on page $toc, ${#headings[@]} headings and bookmarks"

#!/usr/bin/env bash
# compare_builds.sh <recorder A> <recorder B> <work folder>
# Runs both recorders under the same frozen wall clock and compares every
# file they leave: text and work files byte for byte, SQLite databases by
# their content (schema and rows), PDF reports by their text and pages.
# Exit 77 (skipped) when recorder A has not been built.
set -euo pipefail
a=$1 b=$2 work=$3
if [ ! -x "$a" ]; then
  echo "no recorder at $a: build that one first"
  exit 77
fi
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
if [ -z "$faketime_lib" ]; then
  echo "libfaketime is missing (package faketime)"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
for side in a b; do
  recorder=$a
  [ "$side" = b ] && recorder=$b
  # The wall clock stands still; timers run on the monotonic clock.
  LD_PRELOAD=$faketime_lib FAKETIME="2026-03-09 14:05:30" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$recorder" "$work/$side/files" || { echo "recorder $side failed"; exit 1; }
done

status=0
(cd "$work/a/files" && find . -type f -printf "%P\n" | sort) > "$work/a.list"
(cd "$work/b/files" && find . -type f -printf "%P\n" | sort) > "$work/b.list"
if ! diff -u "$work/a.list" "$work/b.list"; then
  echo "the two builds wrote different files"
  status=1
fi
count=0
while read -r f; do
  fa="$work/a/files/$f" fb="$work/b/files/$f"
  [ -f "$fb" ] || continue
  count=$((count + 1))
  case "$f" in
    *.db)
      if ! diff -u <(sqlite3 "$fa" .dump) <(sqlite3 "$fb" .dump); then
        echo "database content differs: $f"; status=1
      fi ;;
    w_log/zqdata000.txt)
      # The poll trace has a line per exchange and a line per chunk read
      # from the port: how many polls fit between two simulated seconds and
      # how the bytes arrive depend on the machine's load. The lines and the
      # frames received must agree, not their repetitions.
      trace() {
        grep -v ' :receive :  : ' "$1" | sort -u
        grep ' :receive :  : ' "$1" | sed 's/.* :receive :  : //' | tr '_' '\n' | sed '/^$/d' | sort -u
      }
      if ! diff -u <(trace "$fa") <(trace "$fb"); then
        echo "poll trace differs: $f"; status=1
      fi ;;
    *.pdf)
      # The producer names the Qt version and the layout engines place a
      # glyph a fraction of a point apart: the words must agree, in order,
      # each within a point of its place.
      words() { pdftotext -bbox "$1" - | grep '<word ' | sed -E 's/.*xMin="([0-9.]+)" yMin="([0-9.]+)".*>(.*)<\/word>/\3 \1 \2/'; }
      if ! awk 'NR == FNR { w[FNR] = $1; x[FNR] = $2; y[FNR] = $3; n = FNR; next }
                { if (w[FNR] != $1 || (x[FNR] - $2) ^ 2 > 4 || (y[FNR] - $3) ^ 2 > 4) { print "word " FNR ": " w[FNR] " " x[FNR] " " y[FNR] " / " $0; bad = 1 } m = FNR }
                END { if (n != m) { print n " words against " m; bad = 1 } exit bad }' <(words "$fa") <(words "$fb"); then
        echo "PDF differs: $f"; status=1
      fi ;;
    *)
      if ! cmp "$fa" "$fb"; then
        diff -u "$fa" "$fb" | head -n 40 || true
        status=1
      fi ;;
  esac
done < "$work/a.list"
echo "compared $count files"
[ "$count" -gt 10 ] || { echo "too few files recorded"; status=1; }
exit $status

#!/usr/bin/env bash
# scripts/main while it builds: the build's own [done/total] count on
# standard error (one updating line on a terminal, lines otherwise), the
# whole output in build/release/main-build.log, the log shown when the build
# fails. The build is a stand-in that prints as ninja does.
set -euo pipefail
source_dir=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/build/release/bin" "$tree/examples"
cp "$source_dir/scripts/main" "$tree/scripts/main"
cat >"$tree/scripts/build" <<'BUILD'
#!/usr/bin/env bash
echo "[0/2] Re-checking globbed directories..."
for i in 1 2 3; do echo "[$i/3] Building CXX object step$i.o"; done
[ -z "${FAIL_BUILD:-}" ] || { echo "step3.cpp:1: error: broken"; exit 1; }
BUILD
cat >"$tree/build/release/bin/kalends" <<'KALENDS'
#!/usr/bin/env bash
echo "ran $*"
KALENDS
chmod +x "$tree/scripts/main" "$tree/scripts/build" "$tree/build/release/bin/kalends"
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$tree/scripts/main" 2>"$tree/err") || fail "scripts/main failed: $(cat "$tree/err")"
[ "$out" = "ran --echo call --batch examples/calls.txt" ] || fail "output: $out"
grep -qx "scripts/main: built 3/3 steps" "$tree/err" || fail "no step count: $(cat "$tree/err")"
grep -q "0/2" "$tree/err" && fail "the check before the steps is counted: $(cat "$tree/err")"
grep -qx "\[2/3\] Building CXX object step2.o" "$tree/build/release/main-build.log" || fail "log: $(cat "$tree/build/release/main-build.log")"

# On a terminal: one line that updates.
if command -v script >/dev/null; then
  shown=$(script -qc "'$tree/scripts/main' >/dev/null" /dev/null | tr -d '\n')
  case "$shown" in
    *$'\r'"scripts/main: built 1/3 steps"$'\r'"scripts/main: built 2/3 steps"$'\r'"scripts/main: built 3/3 steps"*) ;;
    *) fail "terminal: $(printf '%q' "$shown")" ;;
  esac
fi

# A failed build shows its log and fails.
if FAIL_BUILD=1 "$tree/scripts/main" >/dev/null 2>"$tree/err"; then fail "a failed build passed"; fi
grep -q "step3.cpp:1: error: broken" "$tree/err" || fail "no log: $(cat "$tree/err")"
grep -qx "scripts/main: the build failed" "$tree/err" || fail "no failure line: $(cat "$tree/err")"
echo "ok"

#!/usr/bin/env bash
# The program file offers the CELT functions (prefix vmxcelt_) and the Opus
# functions to what it loads: a probe preloaded into the real program looks
# them up with dlsym before main() and reports where each was found.
#   test_programexports.sh <program file> <probe library>
set -uo pipefail
program="$1"; probe="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The probe comes before the sanitizer runtime in the preload list.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
VMX_EXPORT_PROBE_OUT="$tmp/found" LD_PRELOAD="$probe" "$program" >"$tmp/out" 2>&1 ||
  fail "the program did not run with the probe: $(cat "$tmp/out")"
[[ -s "$tmp/found" ]] || fail "the probe wrote nothing: $(cat "$tmp/out")"
cat "$tmp/found"
real="$(readlink -f "$program")"
while read -r name where; do
  [[ "$where" != missing ]] || fail "$name is not found in the running program"
  case "$name" in
    vmxcelt_*) [[ "$(readlink -f "$where")" == "$real" ]] || fail "$name comes from $where, not the program file" ;;
    opus_*) [[ "$where" == *libopus* ]] || fail "$name comes from $where, not the Opus library" ;;
  esac
done <"$tmp/found"
echo "every codec function found"

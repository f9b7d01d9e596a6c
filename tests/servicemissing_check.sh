#!/usr/bin/env bash
# A test whose PulseAudio server cannot start: with a stand-in pulseaudio
# that starts none first on PATH, the test skips (and passes) where CI is
# not set, and fails naming the missing server where CI=true.
#   servicemissing_check.sh <folder of the stand-in> <test command...>
set -uo pipefail
stand_in="$1"; shift
fail() { echo "FAIL: $*" >&2; exit 1; }
out="$(env -u CI PATH="$stand_in:$PATH" "$@" 2>&1)"
code=$?
echo "--- without CI (exit $code):"; tail -5 <<<"$out"
((code == 0)) || fail "outside CI the test should skip, not fail"
grep -q "pulseaudio did not start" <<<"$out" || fail "the skip does not say why"
out="$(env CI=true PATH="$stand_in:$PATH" "$@" 2>&1)"
code=$?
echo "--- CI=true (exit $code):"; tail -5 <<<"$out"
((code != 0)) || fail "in CI the test passed without its PulseAudio server"
grep -q "CI=true, where this must start: .*pulseaudio did not start" <<<"$out" || fail "the failure does not say why"
echo ok

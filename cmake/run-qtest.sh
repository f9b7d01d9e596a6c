#!/usr/bin/env bash
# Runs one Qt Test executable with a fresh HOME and XDG folders of its own.
#   run-qtest.sh offscreen <test> [args...]   widgets on the offscreen platform
#   run-qtest.sh xvfb <test> [args...]        under a private Xvfb (-displayfd)
set -uo pipefail
mode="$1"; shift
home="$(mktemp -d "${TMPDIR:-/tmp}/vmx-qtest.XXXXXX")"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
chmod 0700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" VMX_TEST_HOME="$home"
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-qt.qpa.*=false}"
unset SESSION_MANAGER
if [[ "$mode" == "xvfb" ]]; then
  if ! command -v Xvfb >/dev/null; then
    echo "run-qtest: Xvfb is not installed (scripts/install-deps installs it)" >&2
    exit 1
  fi
  fifo="$home/display"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>"$home/xvfb.log" &
  xvfb_pid=$!
  # Ends on the display number, or at once when Xvfb exits without one (its
  # end closes the pipe); a busy machine may take any time to start it, and
  # the test's own time-out bounds the wait.
  read -r display <"$fifo" || { echo "run-qtest: Xvfb did not start" >&2; cat "$home/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  # libxkbcommon-x11 hands strndup a buffer without a terminating zero, which
  # is allowed (strndup stops at n) but trips AddressSanitizer's strict string
  # checks; the later flag wins.
  if [[ -n "${ASAN_OPTIONS:-}" ]]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
  fi
else
  export QT_QPA_PLATFORM=offscreen
  unset DISPLAY
fi
# Each function's time goes to a JUnit file in the build tree as well (this
# script's home is removed at exit), for scripts/slowest-tests; the usual
# text still goes to the output. VMX_TEST_NAME is the ctest name, where one
# program runs as several tests.
if [[ -n "${VMX_BINARY_DIR:-}" ]]; then
  results="$VMX_BINARY_DIR/qtest-results"
  mkdir -p "$results"
  test_program="$1"; shift
  "$test_program" -o "$results/${VMX_TEST_NAME:-$(basename "$test_program")}.xml,junitxml" -o -,txt "$@"
else
  "$@"
fi

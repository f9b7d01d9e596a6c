#!/usr/bin/env bash
# A real installation: a fresh Debian 12 system made by mmdebstrap, where
# apt installs the package made by package_deb_test with what its Depends
# pull from the archive (Qt among them: this downloads). The installed
# program then starts from /usr/bin under an Xvfb of its own (installed in
# the fresh system) with a vmxserver:// link to a loopback server that runs
# here on 127.0.0.1 (the chroot shares this machine's network). It must
# name the installed folders, log in, show its main window, write no ERROR
# line but those of the missing sound server (the fresh system runs none),
# and end with code 0 on SIGTERM.
# Runs only with VMX_PACKAGE_CHROOT=1 (else exit 77: skipped, saying why);
# CI runs it on the package the README's command builds (scripts/test-package).
#   test_chroot.sh <work folder> <loopback server>
set -uo pipefail
work="$1"; server="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
if [[ "${VMX_PACKAGE_CHROOT:-}" != 1 ]]; then
  echo "skipped by design: installing into a fresh Debian 12 downloads the package's dependencies from the" \
       "package archive, which need not be reachable here; set VMX_PACKAGE_CHROOT=1 to run it (CI runs it" \
       "on the README's package in scripts/test-package)"
  exit 77
fi
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (scripts/install-deps installs it)"
[[ -x "$server" ]] || fail "no loopback server at $server"
shopt -s nullglob
debs=("$work"/deb/vmxclient_*.deb)
((${#debs[@]} == 1)) || fail "no package from package_deb_test in $work/deb"
deb="${debs[0]}"
chroot_dir="$work/chroot"
# Never into a mount a failed run may have left inside (its /dev, /proc).
remove_chroot() { rm -rf --one-file-system "$chroot_dir"; }
remove_chroot

# The loopback server, outside the chroot.
server_out="$work/loopbackserver.out"
"$server" --seconds 1800 >"$server_out" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; remove_chroot' EXIT
port=""
for _ in $(seq 1 300); do
  port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$server_out" | head -1)"
  [[ -n "$port" ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n "$port" ]] || { cat "$server_out" >&2; fail "the loopback server did not start"; }

# The program's first start inside, as a user would start it from a
# terminal of the desktop: a plain secrets file so nothing asks, an X
# server, the link. It waits (bounded) for the log lines of the login and
# of the screenshot taken once the main window is up, then ends the
# program with SIGTERM. Everything it saw lands in /root/result, which
# mmdebstrap's clean-up leaves alone; this script judges it afterwards.
cat >"$work/firststart.sh" <<SCRIPT
port=$port
SCRIPT
cat >>"$work/firststart.sh" <<'SCRIPT'
out=/root/result
mkdir -p "$out" /root/.config/VMXClient
: > /root/.config/VMXClient/vmxclientui_qt.secrets.conf
export HOME=/root XDG_RUNTIME_DIR=/tmp/run DBUS_SESSION_BUS_ADDRESS=disabled:
# A sanitizer build's package (the ctest form of this test) runs too; the
# release build ignores these.
export ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0
mkdir -m 0700 -p /tmp/run
mkfifo /tmp/xvfb.fifo
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>/tmp/xvfb.fifo >/dev/null 2>"$out/xvfb.log" &
xvfb=$!
if ! read -r display </tmp/xvfb.fifo; then
  echo "Xvfb did not start" >"$out/code"
  exit 0
fi
said() { cat "$out/vmxclient.out" /root/.config/VMXClient/logs/*.log 2>/dev/null; }
DISPLAY=":$display" QT_QPA_PLATFORM=xcb VMX_SCREENSHOT="$out/window.png" \
  vmxclient "vmxserver://127.0.0.1:$port?nickname=Installed" >"$out/vmxclient.out" 2>&1 &
pid=$!
# Two minutes at most; a healthy start takes seconds.
for i in $(seq 1 1200); do
  said | grep -q "Connect status: Connection established" && said | grep -q "^Screenshot: " && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -TERM $pid 2>/dev/null
# The orderly end is bounded too: a hung quit is killed and shows as 137.
for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -KILL $pid 2>/dev/null
wait $pid
echo $? >"$out/code"
kill $xvfb 2>/dev/null
wait $xvfb
cp /root/.config/VMXClient/logs/*.log "$out/" 2>/dev/null
exit 0
SCRIPT
log="$work/chroot.log"
# xvfb is what a desktop would give the program; the package brings the rest.
mmdebstrap --variant=apt --include=ca-certificates,xvfb \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="chroot \"\$1\" apt-get install -y --no-install-recommends /tmp/$(basename "$deb")" \
  --customize-hook="copy-in $work/firststart.sh /tmp" \
  --customize-hook="chroot \"\$1\" sh /tmp/firststart.sh" \
  bookworm "$chroot_dir" >"$log" 2>&1
code=$?
if ((code != 0)); then
  tail -40 "$log"
  fail "mmdebstrap or the installation in the fresh system failed (log: $log)"
fi
result="$work/result"
rm -rf "$result"
cp -r "$chroot_dir/root/result" "$result" || fail "the first start left no result in the fresh system"
said="$(cat "$result/vmxclient.out" "$result"/*.log 2>/dev/null)"
echo "-- what the installed program wrote (its output and log):"
echo "$said"
grep -q "^Setting up vmxclient " "$log" || fail "apt did not set up vmxclient (log: $log)"
echo "-- apt installed: $(grep '^Setting up vmxclient ' "$log")"
[[ -f "$result/code" && "$(cat "$result/code")" =~ ^[0-9]+$ ]] || fail "the program did not run: $(cat "$result/code" 2>/dev/null)"
grep -q "Using program files: /usr/share/vmxclient/ and /usr/lib/vmxclient/" <<<"$said" ||
  fail "the program did not name the installed folders"
grep -q "Sound backends from /usr/lib/vmxclient/soundbackends: file" <<<"$said" ||
  fail "the program did not find its sound backends"
grep -q "Connect status: Connection established" <<<"$said" || fail "the program did not log in to the loopback server"
grep -q "^Screenshot: " <<<"$said" && [[ -s "$result/window.png" ]] || fail "the program did not show its main window"
# A fresh system runs no sound server: the PulseAudio backend's word on
# that is expected, any other error is not.
errors="$(grep -E '\|ERROR *\||^ERROR' <<<"$said" |
  grep -vE '\| /usr/lib/vmxclient/soundbackends/pulse_[a-z0-9_]*\.so error: no PulseAudio server$' || true)"
[[ -z "$errors" ]] || fail "the program wrote ERROR lines: $errors"
[[ "$(cat "$result/code")" == 0 ]] || fail "the program ended with code $(cat "$result/code") on SIGTERM"
echo "-- logged in to 127.0.0.1:$port, showed its window ($result/window.png), no ERROR line, ended with code 0"
echo "ok"

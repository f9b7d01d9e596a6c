#!/usr/bin/env bash
# A real installation: a fresh Debian 12 system made by mmdebstrap, where
# apt installs the package made by package_deb_test with what its Depends
# pull from the archive (Qt among them: this downloads), and the program
# then starts on the offscreen platform from /usr/bin and names the
# installed folders. Runs only with VMX_PACKAGE_CHROOT=1 (exit 77: skipped).
#   test_chroot.sh <work folder>
set -uo pipefail
work="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
if [[ "${VMX_PACKAGE_CHROOT:-}" != 1 ]]; then
  echo "skipped: set VMX_PACKAGE_CHROOT=1 to install the package into a fresh bookworm system"
  exit 77
fi
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (scripts/install-deps installs it)"
shopt -s nullglob
debs=("$work"/deb/vmxclient_*.deb)
((${#debs[@]} == 1)) || fail "no package from package_deb_test in $work/deb"
deb="${debs[0]}"
chroot_dir="$work/chroot"
rm -rf "$chroot_dir"
# The program's first start inside: a plain secrets file so nothing asks,
# then the start-up log lines that name the folders and the backends, then
# SIGTERM.
cat >"$work/firststart.sh" <<'SCRIPT'
set -e
mkdir -p /root/.config/VMXClient
: > /root/.config/VMXClient/vmxclientui_qt.secrets.conf
export QT_QPA_PLATFORM=offscreen HOME=/root XDG_RUNTIME_DIR=/tmp/run DBUS_SESSION_BUS_ADDRESS=disabled:
export ASAN_OPTIONS=detect_leaks=0
mkdir -m 0700 -p /tmp/run
# Standard output and the log files of the configuration folder.
said() { cat /tmp/vmxclient.out /root/.config/VMXClient/logs/*.log 2>/dev/null; }
folders="Using program files: /usr/share/vmxclient/ and /usr/lib/vmxclient/"
backends="Sound backends from /usr/lib/vmxclient/soundbackends: file"
vmxclient > /tmp/vmxclient.out 2>&1 &
pid=$!
for i in $(seq 1 600); do
  said | grep -q "$folders" && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -TERM $pid 2>/dev/null || true
wait $pid || true
said
said | grep -q "$folders"
said | grep -q "$backends"
SCRIPT
log="$work/chroot.log"
mmdebstrap --variant=apt --include=ca-certificates \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="chroot \"\$1\" apt-get install -y --no-install-recommends /tmp/$(basename "$deb")" \
  --customize-hook="copy-in $work/firststart.sh /tmp" \
  --customize-hook="chroot \"\$1\" sh /tmp/firststart.sh" \
  bookworm "$chroot_dir" >"$log" 2>&1
code=$?
tail -40 "$log"
rm -rf "$chroot_dir"
((code == 0)) || fail "the installation or the first start in the fresh system failed (log: $log)"
echo "ok"

#!/usr/bin/env bash
# scripts/install-deps waits while another package manager holds the
# package lists' lock, instead of failing at once. A holder takes the lock
# as apt does (a POSIX record lock on /var/lib/apt/lists/lock) and lets go
# after a few seconds; install-deps, started meanwhile with one package
# reported missing, must complete after the release.
# Needs root and Debian's package archive; skips (77) without them.
set -uo pipefail
ROOT="$1"
WORK="$(mktemp -d)"
trap 'kill "$HOLDER" 2>/dev/null; rm -rf "$WORK"' EXIT
LOCK=/var/lib/apt/lists/lock

if [[ $(id -u) -ne 0 ]]; then echo "SKIP: needs root to take the package lists' lock"; exit 77; fi
if ! command -v apt-get >/dev/null || [[ ! -e $LOCK ]]; then echo "SKIP: no apt here"; exit 77; fi

# One package of the list is reported missing, so install-deps goes on to
# update the lists and install it (it is present, so the install is quick).
mkdir -p "$WORK/bin"
cat >"$WORK/bin/dpkg-query" <<'STUB'
#!/bin/sh
for a in "$@"; do last="$a"; done
if [ "$last" = xauth ]; then echo "unknown ok not-installed"; exit 0; fi
exec /usr/bin/dpkg-query "$@"
STUB
chmod +x "$WORK/bin/dpkg-query"

python3 - "$LOCK" "$WORK" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX)
open(os.path.join(sys.argv[2], "held"), "w").close()
time.sleep(6)
open(os.path.join(sys.argv[2], "released"), "w").close()
fcntl.lockf(fd, fcntl.LOCK_UN)
PY
HOLDER=$!
for _ in $(seq 1 200); do [[ -e "$WORK/held" ]] && break; sleep 0.1; done
[[ -e "$WORK/held" ]] || { echo "FAIL: the lock holder did not start"; exit 1; }

# Without the wait apt-get gives up at once with "Could not get lock".
PATH="$WORK/bin:$PATH" bash "$ROOT/scripts/install-deps" >"$WORK/out" 2>&1
rc=$?
cat "$WORK/out"
if [[ $rc -ne 0 ]]; then
  if grep -q "Could not get lock" "$WORK/out"; then echo "FAIL: install-deps gave up on the held lock"; exit 1; fi
  if grep -qi "Temporary failure\|Could not resolve\|Failed to fetch" "$WORK/out"; then
    echo "SKIP: the package archive cannot be reached"; exit 77
  fi
  echo "FAIL: install-deps ended with $rc"; exit 1
fi
[[ -e "$WORK/released" ]] || { echo "FAIL: install-deps ended while the lock was still held"; exit 1; }
echo "PASS: install-deps waited for the package lists' lock and completed"

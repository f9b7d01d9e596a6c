#!/usr/bin/env bash
# The program's build makes every configured sound backend, and the run
# command's check finds them or names the missing ones.
#   test_programsoundbackends.sh <source folder> <build folder> <generator>
set -uo pipefail
src="$1"; build="$2"; generator="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }

list="$build/soundbackends.list"
[[ -f "$list" ]] || fail "$list was not written"
mapfile -t names < <(grep -v '^$' "$list")
((${#names[@]} > 0)) || fail "no backend listed"
printf '%s\n' "${names[@]}" | grep -qx 'file_linux_amd64.so' || fail "the file backend is not listed"

# Building the program builds each listed backend first.
if [[ "$generator" == "Ninja" ]]; then
  inputs="$(ninja -C "$build" -t inputs vmxclient_program)" || fail "ninja -t inputs failed"
  for name in "${names[@]}"; do
    grep -qx "bin/soundbackends/$name" <<<"$inputs" || fail "vmxclient_program does not depend on $name"
  done
fi

# The check: a folder without them fails and names each; with them it passes.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp "$list" "$tmp/soundbackends.list"
mkdir -p "$tmp/bin/soundbackends"
if out="$(bash "$src/scripts/check-soundbackends" "$tmp" 2>&1)"; then fail "an empty folder passed: $out"; fi
for name in "${names[@]}"; do
  grep -q "$name" <<<"$out" || fail "the message does not name $name: $out"
done
touch "$tmp/bin/soundbackends/${names[0]}"
if ((${#names[@]} > 1)); then
  if out="$(bash "$src/scripts/check-soundbackends" "$tmp" 2>&1)"; then fail "one of ${#names[@]} passed: $out"; fi
fi
for name in "${names[@]}"; do touch "$tmp/bin/soundbackends/$name"; done
out="$(bash "$src/scripts/check-soundbackends" "$tmp" 2>&1)" || fail "all present failed: $out"
grep -q "file_linux_amd64.so" <<<"$out" || fail "the backends found are not named: $out"
rm "$tmp/soundbackends.list"
if bash "$src/scripts/check-soundbackends" "$tmp" >/dev/null 2>&1; then fail "a build without a list passed"; fi
echo "ok: ${names[*]}"

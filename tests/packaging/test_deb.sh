#!/usr/bin/env bash
# The Debian package made by CPack from this build tree: it holds exactly
# the files the install rules install, its Depends come from dpkg-shlibdeps
# and resolve in the archive (apt-get install --simulate, as root), lintian
# finds no error (its warnings are listed), the binaries are stripped and
# keep their RUNPATH.
#   test_deb.sh <build folder> <work folder> [package]
# With a package (made by `cpack -G DEB` in the build folder, as the
# README's package command does) that one is checked; without, CPack makes
# one from the build folder.
set -uo pipefail
build="$1"; work="$2"; given="${3:-}"
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -f "$work/install_manifest.txt" ]] || fail "the installing fixture (package_install) did not run"
out="$work/deb"
rm -rf "$out"
mkdir -p "$out"
if [[ -n "$given" ]]; then
  cp "$given" "$out/" || fail "no package $given"
else
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; fail "cpack failed"; }
fi
# CPack's staging copy of the install is not needed any more.
rm -rf "$out/_CPack_Packages"
shopt -s nullglob
debs=("$out"/vmxclient_*.deb)
((${#debs[@]} == 1)) || fail "expected one vmxclient_*.deb, found: ${debs[*]}"
deb="${debs[0]}"
echo "package: $deb"

# Contents: the installed files, each once, nothing else.
dpkg-deb --contents "$deb" >"$out/listing.txt" || fail "dpkg-deb --contents failed"
awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' "$out/listing.txt" | sort >"$out/contents.txt"
sed "s|^$work/root||" "$work/install_manifest.txt" | sort -u >"$out/manifest.txt"
diff "$out/manifest.txt" "$out/contents.txt" >"$out/contents.diff" ||
  { cat "$out/contents.diff" >&2; fail "the package's files differ from install_manifest.txt"; }
grep -q ' \./usr/lib/vmxclient/plugins/$' "$out/listing.txt" || fail "no plug-in folder"

# Control fields.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# The SQLite driver and the SVG image reader are Qt plug-ins, and the speech
# engine's library is opened on first use: no ELF file names them.
for lib in libqt6widgets6 libqt6core6 libc6 libqt6sql6-sqlite libqt6svg6 libespeak-ng1; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
grep -q vmxclient <<<"$depends" && fail "Depends names the package's own private library"
[[ "$(dpkg-deb -f "$deb" Version)" == *-* ]] || fail "the version has no package revision"
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$out/control.txt" || fail "dpkg-deb --ctrl-tarfile failed"
grep -Eq '(pre|post)(inst|rm)$' "$out/control.txt" && fail "the package has maintainer scripts: $(tr '\n' ' ' <"$out/control.txt")"

# Stripped, and the RUNPATH survived.
mkdir -p "$out/x"
dpkg-deb -x "$deb" "$out/x"
elves=("$out/x/usr/bin/vmxclient" "$out/x/usr/lib/vmxclient/libvmxclient.so" "$out"/x/usr/lib/vmxclient/soundbackends/*.so)
((${#elves[@]} >= 3)) || fail "no sound backend in the package"
for elf in "${elves[@]}"; do
  readelf -S "$elf" | grep -Eq '\.(symtab|debug_info)' && fail "${elf#"$out/x/"} is not stripped"
done
readelf -d "$out/x/usr/bin/vmxclient" | grep -q 'RUNPATH.*\[\$ORIGIN/\.\./lib/vmxclient\]' ||
  fail "bin/vmxclient lost its RUNPATH"
rm -rf "$out/x"

# lintian: no error; the rest is listed for the reader.
lintian --fail-on error --display-level '>=info' --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1
code=$?
echo "lintian (exit $code):"
cat "$out/lintian.txt"
((code == 0)) || fail "lintian found errors"

# Depends resolve against the archive's package lists.
if [[ $(id -u) -eq 0 ]]; then
  apt-get install --simulate --no-install-recommends "$deb" >"$out/apt.txt" 2>&1 ||
    { cat "$out/apt.txt" >&2; fail "apt-get install --simulate could not resolve the package"; }
  grep -q '^Inst vmxclient ' "$out/apt.txt" || { cat "$out/apt.txt" >&2; fail "apt would not install vmxclient"; }
else
  echo "not root: apt-get install --simulate skipped"
fi
echo "ok"

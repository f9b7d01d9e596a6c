#!/usr/bin/env bash
# The installed desktop files: both entries and the metainfo pass their
# validators; with only the prefix's data folders, the desktop's default
# for vmxserver:// links is the program's entry and for plug-in packages
# the add-on installer's; typebinder, which registers the same file type for
# one user of a copy run from elsewhere, writes what the package installs.
#   test_desktop.sh <installed root>
set -uo pipefail
root="$1"
prefix="$root/usr"
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -d "$prefix/share/applications" ]] || fail "the installing fixture (package_install) did not run"

for entry in vmxclient.desktop vmxclient-addoninstaller.desktop; do
  out="$(desktop-file-validate "$prefix/share/applications/$entry" 2>&1)" || fail "$entry: $out"
  [[ -z "$out" ]] || fail "$entry: $out"
done
out="$(appstreamcli validate --no-net "$prefix/share/metainfo/com.vocamesh.vmxclient.metainfo.xml" 2>&1)" ||
  fail "metainfo: $out"
echo "$out"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home"
query() {
  env -i PATH="$PATH" HOME="$tmp/home" XDG_DATA_DIRS="$prefix/share" \
    xdg-mime query default "$1"
}
got="$(query x-scheme-handler/vmxserver)"
[[ "$got" == "vmxclient.desktop" ]] || fail "default for vmxserver:// links: '$got'"
got="$(query application/x-vmx-plugin)"
[[ "$got" == "vmxclient-addoninstaller.desktop" ]] || fail "default for plug-in packages: '$got'"
# The fresh home stays as it was: nothing was chosen as a default there.
[[ -z "$(find "$tmp/home" -mindepth 1 -print -quit)" ]] || fail "the query wrote into the home folder"

# typebinder's files for one user match the installed ones (its entry
# starts the program by its full path).
# Only the tools it needs to write its files: no desktop database tool and no
# xdg-mime, so it changes nothing outside its own folder.
mkdir -p "$tmp/tools" "$tmp/user"
for tool in mkdir cat dirname; do ln -s "$(command -v "$tool")" "$tmp/tools/$tool"; done
env -i PATH="$tmp/tools" HOME="$tmp/user" XDG_DATA_HOME="$tmp/data" /bin/sh "$prefix/bin/typebinder" ||
  fail "typebinder failed"
cmp "$tmp/data/mime/packages/vmxclient-plugin.xml" "$prefix/share/mime/packages/vmxclient-plugin.xml" ||
  fail "typebinder's file type differs from the installed one"
diff <(grep -v '^Exec=' "$tmp/data/applications/vmxclient-addoninstaller.desktop") \
     <(grep -v '^Exec=' "$prefix/share/applications/vmxclient-addoninstaller.desktop") ||
  fail "typebinder's add-on installer entry differs from the installed one"
grep -qx "Exec=\"$prefix/bin/vmxclient\" %f" "$tmp/data/applications/vmxclient-addoninstaller.desktop" ||
  fail "typebinder's entry does not start the program beside it"

# The installed program finds its private library by its own RUNPATH.
runpath="$(readelf -d "$prefix/bin/vmxclient" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
[[ "$runpath" == '$ORIGIN/../lib/vmxclient' ]] || fail "RUNPATH of bin/vmxclient: '$runpath'"
echo "ok"

#!/usr/bin/env bash
# Installs the build tree below a fresh root as the package puts it below
# /usr, keeps the list of installed files, and runs what the package's
# triggers run on a real system (a DESTDIR install runs none): the desktop
# entries' MIME cache and the file-type database.
#   install.sh <build folder> <work folder>
set -euo pipefail
build="$1"; work="$2"
rm -rf "$work"
mkdir -p "$work"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log"
cp "$build/install_manifest.txt" "$work/install_manifest.txt"
update-desktop-database "$work/root/usr/share/applications"
update-mime-database "$work/root/usr/share/mime"
echo "installed $(wc -l <"$work/install_manifest.txt") files below $work/root"

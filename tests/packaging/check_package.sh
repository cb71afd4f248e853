#!/usr/bin/env bash
# Installs the build into a scratch folder and builds the Debian package, then checks that both hold the
# program, its icons and a .desktop entry that desktop-file-validate accepts.
set -euo pipefail
BuildDir=$1
Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT

cmake --install "$BuildDir" --prefix "$Scratch/root" >/dev/null
for File in bin/nudgekit share/applications/nudgekit.desktop share/icons/hicolor/scalable/apps/nudgekit.svg \
    share/icons/hicolor/48x48/apps/nudgekit.png share/icons/hicolor/256x256/apps/nudgekit.png \
    share/gnome-shell/extensions/window-titles@nudgekit/metadata.json \
    share/nudgekit/gnome-shell/legacy/window-titles@nudgekit/windowTitles.js \
    share/nudgekit/gnome-shell/modules/window-titles@nudgekit/extension.js; do
    [ -e "$Scratch/root/$File" ] || { echo "not installed: $File"; exit 1; }
done
desktop-file-validate "$Scratch/root/share/applications/nudgekit.desktop"

(cd "$Scratch" && cpack --config "$BuildDir/CPackConfig.cmake" -B "$Scratch/package" >/dev/null)
Package=$(ls "$Scratch"/package/*.deb)
Depends=$(dpkg-deb -f "$Package" Depends)
echo "Depends: $Depends"
for Runtime in libqt6widgets6 libssl3 libxcb1 libwayland-client0 libsdbus-c++1; do
    grep -q "$Runtime" <<<"$Depends" || { echo "the package does not depend on $Runtime"; exit 1; }
done
Contents=$(dpkg-deb -c "$Package")
grep -q '\./usr/share/applications/nudgekit.desktop$' <<<"$Contents" || { echo "no .desktop in package"; exit 1; }
grep -q '\./usr/share/icons/hicolor/256x256/apps/nudgekit.png$' <<<"$Contents" || { echo "no icon in package"; exit 1; }
grep -q '\./usr/share/gnome-shell/extensions/window-titles@nudgekit/extension\.js$' <<<"$Contents" ||
    { echo "no GNOME Shell extension in package"; exit 1; }
grep -q '\./usr/bin/nudgekit$' <<<"$Contents" || { echo "no program in package"; exit 1; }
echo "package ok: $(basename "$Package")"

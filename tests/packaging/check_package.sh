#!/usr/bin/env bash
# Installs the build into a scratch folder and builds the Debian package, then checks that both hold the
# program, its icons, a .desktop entry that desktop-file-validate accepts, AppStream metadata that
# appstreamcli accepts and the copyright file, and that lintian finds no error in the package and no
# warning but those docs/packaging.md keeps on purpose.
set -euo pipefail
BuildDir=$1
Source=$(cd "$(dirname "$0")/../.." && pwd)
Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT

cmake --install "$BuildDir" --prefix "$Scratch/root" >/dev/null
for File in bin/nudgekit share/applications/nudgekit.desktop share/icons/hicolor/scalable/apps/nudgekit.svg \
    share/icons/hicolor/48x48/apps/nudgekit.png share/icons/hicolor/256x256/apps/nudgekit.png \
    share/gnome-shell/extensions/window-titles@nudgekit/metadata.json \
    share/nudgekit/gnome-shell/legacy/window-titles@nudgekit/windowTitles.js \
    share/nudgekit/gnome-shell/modules/window-titles@nudgekit/extension.js \
    share/metainfo/io.github.nudgekit.Nudgekit.metainfo.xml share/doc/nudgekit/copyright \
    share/doc/nudgekit/changelog.gz share/man/man1/nudgekit.1.gz; do
    [ -e "$Scratch/root/$File" ] || { echo "not installed: $File"; exit 1; }
done
desktop-file-validate "$Scratch/root/share/applications/nudgekit.desktop"
# Offline: the screenshots' addresses are not fetched.
appstreamcli validate --no-net --explain "$Scratch/root/share/metainfo/io.github.nudgekit.Nudgekit.metainfo.xml"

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

# The newest release that the metadata and the changelog announce is the one packed.
Version=$(dpkg-deb -f "$Package" Version)
Released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$Scratch/root/share/metainfo/io.github.nudgekit.Nudgekit.metainfo.xml" |
    head -n 1)
[ "$Released" = "$Version" ] || { echo "the metainfo's newest release is $Released, the package is $Version"; exit 1; }
Logged=$(zcat "$Scratch/root/share/doc/nudgekit/changelog.gz" | sed -n '1s/^nudgekit (\([^)]*\)).*/\1/p')
[ "$Logged" = "$Version" ] || { echo "the changelog's newest entry is $Logged, the package is $Version"; exit 1; }

# Warnings kept on purpose are listed, each with its reason, in docs/packaging.md's table; any other warning
# or error fails.
Kept=$(sed -n 's/^| `\([a-z0-9-]*\)` |.*/\1/p' "$Source/docs/packaging.md" | paste -sd, -)
Suppress=()
[ -z "$Kept" ] || Suppress=(--suppress-tags "$Kept")
lintian --fail-on error,warning "${Suppress[@]}" --tag-display-limit 0 "$Package"
echo "package ok: $(basename "$Package")"

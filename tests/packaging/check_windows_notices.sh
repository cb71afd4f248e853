#!/usr/bin/env bash
# Checks that the Windows zip carries its licences: LICENSES/ with NOTICES.txt and each licence text it
# refers to, and every DLL of the package named there, so that a DLL a new Qt or compiler brings along
# cannot ship without its notice.
#
# Usage: tests/packaging/check_windows_notices.sh ZIP      (run by scripts/package-windows.sh)
set -euo pipefail
Zip=$1
Listing=$(unzip -Z1 "$Zip")
Notices=$(unzip -p "$Zip" Nudgekit/LICENSES/NOTICES.txt 2>/dev/null | tr -d '\r') || {
    echo "$Zip has no LICENSES/NOTICES.txt." >&2
    exit 1
}
Failed=0
# Every text that NOTICES.txt refers to ("... (LGPL-3.0.txt)") is there.
while read -r Text; do
    grep -qx "Nudgekit/LICENSES/$Text" <<<"$Listing" || { echo "LICENSES/$Text is referred to but missing." >&2; Failed=1; }
done < <(grep -o '[A-Za-z0-9.-]*\.txt' <<<"$Notices" | grep -vx NOTICES.txt | sort -u)
# Every DLL is named by its file name, wherever it lies in the package.
while read -r Dll; do
    Name=$(basename "$Dll")
    grep -qiF "$Name" <<<"$Notices" || { echo "No notice in LICENSES/NOTICES.txt names $Name." >&2; Failed=1; }
done < <(grep -i '\.dll$' <<<"$Listing")
[ "$Failed" -eq 0 ] || exit 1
echo "Every DLL of $(basename "$Zip") is named by a notice in LICENSES/."

#!/usr/bin/env bash
# Prints what the test prefix holds that tests may leave behind: the video input category's
# registrations, the temp folder's files and the product keys. Compare the output before and
# after a test run: ./dev must leave them as they were.
#   tools/prefix-state.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${BUILD_DIR:-build}}
export WINEPREFIX=$PWD/$BUILD_DIR/wine WINEARCH=win32 WINEDEBUG=-all
CATEGORY='{860BB310-5D01-11D0-BD3B-00A0C911CE86}'
echo "== video input category"
wine reg query "HKCR\\CLSID\\$CATEGORY\\Instance" 2>/dev/null | tr -d '\r' | sed -n 's/^HKEY.*\\Instance\\//p' | sort
echo "== temp folder"
ls -1 "$WINEPREFIX/drive_c/users/$(id -un)/Temp" "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Temp" 2>/dev/null | sort -u || true
for k in 'HKCU\Software\Norvane' 'HKLM\Software\Norvane' 'HKCU\Software\Valdrex'; do
  echo "== $k"
  wine reg query "$k" /s 2>/dev/null | tr -d '\r' | grep '^HKEY' | sort || true
done

# shellcheck shell=bash
# Sourced, not run: sets up Wine for a Windows build and creates its prefix once.
#   source scripts/wine_env.sh [BUILD_DIR]
# BUILD_DIR defaults to $QUILLMARCH_WIN_BUILD_DIR, else build-win beside scripts/.
# The prefix is BUILD_DIR/wine-<display>: Wine ties a prefix's desktop to the X display
# it first ran on, so each display gets its own. A WINEPREFIX set beforehand wins.
# Leaves WINEPREFIX, WINEDEBUG, WINELOADER and WINESERVER exported.
# Stop the prefix's processes with: "$WINESERVER" -k
wine_env_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
wine_env_build="$(realpath -m "${1:-${QUILLMARCH_WIN_BUILD_DIR:-$wine_env_repo/build-win}}")"
wine_env_display="${DISPLAY:-none}"
wine_env_display="${wine_env_display#:}"
wine_env_display="${wine_env_display//[^0-9A-Za-z.]/_}"
export WINEPREFIX="${WINEPREFIX:-$wine_env_build/wine-$wine_env_display}"
export WINEDEBUG=-all
# wine64 itself: the /usr/bin/wine wrapper looks for a 32-bit loader first.
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver
# No Mono or Gecko installs (and no dialog asking for them) while the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [[ ! -f "$WINEPREFIX/.quillmarch_ready" ]]; then
  mkdir -p "$WINEPREFIX"
  # Tests may start in parallel; only one of them makes the prefix.
  (
    flock 9
    if [[ ! -f "$WINEPREFIX/.quillmarch_ready" ]]; then
      "$WINELOADER" wineboot -i >/dev/null 2>&1
      # Until the server has finished, a new window lands on a desktop nobody sees.
      "$WINESERVER" -w
      touch "$WINEPREFIX/.quillmarch_ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
unset wine_env_repo wine_env_build wine_env_display

#!/usr/bin/env bash
# The web build played in headless Chromium (Debian's package, WebGL 2 on SwiftShader), driven by
# puppeteer-core from tests/browser: keys, mouse and touch checked on screenshots, the frame time
# reported, and the browser's picture of the Hub compared with the native game's.
#   scripts/web-browser-test.sh SITE_DIR [OUT_DIR]
# SITE_DIR is the built page's folder; OUT_DIR (default build-web/browser-test) gets the screenshots.
source "$(dirname "$0")/common.sh"

site="${1:?usage: $0 SITE_DIR [OUT_DIR]}"
out="${2:-$VORN_ROOT/build-web/browser-test}"
VORN_PACKAGES=("${VORN_BROWSER_PACKAGES[@]}")
command -v npm >/dev/null || VORN_PACKAGES+=(npm) # some node builds bring their own npm
vorn_install_packages

cd "$VORN_ROOT/tests/browser"
npm ci --no-audit --no-fund --loglevel=error
mkdir -p "$out"
native=()
if [ -x "$VORN_ROOT/build-test/bin/vorn" ]; then
    # The native picture of the same scripted run the browser plays (see BrowserTest.mjs).
    args=(--window --level Hub --frames 30 --dt 0.0166667 --width 1280 --height 720 --no-vsync)
    if VORN_AD_RANDOM_SEED=2 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" \
        "$VORN_ROOT/build-test/bin/vorn" "${args[@]}" --screenshot "$out/native-hub.png" >"$out/native.log" 2>&1; then
        native=(--native-hub "$out/native-hub.png")
    else
        echo "the native screenshot could not be made (see $out/native.log); comparing without it"
    fi
fi
node BrowserTest.mjs --site "$site" --out "$out" "${native[@]}"

#!/usr/bin/env bash
# The web build played in headless Chromium (Debian's package, WebGL 2 on SwiftShader), driven by
# puppeteer-core from tests/browser: keys, mouse and touch checked on screenshots, the frame time
# reported, and the browser's pictures of the Hub and the range compared with the native game's.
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
# The native game draws the same scripted runs for the picture comparison, when it is built.
[ -x "$VORN_ROOT/build-test/bin/vorn" ] && native=(--native-game "$VORN_ROOT/build-test/bin/vorn")
node BrowserTest.mjs --site "$site" --out "$out" "${native[@]}"

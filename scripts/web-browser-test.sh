#!/usr/bin/env bash
# The web build played in headless Chromium (Debian's package, WebGL 2 on SwiftShader), driven by
# puppeteer-core from tests/browser: keys, mouse and touch checked on screenshots, the frame time
# reported, and the browser's pictures of the Hub and the range compared with the native game's.
#   scripts/web-browser-test.sh [SITE_DIR]
# Without SITE_DIR the page is built (scripts/web-build.sh) into build-web/site. NATIVE names the
# native vorn binary for the picture comparison (default build-test/bin/vorn; skipped when missing).
# Screenshots go to build-web/browser-test.
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/web-common.sh"

site="${1:-}"
if [ -z "$site" ]; then
    "$VORN_ROOT/scripts/web-build.sh" vorn >/dev/null
    site="$VORN_ROOT/build-web/site"
fi
vorn_install_web_packages
command -v npm >/dev/null || { VORN_PACKAGES=(npm); vorn_install_packages; } # some node builds bring npm

native="$(realpath -m "${NATIVE:-$VORN_ROOT/build-test/bin/vorn}")"
args=(--site "$(realpath "$site")" --out "$VORN_ROOT/build-web/browser-test")
if [ -x "$native" ]; then
    args+=(--native-game "$native")
else
    echo "no native game at $native: the browser's pictures are not compared with it"
fi
cd "$VORN_ROOT/tests/browser"
npm ci --no-audit --no-fund --loglevel=error
node BrowserTest.mjs "${args[@]}"

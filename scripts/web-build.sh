#!/usr/bin/env bash
# Builds the web version: installs what is missing, builds the libraries once (scripts/web-deps.sh),
# then the game with Emscripten in build-web/, and puts the page in build-web/site/ (index.html,
# vorn.js, vorn.wasm, vorn.data: the folder to publish). Also builds build-web/bin/vorn-node.js,
# the headless game for node. Arguments: the targets to build (default: both).
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/web-common.sh"
vorn_install_web_packages
vorn_install_packages_for_headers() { # the header-only libraries come from the native package list
    VORN_PACKAGES=(libglm-dev nlohmann-json3-dev libcli11-dev libstb-dev libopenal-dev fonts-dejavu-core)
    vorn_install_packages
}
vorn_install_packages_for_headers

deps="$("$VORN_ROOT/scripts/web-deps.sh" | tail -n 1)"
build="$VORN_ROOT/build-web"
mkdir -p "$build"
emcmake cmake -S "$VORN_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_WEB_DEPS="$deps" \
    -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 ||
    { tail -n 40 "$build/configure.log"; exit 1; }
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(vorn vorn-node)
cmake --build "$build" --parallel "${VORN_WEB_JOBS:-6}" --target "${targets[@]}"

if [ -f "$build/bin/vorn.js" ]; then
    site="$build/site"
    mkdir -p "$site"
    cp "$VORN_ROOT/web/index.html" "$site/index.html"
    cp "$build/bin/vorn.js" "$build/bin/vorn.wasm" "$build/bin/vorn.data" "$site/"
fi

#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the game. Without a display it runs the
# headless tour of the Hub level instead and says so. Arguments go to the game.
# ./run.sh --web builds the web version instead and serves it on http://localhost:8080.
source "$(dirname "$0")/scripts/common.sh"
if [ "${1:-}" = "--web" ]; then
    shift
    exec "$VORN_ROOT/scripts/web.sh" "$@"
fi
vorn_install_packages
vorn_build "$VORN_ROOT/build" -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF
cd "$VORN_ROOT"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: running the headless tour of the Hub level."
    exec "$VORN_ROOT/build/bin/vorn" --headless --level Hub --input content/tours/Hub.txt --frames 0 "$@"
fi
exec "$VORN_ROOT/build/bin/vorn" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks) and runs every test (the short
# soak runs among them); then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# then every loader fuzz target for 20 seconds; last the web build's headless game in node, which must
# play exactly as the native one, and the page played in headless Chromium.
source "$(dirname "$0")/scripts/common.sh"
vorn_install_packages
vorn_build "$VORN_ROOT/build-test" -DVORN_BUILD_TESTS=ON -DVORN_BUILD_BENCH=ON
ctest --test-dir "$VORN_ROOT/build-test" --output-on-failure --parallel "$(nproc)" -LE 'window|timing'
ctest --test-dir "$VORN_ROOT/build-test" --output-on-failure --parallel "$(nproc)" -L 'window|timing' --repeat until-fail:3
"$VORN_ROOT/scripts/sanitize.sh"
"$VORN_ROOT/scripts/fuzz.sh" 20
NATIVE="$VORN_ROOT/build-test/bin/vorn" "$VORN_ROOT/scripts/web-test.sh"
NATIVE="$VORN_ROOT/build-test/bin/vorn" "$VORN_ROOT/scripts/web-browser-test.sh"

#!/usr/bin/env bash
# The headless game built for the web, run in node, must play exactly as the native game: the same
# summary line (frames, objects, game time, transform hash) and the same --report, for the Hub at
# 600 and 6,000 frames and for the Hub tour. Builds what is missing: the node build
# (scripts/web-build.sh) and, unless NATIVE names a native vorn binary, the native game in build/.
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/web-common.sh"

native="${NATIVE:-}"
if [ -z "$native" ]; then
    vorn_install_packages
    vorn_build "$VORN_ROOT/build" -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF >/dev/null
    native="$VORN_ROOT/build/bin/vorn"
fi
"$VORN_ROOT/scripts/web-build.sh" vorn-node >/dev/null
web="$VORN_ROOT/build-web/bin/vorn-node.js"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cd "$VORN_ROOT"
cases=(
    "hub-600|--level Hub --frames 600"
    "hub-6000|--level Hub --frames 6000"
    "hub-tour|--level Hub --input content/tours/Hub.txt --frames 0"
)
failed=0
for c in "${cases[@]}"; do
    name="${c%%|*}"
    read -r -a args <<<"${c#*|}"
    "$native" --headless "${args[@]}" --report "$out/$name-native.json" >"$out/$name-native.txt" 2>"$out/$name-native.log" ||
        { echo "FAIL $name: the native game failed"; cat "$out/$name-native.log"; failed=$((failed + 1)); continue; }
    "${VORN_NODE[@]}" "$web" --headless "${args[@]}" --report "$out/$name-web.json" >"$out/$name-web.txt" 2>"$out/$name-web.log" ||
        { echo "FAIL $name: the web game failed"; cat "$out/$name-web.log"; failed=$((failed + 1)); continue; }
    summary="$(grep transform_hash= "$out/$name-native.txt" || true)"
    if [ -z "$summary" ]; then
        echo "FAIL $name: no summary line from the native game"
        failed=$((failed + 1))
    elif ! diff -u "$out/$name-native.txt" "$out/$name-web.txt"; then
        echo "FAIL $name: the web game's summary differs (above)"
        failed=$((failed + 1))
    elif ! diff -u "$out/$name-native.json" "$out/$name-web.json" >"$out/$name.diff"; then
        head -n 40 "$out/$name.diff"
        echo "FAIL $name: the web game's report differs (above)"
        failed=$((failed + 1))
    else
        echo "ok   $name: $summary"
    fi
done
echo "web: $(( ${#cases[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]

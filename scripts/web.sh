#!/usr/bin/env bash
# Builds the web version (scripts/web-build.sh) and serves it on http://localhost:8080 (PORT or
# VORN_WEB_PORT to change it). Ctrl+C stops the server.
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/web-common.sh"
"$VORN_ROOT/scripts/web-build.sh" vorn
exec node "$VORN_ROOT/web/serve.mjs" "$VORN_ROOT/build-web/site" "${1:-${VORN_WEB_PORT:-8080}}"

# Shared by the web scripts: the Emscripten environment and the cache of the web dependencies.
# Sourced after scripts/common.sh.

VORN_WEB_CACHE="${VORN_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorn/web}"
# Debian's emcc runs its JavaScript optimiser with the system node, which finds its modules here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# Debian's Emscripten ships its system libraries (libc, libc++, GL and AL emulation) prebuilt in a
# frozen cache: the build uses what is there and must not ask for variants it lacks.
# Output of emcc 3.1.6 runs under node only without node's built-in fetch.
VORN_NODE=(node --no-experimental-fetch)

vorn_install_web_packages() {
    VORN_PACKAGES=("${VORN_WEB_PACKAGES[@]}")
    vorn_install_packages
}

# Shared by run.sh and test.sh: install what is missing, configure and build.
set -euo pipefail

VORN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VORN_PACKAGES=(
    g++ cmake ninja-build pkg-config ccache
    libbullet-dev libsdl2-dev libglew-dev libglm-dev libopenal-dev nlohmann-json3-dev
    libassimp-dev libstb-dev fonts-dejavu-core libcli11-dev libimgui-dev
    libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
    xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils
)
# Only for the web build and its tests (scripts/web*.sh): the compiler, wasm tools, node, and
# dpkg-dev to unpack the Debian sources of the libraries built for the web, the header-only
# UTF-8 library those sources expect from the system, and the browser the page is tested in.
VORN_WEB_PACKAGES=(emscripten binaryen nodejs dpkg-dev ca-certificates libutfcpp-dev chromium)

vorn_install_packages() {
    local missing=()
    for p in "${VORN_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# vorn_build BUILD_DIR [cmake options...]
vorn_build() {
    local dir="$1"
    shift
    cmake -S "$VORN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$dir" --parallel "$(nproc)"
}

#!/usr/bin/env bash
# Builds the C and C++ libraries the web build links (SDL2, Bullet, Assimp) from Debian's source
# packages with emcmake, once per package version and flags, into $VORN_WEB_CACHE/deps/KEY/.
# Emscripten's own ports of these download at build time, which this machine cannot do.
# The sources come through a private deb-src list and private apt state, so the system's apt
# configuration stays as it was. Prints the install prefix on its last line.
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/web-common.sh"

apt_dir="$VORN_WEB_CACHE/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
cat > "$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")

src_version() { # src_version SOURCE BINARY: the source of the installed BINARY (what the native
    # build links), else the newest source version in the private lists
    local installed
    installed="$(dpkg-query -W -f='${source:Version}' "$2" 2>/dev/null || true)"
    if [ -n "$installed" ]; then
        echo "$installed"
        return
    fi
    apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n 1
}
if [ ! -d "$apt_dir/lists" ] || [ -z "$(find "$apt_dir/lists" -name '*Sources*' -print -quit)" ]; then
    apt-get "${apt_opts[@]}" update -qq
fi

# Flags shared by every library; a change here gives a new cache key.
web_cflags="-O2"
sdl_version="$(src_version libsdl2 libsdl2-dev)"
bullet_version="$(src_version bullet libbullet-dev)"
assimp_version="$(src_version assimp libassimp-dev)"
zlib_version="$(src_version zlib zlib1g)"
recipe=2 # raise when the recipe below changes what it builds
key="$(printf '%s\n' "$(emcc --version | head -n 1)" "$web_cflags" "$sdl_version" "$bullet_version" \
        "$assimp_version" "$zlib_version" "$recipe" | sha256sum | cut -c1-16)"
prefix="$VORN_WEB_CACHE/deps/$key"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work="$VORN_WEB_CACHE/src/$key"
mkdir -p "$work" "$prefix"
fetch() { # fetch PACKAGE VERSION DIRPREFIX: unpacks the Debian source once and prints its folder
    local dir
    dir="$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "$3-*" | head -n 1)"
    if [ -z "$dir" ]; then
        (cd "$work" && apt-get "${apt_opts[@]}" source -qq --only-source "$1=$2" >&2)
        dir="$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "$3-*" | head -n 1)"
    fi
    echo "$dir"
}
jobs="${VORN_WEB_JOBS:-6}"
cmake_build() { # cmake_build SOURCE_DIR NAME [options...]; skipped when NAME is already installed
    local src="$1" name="$2"
    shift 2
    [ -f "$prefix/.done-$name" ] && return 0
    echo "  $name" >&2
    rm -rf "$work/build-$name"
    emcmake cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_C_FLAGS="$web_cflags ${extra_cflags:-}" -DCMAKE_CXX_FLAGS="$web_cflags ${extra_cflags:-}" \
        "$@" >"$work/$name-configure.log" 2>&1 || { tail -n 30 "$work/$name-configure.log" >&2; return 1; }
    cmake --build "$work/build-$name" --parallel "$jobs" >"$work/$name-build.log" 2>&1 ||
        { grep -m 5 -A 5 'error' "$work/$name-build.log" >&2; return 1; }
    cmake --install "$work/build-$name" >"$work/$name-install.log" 2>&1
    touch "$prefix/.done-$name"
}

echo "Building the web libraries (SDL2 $sdl_version, Bullet $bullet_version, Assimp $assimp_version) into $prefix" >&2

# SDL2: no threads (the page runs on the browser's main thread), no dynamic loading.
cmake_build "$(fetch libsdl2 "$sdl_version" libsdl2)" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_LOADSO=OFF

# Bullet: only the libraries the engine links, single precision as Debian's build.
cmake_build "$(fetch bullet "$bullet_version" bullet)" bullet -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF

# zlib and its minizip: Debian's Assimp source leaves out its bundled copies and uses the system's.
# Compiled file by file: Debian's zlib source lacks the Windows files its CMake list names.
zlib_src="$(fetch zlib "$zlib_version" zlib)"
if [ ! -f "$prefix/.done-zlib" ]; then
    echo "  zlib, minizip" >&2
    mkdir -p "$work/zlib" "$prefix/include/minizip" "$prefix/lib/pkgconfig"
    objects=()
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
        trees uncompr zutil; do
        emcc $web_cflags -DHAVE_UNISTD_H -c "$zlib_src/$f.c" -o "$work/zlib/$f.o"
        objects+=("$work/zlib/$f.o")
    done
    rm -f "$prefix/lib/libz.a"
    emar rcs "$prefix/lib/libz.a" "${objects[@]}"
    cp "$zlib_src"/{zlib.h,zconf.h} "$prefix/include/"
    for f in ioapi unzip; do
        emcc $web_cflags -I"$prefix/include" -c "$zlib_src/contrib/minizip/$f.c" -o "$work/zlib/mz-$f.o"
    done
    rm -f "$prefix/lib/libminizip.a"
    emar rcs "$prefix/lib/libminizip.a" "$work/zlib/mz-ioapi.o" "$work/zlib/mz-unzip.o"
    cp "$zlib_src"/contrib/minizip/{ioapi.h,unzip.h,crypt.h} "$prefix/include/minizip/"
    cat > "$prefix/lib/pkgconfig/minizip.pc" <<PC
prefix=$prefix
Name: minizip
Description: zip archive reading of zlib's contrib
Version: 1.2
Libs: -L\${prefix}/lib -lminizip -lz
Cflags: -I\${prefix}/include/minizip
PC
    touch "$prefix/.done-zlib"
fi

# Assimp: only the importers the game's content uses (OBJ for static meshes, glTF for models and
# fragments) and no exporter: the game reads meshes, only the fracture tool writes them. Debian's
# patches make Draco compulsory; it is only for compressed glTF, which the content does not use.
assimp_src="$(fetch assimp "$assimp_version" assimp)"
sed -i 's/^find_package(draco CONFIG REQUIRED)$/if(ASSIMP_BUILD_DRACO)\nfind_package(draco CONFIG REQUIRED)\nendif()/' \
    "$assimp_src/code/CMakeLists.txt"
# Header-only libraries the patched source takes from the system, seen through a folder of their own
# rather than all of /usr/include.
mkdir -p "$work/host-include"
ln -sfn /usr/include/utf8cpp/utf8.h "$work/host-include/utf8.h"
ln -sfn /usr/include/utf8cpp/utf8 "$work/host-include/utf8"
ln -sfn /usr/include/stb "$work/host-include/stb"
# Assimp's readers signal bad files with C++ exceptions (and probe formats with them), so it is
# compiled with exception catching, like the game.
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" extra_cflags="-I$work/host-include -fexceptions" \
    cmake_build "$assimp_src" assimp -DASSIMP_BUILD_TESTS=OFF -DASSIMP_BUILD_ASSIMP_TOOLS=OFF \
    -DASSIMP_BUILD_SAMPLES=OFF -DASSIMP_BUILD_ALL_IMPORTERS_BY_DEFAULT=OFF \
    -DASSIMP_BUILD_OBJ_IMPORTER=ON -DASSIMP_BUILD_GLTF_IMPORTER=ON -DASSIMP_NO_EXPORT=ON \
    -DASSIMP_BUILD_ZLIB=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DASSIMP_WARNINGS_AS_ERRORS=OFF -DASSIMP_INSTALL_PDB=OFF -DASSIMP_BUILD_DRACO=OFF

touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"

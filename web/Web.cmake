# The web build's stand-ins for the native find_package() results: the same target names, pointing
# at the libraries scripts/web-deps.sh built with Emscripten (VORN_WEB_DEPS) and at Emscripten's own
# GL, OpenAL and threadless runtime. Header-only libraries (GLM, nlohmann-json, CLI11, stb) come
# from Debian's packages through a folder of links, so the compiler never sees all of /usr/include.
# The OpenAL headers come from there too: the engine names OpenAL Soft's extensions (loopback
# rendering, HRTF), which Emscripten's OpenAL reports absent at run time, so those paths stay off.
if(NOT VORN_WEB_DEPS OR NOT EXISTS "${VORN_WEB_DEPS}/.complete")
    message(FATAL_ERROR "VORN_WEB_DEPS must name the folder scripts/web-deps.sh prints")
endif()

if(VORN_BUILD_TESTS OR VORN_BUILD_BENCH)
    # The tests and benchmarks run natively; the web build is checked by scripts/web-test.sh.
    message(FATAL_ERROR "the web build takes -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF")
endif()

set(vorn_host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${vorn_host_include})
foreach(dir glm nlohmann CLI stb AL)
    if(NOT EXISTS /usr/include/${dir})
        message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/web.sh, which installs the packages")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${vorn_host_include}/${dir} SYMBOLIC)
endforeach()

function(vorn_web_target name)
    cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;OPTIONS;LINK_OPTIONS" ${ARGN})
    add_library(${name} INTERFACE IMPORTED GLOBAL)
    if(ARG_INCLUDES)
        set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
                                                 INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARG_INCLUDES}")
    endif()
    if(ARG_LIBS)
        set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
    endif()
    if(ARG_OPTIONS)
        set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_OPTIONS "${ARG_OPTIONS}")
    endif()
    if(ARG_LINK_OPTIONS)
        set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${ARG_LINK_OPTIONS}")
    endif()
endfunction()

set(d ${VORN_WEB_DEPS})
vorn_web_target(glm::glm INCLUDES ${vorn_host_include})
vorn_web_target(nlohmann_json::nlohmann_json INCLUDES ${vorn_host_include})
vorn_web_target(CLI11::CLI11 INCLUDES ${vorn_host_include})
# No threads on the web: the page runs on the browser's main thread without shared memory.
vorn_web_target(Threads::Threads)
vorn_web_target(PkgConfig::BULLET INCLUDES ${d}/include/bullet
                LIBS ${d}/lib/libBulletDynamics.a ${d}/lib/libBulletCollision.a ${d}/lib/libLinearMath.a)
vorn_web_target(PkgConfig::SDL2 INCLUDES ${d}/include/SDL2 LIBS ${d}/lib/libSDL2.a)
# Emscripten's GL and OpenAL are part of its runtime; GL/glew.h is its no-op stand-in.
vorn_web_target(PkgConfig::GLEW)
vorn_web_target(OpenGL::GL LINK_OPTIONS -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)
vorn_web_target(PkgConfig::OPENAL LIBS -lopenal)
vorn_web_target(assimp::assimp INCLUDES ${d}/include
                LIBS ${d}/lib/libassimp.a ${d}/lib/libminizip.a ${d}/lib/libz.a)

# C++ exceptions carry missing-reference and content errors: they must work on the web too.
add_compile_options(-fexceptions)
# This compiler warns that its experimental coroutine support (engine/core/Coroutine.h) goes away in
# the next release, which has <coroutine>; the header then picks that.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

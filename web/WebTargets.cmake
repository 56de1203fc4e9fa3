# The game's two web executables, linked from the same libraries as the native one:
# - vorn (vorn.js + vorn.wasm + vorn.data): the page's game, content preloaded into its file system,
#   the browser running the frame loop, settings kept in the browser's storage (web/pre.js);
# - vorn-node (vorn-node.js + .wasm): the headless game under node, reading the content folder and
#   writing reports straight on the host's file system, for comparing runs with the native game.
# Both are linked to .js, not .html: the page is ours (web/index.html).
# The soak (Monkey.cpp) is in vorn_app.
set(vorn_web_sources ${CMAKE_SOURCE_DIR}/apps/vorn/main.cpp)
set(vorn_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

set_target_properties(vorn PROPERTIES SUFFIX ".js")
target_link_options(vorn PRIVATE
    -sENVIRONMENT=web
    -sEXIT_RUNTIME=0
    -sINITIAL_MEMORY=67108864
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${vorn_font}@${vorn_font}"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
    -lidbfs.js)
set_property(TARGET vorn APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)

add_executable(vorn-node ${vorn_web_sources})
target_compile_options(vorn-node PRIVATE ${VORN_WARNINGS})
target_include_directories(vorn-node PRIVATE ${CMAKE_SOURCE_DIR})
get_property(vorn_registering GLOBAL PROPERTY VORN_REGISTERING_LIBRARIES)
vorn_link(vorn-node vorn_app ${vorn_registering})
target_link_libraries(vorn-node PRIVATE CLI11::CLI11)
set_target_properties(vorn-node PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_options(vorn-node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=67108864
                    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node-pre.js")
set_property(TARGET vorn-node APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node-pre.js)

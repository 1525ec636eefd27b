# The pages of the web build: talvine.js, talvine.wasm, talvine.data (the assets the first screens need,
# preloaded into the page's file system) and talvine-later.data (the rest, fetched after the first
# frame) with index.html, in <build>/web (what players get) and <build>/web-test (the same with the
# automation hook, for the browser tests). The backend serves either at /play/ (play.dir).
set(page_dir "${CMAKE_CURRENT_SOURCE_DIR}/platform/web/page")

# What waits for the first frame: the music (it waits for a touch anyway), the avatars, the board's
# background and the adverts' pictures. Globs relative to assets/.
set(later_assets "music/*" "Avatar/*" "images/background-board.png" "images/house-*" "images/advert-*")
set(first_assets "${CMAKE_BINARY_DIR}/page-assets")
set(later_package "${CMAKE_BINARY_DIR}/page-later.data")
file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT "${first_assets}/later.txt" "${later_package}"
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/platform/web/PackAssets.py" "${CMAKE_SOURCE_DIR}/assets"
        "${first_assets}" "${later_package}" ${later_assets}
    DEPENDS ${asset_files} "${CMAKE_CURRENT_SOURCE_DIR}/platform/web/PackAssets.py"
    COMMENT "Assets split for the page: the first screens' and the later package"
    VERBATIM)
add_custom_target(talvine_page_assets DEPENDS "${first_assets}/later.txt" "${later_package}")
set(page_files "${page_dir}/index.html" "${page_dir}/talvine.css")
set(page_link_options
    "SHELL:--pre-js ${page_dir}/talvine-page.js"
    "SHELL:--js-library ${page_dir}/talvine-imports.js"
    "SHELL:--preload-file ${first_assets}@/assets"
    "SHELL:-s ENVIRONMENT=web"
    "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    "SHELL:-s INITIAL_MEMORY=67108864"
    "SHELL:-s TOTAL_STACK=1048576"
    "SHELL:-s DISABLE_EXCEPTION_CATCHING=0"
    "SHELL:-s EXPORTED_FUNCTIONS=_main,_malloc,_free"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=ccall,FS,UTF8ToString,stringToUTF8,lengthBytesUTF8")

# talvine_page(TARGET FOLDER [SOURCES...]): the app linked into FOLDER/talvine.js with the page files.
function(talvine_page target folder)
    set(out "${CMAKE_BINARY_DIR}/${folder}")
    if(NOT TARGET ${target})
        add_executable(${target} main.cpp ${ARGN})
        target_link_libraries(${target} PRIVATE talvine_scenes talvine_warnings)
        talvine_fence(${target})
    endif()
    set_target_properties(${target} PROPERTIES OUTPUT_NAME talvine SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${out}"
        LINK_DEPENDS "${first_assets}/later.txt;${page_dir}/talvine-page.js;${page_dir}/talvine-imports.js;${page_dir}/index.html;${page_dir}/talvine.css")
    target_link_options(${target} PRIVATE ${page_link_options})
    add_dependencies(${target} talvine_page_assets)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} "${out}/"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${later_package}" "${out}/talvine-later.data"
        # Precompressed copies: the backend sends them to browsers that take gzip.
        COMMAND gzip -9 -k -f -n talvine.js talvine.wasm talvine.data talvine-later.data index.html talvine.css
        WORKING_DIRECTORY "${out}"
        COMMENT "Page files into ${folder}/")
endfunction()

talvine_page(talvine web)

# The test build: the automation commands of the desktop, reached from the page (web/automation).
talvine_platform_library(talvine_page_automation UNDER desktop/ AREAS automation LINKS talvine_ui)
# The automation's screenshot command is declared with the desktop's canvas: its header alone.
set(canvas_root "${include_roots}/talvine_page_automation/platform/desktop/render")
if(NOT EXISTS "${canvas_root}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/platform/desktop/render" "${canvas_root}" SYMBOLIC)
endif()
add_executable(talvine-test main.cpp platform/web/automation/AutomationHook.cpp)
target_include_directories(talvine-test PRIVATE "${include_roots}/talvine_web")
# Not fenced: the hook is one of the web adapters, and reaches Emscripten.
target_link_libraries(talvine-test PRIVATE talvine_scenes talvine_page_automation talvine_warnings)
talvine_page(talvine-test web-test)

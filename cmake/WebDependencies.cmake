# What the web build takes from Debian without the internet (Emscripten's own ports download theirs):
# nlohmann/json, spdlog (header-only, over fmt header-only) and stb_image, compiled from their headers.
# Their folders are linked one by one into a folder of the build, so em++ sees these headers and not
# the rest of /usr/include (glibc's headers would clash with Emscripten's libc).
set(web_headers "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${web_headers}")
foreach(folder nlohmann spdlog fmt stb)
    if(NOT EXISTS "/usr/include/${folder}")
        message(FATAL_ERROR "/usr/include/${folder} is missing: scripts/install-deps.sh installs it (scripts/deps/web.txt)")
    endif()
    if(NOT EXISTS "${web_headers}/${folder}")
        file(CREATE_LINK "/usr/include/${folder}" "${web_headers}/${folder}" SYMBOLIC)
    endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${web_headers}")
add_library(spdlog::spdlog INTERFACE IMPORTED)
target_include_directories(spdlog::spdlog SYSTEM INTERFACE "${web_headers}")
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY SPDLOG_NO_THREAD_ID)
add_library(talvine_stb INTERFACE)
target_include_directories(talvine_stb SYSTEM INTERFACE "${web_headers}/stb")
# One thread: the browser's main loop runs everything (no worker threads, no SharedArrayBuffer).
add_library(Threads::Threads INTERFACE IMPORTED)

# The floating-point charconv this libc++ lacks (cmake/web-compat/FloatCharconv.h).
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/web-compat/FloatCharconv.h")
# <coroutine> over this libc++'s <experimental/coroutine> (cmake/web-compat/std/coroutine).
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/cmake/web-compat/std")
add_compile_options(-Wno-deprecated-experimental-coroutine)

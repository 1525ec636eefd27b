# The fence around what only the platform's adapters (app/platform/desktop) may use: SDL2, curl,
# Boost.Asio and Beast, libsodium and sockets. It is a folder of headers named like theirs, each one an
# #error; a library that must not reach them gets the folder first on its include path
# (talvine_fence), so an include of one stops the build with the message below instead of finding the
# real header. The folder is made at configure time from the headers installed here, so every header
# of those libraries is fenced, not only the usual ones.
set(TALVINE_FENCE_DIR "${CMAKE_BINARY_DIR}/layer-fence" CACHE INTERNAL "The layer fence headers (cmake/Fences.cmake)")
set(TALVINE_FENCE_MESSAGE "SDL2, curl, Boost.Asio and Beast, libsodium, Emscripten and sockets belong to the platform's adapters (app/platform/desktop, app/platform/web); use the platform's interfaces instead")

function(_talvine_fence_header relative)
    set(file "${TALVINE_FENCE_DIR}/${relative}")
    if(NOT EXISTS "${file}")
        file(WRITE "${file}" "// Made by cmake/Fences.cmake.\n#error \"${TALVINE_FENCE_MESSAGE}\"\n")
    endif()
endfunction()

# Every header under <the folder holding `probe`>/<tree>, by its path from that folder.
function(_talvine_fence_tree probe tree)
    find_path(parent NAMES "${probe}" NO_CACHE)
    if(NOT parent)
        return()
    endif()
    file(GLOB_RECURSE headers RELATIVE "${parent}" "${parent}/${tree}/*.h" "${parent}/${tree}/*.hpp" "${parent}/${tree}/*.ipp")
    foreach(header ${headers})
        _talvine_fence_header("${header}")
    endforeach()
endfunction()

_talvine_fence_tree(SDL2/SDL.h SDL2)
_talvine_fence_tree(curl/curl.h curl)
_talvine_fence_tree(boost/asio.hpp boost/asio)
_talvine_fence_tree(boost/beast.hpp boost/beast)
_talvine_fence_tree(sodium.h sodium)
# The web build's: Emscripten's headers belong to the browser's adapters (app/platform/web) alone.
_talvine_fence_tree(emscripten/emscripten.h emscripten)
foreach(header boost/asio.hpp boost/beast.hpp sodium.h sys/socket.h sys/un.h netinet/in.h netinet/tcp.h arpa/inet.h
        netdb.h)
    _talvine_fence_header("${header}")
endforeach()
# SDL's own headers by their bare names too (as they are written with SDL's include folder).
file(GLOB sdl_headers RELATIVE "${TALVINE_FENCE_DIR}/SDL2" "${TALVINE_FENCE_DIR}/SDL2/*.h")
foreach(header ${sdl_headers})
    _talvine_fence_header("${header}")
endforeach()

# talvine_fence(TARGET): the fence first on TARGET's include path; the layer probes (tests/layers)
# read the TALVINE_FENCE property to build theirs the same way.
function(talvine_fence target)
    target_include_directories(${target} BEFORE PRIVATE "${TALVINE_FENCE_DIR}")
    set_target_properties(${target} PROPERTIES TALVINE_FENCE "${TALVINE_FENCE_DIR}")
endfunction()

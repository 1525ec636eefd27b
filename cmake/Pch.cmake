# Precompiled headers where many files of one target include the same heavy headers.
# talvine_pch(TARGET Json|Beast); TALVINE_PCH=OFF builds without them.
option(TALVINE_PCH "Precompile nlohmann/json and Boost.Beast where they are widely included" ON)
function(talvine_pch target header)
    if(TALVINE_PCH)
        target_precompile_headers(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/${header}.h")
    endif()
endfunction()

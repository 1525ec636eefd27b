# Precompiled headers where many files of one target include the same heavy headers and a clean
# build on two cores measured shorter with them (the app layers above platform, for JSON). The
# Beast header was measured too: in the test programs it made the build longer, so it is not used.
# talvine_pch(TARGET Json); TALVINE_PCH=OFF builds without them (clang-tidy needs that).
option(TALVINE_PCH "Precompile nlohmann/json in the app layers that read it widely" ON)
function(talvine_pch target header)
    if(TALVINE_PCH)
        target_precompile_headers(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/${header}.h")
    endif()
endfunction()

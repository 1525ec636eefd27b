# Run with -P: writes OUT, a C++ file that holds each file of DIR (FILES, names joined by commas) as a
# string, found by name through FUNCTION (declared in HEADER, in namespace talvine::backend):
#     std::string_view FUNCTION(std::string_view name); // "" for a name it does not hold
string(REPLACE "," ";" FILES "${FILES}")
set(body "// Made by Embed.cmake from ${DIR}; edit those files, not this one.\n")
string(APPEND body "#include \"${HEADER}\"\n\n#include <utility>\n\n")
string(APPEND body "namespace talvine::backend {\n\nstd::string_view ${FUNCTION}(std::string_view name) {\n")
string(APPEND body "    static constexpr std::pair<std::string_view, std::string_view> files[] = {\n")
foreach(name ${FILES})
    file(READ ${DIR}/${name} text)
    string(APPEND body "        {\"${name}\", R\"talvine-embed(${text})talvine-embed\"},\n")
endforeach()
string(APPEND body "    };\n    for (const auto& [n, text] : files)\n        if (n == name) return text;\n")
string(APPEND body "    return {};\n}\n\n} // namespace talvine::backend\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)

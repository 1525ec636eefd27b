# Writes OUTPUT, a C++ source defining talvine::board::OpeningBookText with the text of INPUT.
file(READ "${INPUT}" text HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${text}")
file(WRITE "${OUTPUT}" "// Generated from rules/opening-book.txt; do not edit.\nnamespace talvine::board {\nextern const char OpeningBookText[];\nconst char OpeningBookText[] = {${bytes}0};\n}\n")

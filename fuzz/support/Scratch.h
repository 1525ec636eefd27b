#pragma once
// A folder of this fuzz process alone, in memory (/dev/shm) where the machine has it, removed at exit.
#include <filesystem>
#include <string>
#include <string_view>

namespace talvine::fuzz {

const std::filesystem::path& scratchDir();
// Writes bytes to a file of the scratch folder (replacing it); its path.
std::filesystem::path writeScratch(const std::string& name, std::string_view bytes);

} // namespace talvine::fuzz

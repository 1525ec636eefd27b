#pragma once
// What the backend keeps in its data folder besides the database: random secrets made on first use, and
// the name of the base configuration file the service was last started with, so that the operator
// commands lay the same layers under the folder's overrides as the service does.
#include <filesystem>
#include <string>

namespace talvine::backend {

// The secret in dir/name, made (random, readable by the owner only) when the file is missing.
std::string dataSecret(const std::filesystem::path& dir, const std::string& name);
// The --config file the service was last started with ("" for none).
std::string baseConfigFile(const std::filesystem::path& dir);
void recordBaseConfigFile(const std::filesystem::path& dir, const std::string& file);
// Whether users other than the owner may read the folder.
bool dataFolderOpenToOthers(const std::filesystem::path& dir);

} // namespace talvine::backend

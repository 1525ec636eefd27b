#pragma once
// A change of the live configuration, the one way both the command line (`config set`) and the
// operator console make it: the value read by the kind of the one already there, written where the
// service reads it (the data folder's overrides file, or the database's overrides with PostgreSQL),
// and kept in the store's history with who made it (when it changed the value).
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace talvine::backend {

class Store;

struct ConfigLayers {
    std::string baseFile;      // the --config file ("" for none)
    std::string overridesFile; // the data folder's config.json (unused with PostgreSQL)
};

// Throws std::runtime_error with a message for the operator when the value does not fit.
void changeConfig(Store& store, const ConfigLayers& layers, const std::string& key, const std::string& valueText,
                  const std::string& by, std::int64_t now);

// The configuration as the service sees it (with PostgreSQL its overrides come from the database).
nlohmann::json effectiveConfig(Store& store, const ConfigLayers& layers);

// The effective value at the key as JSON text ("" when there is none).
std::string configValueText(const ConfigLayers& layers, const std::string& key);

} // namespace talvine::backend

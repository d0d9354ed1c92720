/*
 * Maps step type names to factories through two parallel arrays: a type's position in TYPES is its
 * row in factories_, so the two must keep the same size and order. create goes through has, and
 * the schema is loaded apart from this, on demand.
 */
#include "src/missions/moteur/mission_registry.h"

#include <system_error>

namespace game::missions {

MissionRegistry::MissionRegistry(std::filesystem::path schema_path) : schema_path_(std::move(schema_path)) {}

int MissionRegistry::type_index(std::string_view type) {
    for (size_t i = 0; i < TYPES.size(); ++i) {
        if (TYPES[i] == type) return static_cast<int>(i);
    }
    return -1;
}

// Storing an empty factory clears the row again, after which has() answers false.
bool MissionRegistry::set(std::string_view type, Factory factory) {
    const int i = type_index(type);
    if (i < 0) return false;
    factories_[static_cast<size_t>(i)] = std::move(factory);
    return true;
}

bool MissionRegistry::has(std::string_view type) const {
    const int i = type_index(type);
    return i >= 0 && static_cast<bool>(factories_[static_cast<size_t>(i)]);
}

std::unique_ptr<MissionObjective> MissionRegistry::create(std::string_view type) const {
    // Calling an empty std::function throws, so this test must come before the call below; it also
    // guarantees an index of at least 0.
    if (!has(type)) return nullptr;
    return factories_[static_cast<size_t>(type_index(type))]();
}

const Json& MissionRegistry::schema() const {
    if (schema_) return *schema_;
    // A file missing or unreadable now gives the empty schema, and is tried again next time.
    std::error_code ec;
    // The error_code form of exists reports a file system failure as false instead of throwing.
    if (!schema_path_.empty() && std::filesystem::exists(schema_path_, ec)) {
        std::optional<Json> read = engine::io::read_json(schema_path_, "MissionRegistry");
        if (read && read->is_object()) schema_ = std::move(*read);
    }
    // A caller that was given empty_ keeps seeing {} after a later read succeeds, so ask again
    // instead of holding the reference.
    return schema_ ? *schema_ : empty_;
}

}  // namespace game::missions

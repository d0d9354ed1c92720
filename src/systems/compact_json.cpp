#include "src/systems/compact_json.h"

#include <nlohmann/json.hpp>

namespace game {
namespace {

// nlohmann::json keeps object keys in a sorted map.
nlohmann::json sorted(const engine::io::Json& value) {
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, item] : value.items()) out[key] = sorted(item);
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const engine::io::Json& item : value) out.push_back(sorted(item));
        return out;
    }
    if (value.is_number_float()) return value.get<double>();
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) return value.get<std::string>();
    return nullptr;
}

}  // namespace

std::string compact_json(const engine::io::Json& value) {
    return sorted(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace game

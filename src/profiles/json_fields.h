#pragma once
// Typed looks into free-form dictionaries (save sections, profile records): a key of the
// wrong type reads as missing, and a value that is not a dictionary holds no key.

#include <optional>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace game::json_fields {

using engine::io::Json;

[[nodiscard]] inline const Json* find(const Json& d, std::string_view key) {
    if (!d.is_object()) return nullptr;
    const auto it = d.find(key);
    return it == d.end() ? nullptr : &*it;
}

[[nodiscard]] inline std::optional<double> number(const Json& d, std::string_view key) {
    const Json* v = find(d, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

[[nodiscard]] inline const std::string* text(const Json& d, std::string_view key) {
    const Json* v = find(d, key);
    return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

// The dictionary under `key`, or an empty one.
[[nodiscard]] inline const Json& object_or_empty(const Json& d, std::string_view key) {
    const Json* v = find(d, key);
    return v && v->is_object() ? *v : engine::io::empty_object();
}

}  // namespace game::json_fields

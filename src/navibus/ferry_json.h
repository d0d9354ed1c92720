#pragma once
// Reading the ferry files' records: a value of the wrong form reads as the key's default.

#include <cmath>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace game::ferry_json {

using engine::io::Json;

// The value under `key` of an object, or nullptr (absent, or `d` is not an object).
inline const Json* find(const Json& d, std::string_view key) {
    if (!d.is_object()) return nullptr;
    const auto it = d.find(key);
    return it == d.end() ? nullptr : &*it;
}

inline std::string text(const Json& d, std::string_view key, std::string_view fallback = {}) {
    const Json* v = find(d, key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

// A finite number, else the fallback.
inline double number(const Json& v, double fallback) {
    if (!v.is_number()) return fallback;
    const double x = v.get<double>();
    return std::isfinite(x) ? x : fallback;
}

inline double number(const Json& d, std::string_view key, double fallback) {
    const Json* v = find(d, key);
    return v ? number(*v, fallback) : fallback;
}

// The array under `key`, or the shared empty array.
inline const Json& list(const Json& d, std::string_view key) {
    static const Json none = Json::array();
    const Json* v = find(d, key);
    return v && v->is_array() ? *v : none;
}

// The object under `key`, or the shared empty object.
inline const Json& object(const Json& d, std::string_view key) {
    const Json* v = find(d, key);
    return v && v->is_object() ? *v : engine::io::empty_object();
}

}  // namespace game::ferry_json

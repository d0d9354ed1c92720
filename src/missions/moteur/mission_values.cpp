/*
 * Reads values out of JSON without trusting their shape: a missing key, a wrong type or a parent
 * that is not an object leads to a fallback, an empty container or false. The readers all look
 * keys up through find_key and differ in the types they accept. list_of and dict_of return
 * references into their argument or to a shared empty value, so the argument must outlive the
 * result.
 */
#include "src/missions/moteur/mission_values.h"

#include <cmath>
#include <limits>

namespace game::missions {

namespace {

const Json& empty_array() {
    // Static, so that the reference given out by list_of stays valid after the call.
    static const Json array = Json::array();
    return array;
}

}  // namespace

// The pointer leads into d and is good only until d is changed or destroyed.
const Json* find_key(const Json& d, std::string_view key) {
    if (!d.is_object()) return nullptr;
    const auto it = d.find(key);
    return it == d.end() ? nullptr : &*it;
}

double real_of(const Json& d, std::string_view key, double fallback) {
    const Json* v = find_key(d, key);
    if (!v || !v->is_number()) return fallback;
    const double x = v->get<double>();
    // Infinity and NaN count as unusable, so callers can calculate with the result without testing
    // it.
    return std::isfinite(x) ? x : fallback;
}

bool has_real(const Json& d, std::string_view key) {
    const Json* v = find_key(d, key);
    return v && v->is_number() && std::isfinite(v->get<double>());
}

int64_t whole_from(double value) {
    // NaN fails every comparison and would slip past both limits below to the cast.
    if (std::isnan(value)) return 0;
    // The largest double below 2^63 and the smallest at -2^63 both cut safely.
    constexpr double hi = 9223372036854774784.0;
    constexpr double lo = -9223372036854775808.0;
    // Casting a double outside the int64_t range is undefined in C++, hence the limits first.
    // Inside them the cast cuts towards zero: 2.9 gives 2 and -2.7 gives -2.
    if (value >= hi) return static_cast<int64_t>(hi);
    if (value <= lo) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int64_t whole_from(const Json& value, int64_t fallback) {
    if (value.is_number_integer()) {
        // The JSON library keeps unsigned numbers as uint64_t, which can exceed int64_t; such a
        // value stops at the maximum instead of turning negative.
        if (value.is_number_unsigned()) {
            const uint64_t u = value.get<uint64_t>();
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(u);
        }
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double x = value.get<double>();
        // An infinite value takes the fallback here, whereas the overload for a plain double would
        // bring it to a limit.
        return std::isfinite(x) ? whole_from(x) : fallback;
    }
    return fallback;
}

int64_t whole_of(const Json& d, std::string_view key, int64_t fallback) {
    const Json* v = find_key(d, key);
    return v ? whole_from(*v, fallback) : fallback;
}

std::string text_of(const Json& d, std::string_view key, std::string_view fallback) {
    const Json* v = find_key(d, key);
    if (!v || !v->is_string()) return std::string(fallback);
    return v->get<std::string>();
}

bool bool_of(const Json& d, std::string_view key, bool fallback) {
    const Json* v = find_key(d, key);
    // Numbers are not read as booleans: a stored 1 gives the fallback.
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

const Json& list_of(const Json& d, std::string_view key) {
    const Json* v = find_key(d, key);
    return v && v->is_array() ? *v : empty_array();
}

const Json& dict_of(const Json& d, std::string_view key) {
    const Json* v = find_key(d, key);
    return v && v->is_object() ? *v : engine::io::empty_object();
}

bool list_has(const Json& list, std::string_view value) {
    if (!list.is_array()) return false;
    for (const Json& item : list) {
        if (item.is_string() && item.get_ref<const std::string&>() == value) return true;
    }
    return false;
}

// Further items are ignored, and the second number goes to out.y. out is written before the finite
// test, so use it only when the result is true.
bool xz_of(const Json& d, std::string_view key, glm::dvec2& out) {
    const Json* v = find_key(d, key);
    if (!v || !v->is_array() || v->size() < 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) return false;
    out = {(*v)[0].get<double>(), (*v)[1].get<double>()};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

bool point_of(const Json& d, std::string_view key, glm::dvec3& out) {
    const Json* v = find_key(d, key);
    if (!v || !v->is_array() || v->size() < 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        // All three types are checked before reading, since get<double> throws on a value such as
        // a text.
        if (!(*v)[i].is_number()) return false;
    }
    out = {(*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<double>()};
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

// These two write the array forms that xz_of and point_of read back.
Json xz_json(glm::dvec2 xz) { return Json::array({xz.x, xz.y}); }
Json point_json(glm::dvec3 p) { return Json::array({p.x, p.y, p.z}); }

}  // namespace game::missions

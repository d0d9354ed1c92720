/*
 * Turns a comma-separated list of "key=value" items into writes on a LightSettings, driven by one
 * constant table that ties each key to a value type and to a pointer to the member it sets.
 * apply() cuts the list, trims each item and looks its key up, then set() parses the text by the
 * row's type and writes through the pointer the row fills in. A value is parsed in full before
 * anything is written, so a refused item leaves the light as it was while its neighbours still
 * count.
 */
#include "src/essais/sun_overrides.h"

#include <array>
#include <charconv>
#include <cmath>

namespace game {

namespace {

using engine::render::LightSettings;

enum class Type { whole, real, flag };

// A row fills one of the five pointers, and it has to agree with `type`. set() tests the pointers
// of the whole and real kinds, but writes through `flag` without a test, so a flag row must fill
// that one.
struct Setting {
    std::string_view key;
    Type type;
    int LightSettings::*whole = nullptr;
    float LightSettings::*real = nullptr;
    bool LightSettings::*flag = nullptr;
    // These two reach into the light's nested directional_shadow, hence the separate pointer
    // types.
    int engine::render::DirectionalShadowSettings::*shadow_whole = nullptr;
    float engine::render::DirectionalShadowSettings::*shadow_real = nullptr;
};

using DS = engine::render::DirectionalShadowSettings;

// The rows are positional, so a shadow setting needs its nullptrs in front. The size is spelled
// out: a new row means raising 13 in both places.
const std::array<Setting, 13>& settings() {
    static const std::array<Setting, 13> table{{
        {"atlas", Type::whole, nullptr, nullptr, nullptr, &DS::atlas_size, nullptr},
        {"energy", Type::real, nullptr, &LightSettings::energy},
        {"specular", Type::real, nullptr, &LightSettings::specular},
        {"shadows", Type::flag, nullptr, nullptr, &LightSettings::shadows},
        {"shadow_opacity", Type::real, nullptr, &LightSettings::shadow_opacity},
        {"visible", Type::flag, nullptr, nullptr, &LightSettings::visible},
        {"splits", Type::whole, nullptr, nullptr, nullptr, &DS::splits, nullptr},
        {"max_distance", Type::real, nullptr, nullptr, nullptr, nullptr, &DS::max_distance},
        {"split_1", Type::real, nullptr, nullptr, nullptr, nullptr, &DS::split_1},
        {"split_2", Type::real, nullptr, nullptr, nullptr, nullptr, &DS::split_2},
        {"split_3", Type::real, nullptr, nullptr, nullptr, nullptr, &DS::split_3},
        {"bias", Type::real, nullptr, nullptr, nullptr, nullptr, &DS::bias},
        {"fade_start", Type::real, nullptr, nullptr, nullptr, nullptr, &DS::fade_start},
    }};
    return table;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// from_chars stops at the first character it cannot use, so the end is checked as well: "4096px"
// would otherwise read as 4096.
bool read_whole(std::string_view v, int& out) {
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// from_chars also reads "inf" and "nan"; isfinite() is what keeps them out of the light.
bool read_real(std::string_view v, float& out) {
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && std::isfinite(out);
}

bool read_flag(std::string_view v, bool& out) {
    if (v == "true") {
        out = true;
        return true;
    }
    if (v == "false") {
        out = false;
        return true;
    }
    return false;
}

// Sets one value of its own type; false when it does not read as that type.
bool set(const Setting& s, std::string_view v, LightSettings& sun) {
    switch (s.type) {
        case Type::whole: {
            int x = 0;
            // Whole settings start at 1: "splits=0" is refused, whereas a real may be zero or
            // negative.
            if (!read_whole(v, x) || x <= 0) return false;
            if (s.whole) sun.*s.whole = x;
            if (s.shadow_whole) sun.directional_shadow.*s.shadow_whole = x;
            return true;
        }
        case Type::real: {
            float x = 0.0f;
            if (!read_real(v, x)) return false;
            if (s.real) sun.*s.real = x;
            if (s.shadow_real) sun.directional_shadow.*s.shadow_real = x;
            return true;
        }
        case Type::flag: {
            bool x = false;
            if (!read_flag(v, x)) return false;
            sun.*s.flag = x;
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string_view> SunOverrides::keys() {
    std::vector<std::string_view> out;
    for (const Setting& s : settings()) out.push_back(s.key);
    return out;
}

SunOverrideResult SunOverrides::apply(std::string_view list, LightSettings& sun) {
    SunOverrideResult result;
    size_t start = 0;
    // `start` ends at size() + 1, which stops the loop. For "energy=2,,bias=0.1" (18 characters)
    // it goes 0, 9, 10, 19, and the item at 9 is empty and dropped.
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string_view item = trim(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        start = comma == std::string_view::npos ? list.size() + 1 : comma + 1;
        if (item.empty()) continue;
        // The first "=" splits the item, so "bias=1=2" has the value "1=2", which does not read as
        // a real.
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            result.refused.push_back("réglage sans « = » ignoré : " + std::string(item));
            continue;
        }
        const std::string_view key = trim(item.substr(0, eq));
        const std::string_view value = trim(item.substr(eq + 1));
        const Setting* found = nullptr;
        for (const Setting& s : settings()) {
            if (s.key == key) found = &s;
        }
        if (!found) {
            result.refused.push_back("réglage du soleil inconnu ignoré : " + std::string(key));
        } else if (!set(*found, value, sun)) {
            result.refused.push_back("valeur illisible pour " + std::string(key) + " : " + std::string(value));
        } else {
            // A key given twice is applied twice: the later value stays in the light, and both are
            // listed.
            result.applied.push_back({std::string(key), std::string(value)});
        }
    }
    return result;
}

}  // namespace game

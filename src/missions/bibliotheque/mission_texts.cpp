/*
 * Resolves a text value to a string for a tone: plain text, a "#key" into a table file, or an
 * object with one form per tone. The table is read on the first lookup that needs it and kept
 * until set_path() drops it. text() falls back widely to find some wording, while has_text()
 * answers strictly.
 */
#include "src/missions/bibliotheque/mission_texts.h"

#include <algorithm>
#include <cmath>

#include "engine/io/file_system.h"
#include "src/missions/moteur/mission_wording.h"

namespace game::missions {

namespace {

}  // namespace

MissionTexts::MissionTexts(std::filesystem::path table_path) : path_(std::move(table_path)) {}

void MissionTexts::set_path(std::filesystem::path table_path) {
    path_ = std::move(table_path);
    table_.reset();
}

int MissionTexts::rank(std::string_view tone) {
    for (size_t i = 0; i < TONES.size(); ++i) {
        if (TONES[i] == tone) return static_cast<int>(i);
    }
    return -1;
}

const Json& MissionTexts::table() const {
    if (!table_) {
        std::optional<Json> read;
        if (!path_.empty()) {
            if (const auto bytes = engine::io::read_file(path_)) read = engine::io::try_parse_json(*bytes).value;
        }
        // A missing or malformed file is kept as an empty table, so it is not read again at every
        // lookup.
        table_ = read && read->is_object() ? std::move(*read) : Json::object();
    }
    return *table_;
}

std::string MissionTexts::entry(std::string_view key) const {
    const Json* v = find_key(table(), key);
    if (!v) return {};
    return v->is_string() ? v->get<std::string>() : MissionWording::shown(*v);
}

std::string MissionTexts::text(const Json& value, std::string_view tone) const {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        // The entry found is returned as it stands: one that itself starts with "#" is not
        // followed.
        if (!s.empty() && s.front() == '#') return entry(std::string_view(s).substr(1));
        return s;
    }
    if (!value.is_object() || value.empty()) return {};
    int r = rank(tone);
    // An unknown tone is treated as rank 1, so ranks 1 and 0 are tried in that order.
    if (r < 0) r = 1;
    for (int i = r; i >= 0; --i) {
        if (const Json* v = find_key(value, TONES[static_cast<size_t>(i)])) return text(*v, tone);
    }
    // Nothing at or below the rank: take the lowest higher tone. From rank 0 with only rank 2
    // present, this finds rank 2.
    for (const std::string_view t : TONES) {
        if (const Json* v = find_key(value, t)) return text(*v, tone);
    }
    return text(value.begin().value(), tone);
}

bool MissionTexts::has_text(const Json& value, std::string_view tone) const {
    const int r = rank(tone);
    if (r < 0) return false;
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (s.empty()) return false;
        return s.front() != '#' || !entry(std::string_view(s).substr(1)).empty();
    }
    if (!value.is_object()) return false;
    for (int i = r; i >= 0; --i) {
        const std::string_view lower = TONES[static_cast<size_t>(i)];
        const Json* v = find_key(value, lower);
        // Asks again with the lower tone, so a nested object is judged at that level. Higher tones
        // do not count here, unlike in text().
        if (v && has_text(*v, lower)) return true;
    }
    return false;
}

std::string MissionTexts::engine_text(std::string_view key, const Json& args, std::string_view tone) const {
    const std::string full = "moteur." + std::string(key);
    const std::string form = text(Json("#" + full), tone);
    if (!args.is_array() || args.empty()) return form;
    return fill(form, args, full);
}

std::string MissionTexts::fill(std::string_view form, const Json& args, std::string_view key) const {
    return MissionWording::fill(form, args, key);
}

}  // namespace game::missions

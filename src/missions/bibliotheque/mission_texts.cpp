#include "src/missions/bibliotheque/mission_texts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/file_system.h"

namespace game::missions {

namespace {

std::string two_digits(int64_t n) {
    std::string s = std::to_string(n < 0 ? -n : n);
    if (s.size() < 2) s.insert(0, 1, '0');
    return n < 0 ? "-" + s : s;
}

}  // namespace

std::string MissionTexts::shown(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_float()) {
        const double x = v.get<double>();
        if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) return std::to_string(whole_from(x));
    }
    return engine::io::dump_json(v, {-1, ' '});
}

MissionTexts::MissionTexts(std::filesystem::path table_path) : path_(std::move(table_path)) {}

void MissionTexts::set_path(std::filesystem::path table_path) {
    path_ = std::move(table_path);
    table_.reset();
    warned_.clear();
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
        table_ = read && read->is_object() ? std::move(*read) : Json::object();
    }
    return *table_;
}

std::string MissionTexts::entry(std::string_view key) const {
    const Json* v = find_key(table(), key);
    if (!v) return {};
    return v->is_string() ? v->get<std::string>() : shown(*v);
}

std::string MissionTexts::text(const Json& value, std::string_view tone) const {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (!s.empty() && s.front() == '#') return entry(std::string_view(s).substr(1));
        return s;
    }
    if (!value.is_object() || value.empty()) return {};
    int r = rank(tone);
    if (r < 0) r = 1;
    for (int i = r; i >= 0; --i) {
        if (const Json* v = find_key(value, TONES[static_cast<size_t>(i)])) return text(*v, tone);
    }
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
    const size_t given = args.is_array() ? args.size() : 0;
    if (given == 0) return std::string(form);
    std::string out;
    out.reserve(form.size() + 16);
    size_t next = 0;
    size_t wanted = 0;
    for (size_t i = 0; i < form.size(); ++i) {
        const std::string_view rest = form.substr(i);
        size_t length = 0;
        char kind = 0;
        if (rest.starts_with("%s")) {
            length = 2;
            kind = 's';
        } else if (rest.starts_with("%d")) {
            length = 2;
            kind = 'd';
        } else if (rest.starts_with("%02d")) {
            length = 4;
            kind = '2';
        } else if (rest.starts_with("%%")) {
            out += '%';
            ++i;
            continue;
        }
        if (kind == 0) {
            out += form[i];
            continue;
        }
        ++wanted;
        if (next < given) {
            const Json& a = args[next++];
            if (kind == 's') {
                out += shown(a);
            } else {
                const int64_t n = a.is_number() ? whole_from(a, 0) : (a.is_boolean() && a.get<bool>() ? 1 : 0);
                out += kind == 'd' ? std::to_string(n) : two_digits(n);
            }
        } else {
            out += rest.substr(0, length);
        }
        i += length - 1;
    }
    if (wanted != given && warned_.insert(std::string(key)).second) {
        engine::log::warning("MissionLibrary", "texte « " + std::string(key) + " » : " + std::to_string(wanted) +
                                                   " valeurs attendues, " + std::to_string(given) + " données");
    }
    return out;
}

}  // namespace game::missions

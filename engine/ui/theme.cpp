/*
 * Builds a theme from JSON and answers look-ups of colours, numbers and style boxes in it. `load`
 * and `parse` both end in `from_json`, which sorts each value by its JSON type into the maps of
 * its entry. The typed getters share `find`, which walks from a variation through its bases and
 * then tries the control's base type. Loading problems yield an empty or partial theme rather than
 * a null pointer, so callers can query the result at once.
 */
#include "engine/ui/theme.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/io/json_file.h"

namespace engine::ui {

namespace {

using io::Json;

// Writes `out` only on success, so a caller's default survives an unreadable value.
bool read_color(const Json& v, Color& out) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        char* end = nullptr;
        const unsigned long bits = std::strtoul(s.c_str() + 1, &end, 16);
        if (*end != '\0') return false;
        // Six digits are moved up a byte and given full alpha, so both forms unpack alike:
        // "#ff8000" becomes 0xff8000ff, that is red 1, green 128/255, blue 0, alpha 1.
        const unsigned long rgba = s.size() == 7 ? (bits << 8 | 0xff) : bits;
        out = {static_cast<float>((rgba >> 24) & 0xff) / 255.0f, static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
               static_cast<float>((rgba >> 8) & 0xff) / 255.0f, static_cast<float>(rgba & 0xff) / 255.0f};
        return true;
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // The fourth component starts at 1, which makes a three-number colour opaque.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return false;
            c[i] = v[i].get<float>();
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return false;
}

float number_or(const Json& o, const char* key, float fallback) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<float>() : fallback;
}

StyleBox read_box(const Json& o) {
    StyleBox box;
    // The result is not needed: on failure the box keeps its transparent default.
    if (auto it = o.find("bg"); it != o.end()) read_color(*it, box.bg);
    if (auto it = o.find("border"); it != o.end()) read_color(*it, box.border);
    box.border_width = number_or(o, "border_width", 0);
    box.radius = number_or(o, "radius", 0);
    if (auto it = o.find("padding"); it != o.end()) {
        if (it->is_number()) {
            for (float& p : box.padding) p = it->get<float>();
        } else if (it->is_array() && it->size() == 4) {
            // An entry that is not a number counts as 0. An array of another length leaves all
            // four sides at 0.
            for (size_t i = 0; i < 4; ++i) box.padding[i] = (*it)[i].is_number() ? (*it)[i].get<float>() : 0.0f;
        }
    }
    return box;
}

}  // namespace

std::shared_ptr<Theme> Theme::load(const std::string& path) {
    const std::optional<Json> doc = io::read_json(path, "Theme");
    if (!doc) return std::make_shared<Theme>();
    return from_json(*doc, path);
}

std::shared_ptr<Theme> Theme::parse(std::string_view text, std::string_view origin) {
    const io::JsonParse parsed = io::try_parse_json(text);
    if (!parsed.value) {
        log::warning("Theme", std::string(origin) + " illisible : " + parsed.error);
        return std::make_shared<Theme>();
    }
    return from_json(*parsed.value, origin);
}

std::shared_ptr<Theme> Theme::from_json(const io::Json& doc, std::string_view origin) {
    auto theme = std::make_shared<Theme>();
    if (!doc.is_object()) {
        log::warning("Theme", std::string(origin) + " n'est pas un objet");
        return theme;
    }
    // Reads one section into `into`. A missing section is skipped silently, and a bad entry or
    // value costs only itself, with a warning, while the rest is still read.
    const auto read_entries = [&](const char* section, std::map<std::string, Entry, std::less<>>& into, bool variation) {
        const auto sec = doc.find(section);
        if (sec == doc.end() || !sec->is_object()) return;
        for (auto it = sec->begin(); it != sec->end(); ++it) {
            if (!it->is_object()) {
                log::warning("Theme", std::string(origin) + " : « " + it.key() + " » n'est pas un objet");
                continue;
            }
            Entry e;
            for (auto f = it->begin(); f != it->end(); ++f) {
                Color c;
                // "base" is special only in a variation and only as a string. The order of the
                // tests decides the kind: numbers are constants, objects are boxes, and what
                // remains must read as a colour.
                if (f.key() == "base" && variation && f->is_string()) {
                    e.base = f->get<std::string>();
                } else if (f->is_number()) {
                    e.constants[f.key()] = f->get<float>();
                } else if (f->is_object()) {
                    e.boxes[f.key()] = read_box(*f);
                } else if (read_color(*f, c)) {
                    e.colors[f.key()] = c;
                } else {
                    log::warning("Theme", std::string(origin) + " : valeur illisible « " + it.key() + "." + f.key() + " »");
                }
            }
            if (variation && e.base.empty()) {
                log::warning("Theme", std::string(origin) + " : la variante « " + it.key() + " » n'a pas de base");
            }
            // A variation without a base is kept all the same; its own values still apply, and
            // look-ups then go on to the control's base type.
            into[it.key()] = std::move(e);
        }
    };
    read_entries("types", theme->types_, false);
    read_entries("variations", theme->variations_, true);
    return theme;
}

// Variations are searched first, so one named like a base type hides it here.
const Theme::Entry* Theme::entry(std::string_view type) const {
    if (auto it = variations_.find(type); it != variations_.end()) return &it->second;
    if (auto it = types_.find(type); it != types_.end()) return &it->second;
    return nullptr;
}

// `pick` selects which map of an entry to search, so one walk serves all three kinds of value. For
// "NavButton" based on "Button", a key missing from the first is looked up in the second. The
// pointer returned leads into the theme's own maps, so it must not outlive the theme.
template <class T, class Pick>
const T* Theme::find(std::string_view type, std::string_view base, std::string_view key, Pick pick) const {
    // A variation, its bases in turn (a few deep, so that a loop in the file ends), the base type.
    std::string_view name = type;
    for (int depth = 0; depth < 8 && !name.empty(); ++depth) {
        const Entry* e = entry(name);
        if (!e) break;
        const auto& values = pick(*e);
        if (auto it = values.find(key); it != values.end()) return &it->second;
        if (e->base.empty()) break;
        name = e->base;
    }
    // Also reached when `type` is unknown, so a control with a misspelt variation still gets the
    // look of its base type. Only `types_` is searched here.
    if (!base.empty() && base != type) {
        if (auto t = types_.find(base); t != types_.end()) {
            const auto& values = pick(t->second);
            if (auto it = values.find(key); it != values.end()) return &it->second;
        }
    }
    return nullptr;
}

Color Theme::color(std::string_view type, std::string_view base, std::string_view key, Color fallback) const {
    const Color* c = find<Color>(type, base, key, [](const Entry& e) -> const auto& { return e.colors; });
    return c ? *c : fallback;
}

float Theme::constant(std::string_view type, std::string_view base, std::string_view key, float fallback) const {
    const float* v = find<float>(type, base, key, [](const Entry& e) -> const auto& { return e.constants; });
    return v ? *v : fallback;
}

const StyleBox* Theme::style_box(std::string_view type, std::string_view base, std::string_view key) const {
    return find<StyleBox>(type, base, key, [](const Entry& e) -> const auto& { return e.boxes; });
}

bool Theme::has_type(std::string_view type) const { return entry(type) != nullptr; }

// For a variation the view points into the theme; for a base type it is the caller's own `type`,
// and lasts only as long as that string.
std::string_view Theme::base_of(std::string_view type) const {
    if (auto it = variations_.find(type); it != variations_.end()) return it->second.base;
    if (types_.find(type) != types_.end()) return type;
    return {};
}

}  // namespace engine::ui

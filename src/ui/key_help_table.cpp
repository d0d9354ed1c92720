/*
 * Turns a JSON table of contexts and their key entries into the texts and glyphs that the key help
 * shows. `load_table` reads the file, passes it through `normalise` and caches the result; the
 * other methods take the table or an entry as an argument and expect the normalised shape. An
 * entry names its input by actions, fixed keys or a mouse gesture, and `glyphs` resolves these
 * against the current input map, so a rebound key shows without reloading the table.
 * `commands_sections` combines the filters, glyphs and labels into lists, while the invite
 * functions work on plain text alone.
 */
#include "src/ui/key_help_table.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/input/input.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/profiles/content_policy.h"
#include "src/services/key_bindings.h"

namespace game {

using engine::io::Json;
namespace in = engine::input;

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Maps the input system's key names to the text shown on the key. A name that is not listed is
// shown as it stands, so "E" stays "E".
constexpr Pair KEY_NAMES[] = {
    {"Space", "Espace"},      {"Shift", "Maj"},       {"Escape", "Échap"},    {"Enter", "Entrée"},
    {"Kp Enter", "Entrée"},   {"Ctrl", "Ctrl"},       {"Tab", "Tab"},         {"Backspace", "Retour arr."},
    {"Delete", "Suppr"},      {"Home", "Début"},      {"Up", "↑"},            {"Down", "↓"},
    {"Left", "←"},            {"Right", "→"},         {"CapsLock", "Verr. maj"}, {"Alt", "Alt"},
    {"PageUp", "Page ↑"},     {"PageDown", "Page ↓"}, {"Insert", "Inser"},    {"End", "Fin"},
};

// The left column is the vocabulary of an entry's "souris" field. "bouger" can only come from
// there, because `mouse_gesture` never returns it for a binding.
constexpr Pair MOUSE_TEXTS[] = {{"bouger", "Souris"},
                                {"gauche", "Clic gauche"},
                                {"droit", "Clic droit"},
                                {"milieu", "Clic du milieu"},
                                {"molette", "Molette"}};

// The result points into the table or at `fallback`, so the caller's fallback text must outlive
// it; the callers here copy it at once.
std::string_view lookup(std::span<const Pair> table, std::string_view key, std::string_view fallback) {
    for (const Pair& p : table) {
        if (p.first == key) return p.second;
    }
    return fallback;
}

std::string_view mouse_gesture(in::MouseButton b) {
    switch (b) {
        case in::MouseButton::right: return "droit";
        case in::MouseButton::middle: return "milieu";
        // Both wheel directions give one gesture, so two actions bound to wheel up and wheel down
        // get the same text.
        case in::MouseButton::wheel_up:
        case in::MouseButton::wheel_down: return "molette";
        default: return "gauche";
    }
}

std::string pad_button_text(in::JoyButton b) {
    switch (b) {
        case in::JoyButton::a: return "A";
        case in::JoyButton::b: return "B";
        case in::JoyButton::x: return "X";
        case in::JoyButton::y: return "Y";
        case in::JoyButton::start: return "Start";
        case in::JoyButton::back: return "Select";
        case in::JoyButton::left_stick: return "Stick gauche";
        case in::JoyButton::right_stick: return "Stick droit";
        case in::JoyButton::dpad_up: return "Croix haut";
        case in::JoyButton::dpad_down: return "Croix bas";
        case in::JoyButton::dpad_left: return "Croix gauche";
        case in::JoyButton::dpad_right: return "Croix droite";
        case in::JoyButton::left_shoulder: return "LB";
        case in::JoyButton::right_shoulder: return "RB";
        default: return "Bouton " + std::to_string(static_cast<int>(b));
    }
}

std::string pad_axis_text(in::JoyAxis a) {
    switch (a) {
        case in::JoyAxis::left_x:
        // The two axes of a stick share a text, so four movement actions on the left stick can
        // come down to one "Stick gauche" in `glyphs`.
        case in::JoyAxis::left_y: return "Stick gauche";
        case in::JoyAxis::right_x:
        case in::JoyAxis::right_y: return "Stick droit";
        case in::JoyAxis::trigger_left: return "LT";
        case in::JoyAxis::trigger_right: return "RT";
        default: return "Axe " + std::to_string(static_cast<int>(a));
    }
}

// A value of the wrong type reads the same as a missing one: an empty string.
std::string text_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Joins the single field and the list field, the single one first. Empty and non-string values are
// dropped, but duplicates stay: with "touche" as "E" and "touches" as ["F", 3, ""], the result is
// E, F.
std::vector<std::string> texts_of(const Json& o, const char* one, const char* many) {
    std::vector<std::string> out;
    if (std::string t = text_of(o, one); !t.empty()) out.push_back(std::move(t));
    const auto it = o.find(many);
    if (it != o.end() && it->is_array()) {
        for (const Json& v : *it) {
            if (v.is_string() && !v.get<std::string>().empty()) out.push_back(v.get<std::string>());
        }
    }
    return out;
}

std::string trim(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// The cached table and the path it was read from.
struct Cache {
    std::filesystem::path path;
    Json table;
    // Tells an unused cache from one loaded from an empty path.
    bool loaded = false;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Static, so the functions that return a reference have something lasting to refer to when they
// find nothing.
const Json& empty_table() {
    static const Json empty = Json::object();
    return empty;
}

}  // namespace

// ---------------------------------------------------------------- the table

Json KeyHelpTable::normalise(const Json& data) {
    // A result without "contextes" is the failure signal that `load_table` checks for. An empty
    // "contextes" array is valid and passes.
    if (!data.is_object()) return Json::object();
    const auto contexts = data.find("contextes");
    if (contexts == data.end() || !contexts->is_array()) return Json::object();
    Json out = Json::object();
    const auto version = data.find("version");
    out["version"] = version != data.end() && version->is_number() ? static_cast<int>(version->get<double>()) : 1;
    Json kept = Json::array();
    for (const Json& c : *contexts) {
        if (!c.is_object() || text_of(c, "id").empty()) continue;
        const auto entries = c.find("touches");
        if (entries == c.end() || !entries->is_array()) continue;
        // The whole context is copied and only "touches" is replaced, so other fields such as
        // "titre" and "bandeau_seul" survive. A context whose entries are all rejected stays, with
        // an empty list.
        Json copy = c;
        Json taken = Json::array();
        for (const Json& e : *entries) {
            if (e.is_object() && !text_of(e, "id").empty() && !text_of(e, "libelle").empty()) taken.push_back(e);
        }
        copy["touches"] = std::move(taken);
        kept.push_back(std::move(copy));
    }
    out["contextes"] = std::move(kept);
    int after = DEFAULT_LEARNED_AFTER;
    const auto learned = data.find("appris_apres");
    if (learned != data.end() && learned->is_number() && std::isfinite(learned->get<double>())) {
        // The clamp keeps the cast within int range, and the result is at least 1: 2.9 gives 2,
        // while 0 and -5 give 1. A missing or non-numeric value keeps the default.
        after = std::max(1, static_cast<int>(std::clamp(std::trunc(learned->get<double>()), -1e6, 1e6)));
    }
    out["appris_apres"] = after;
    return out;
}

const Json& KeyHelpTable::load_table(const std::filesystem::path& path) {
    Cache& c = cache();
    // One table is cached at a time. Loading another path replaces it, so references into the old
    // table must not be kept across such a call.
    if (c.loaded && c.path == path) return c.table;
    const std::optional<std::string> bytes = engine::io::read_file(path);
    // Failures return before the cache is touched: the table loaded earlier stays cached, and the
    // next call for this path reads the file again.
    if (!bytes) {
        engine::log::warning("KeyHelpTable", engine::format("table absente (%s)", path.string().c_str()));
        return empty_table();
    }
    const engine::io::JsonParse parsed = engine::io::try_parse_json(*bytes);
    Json table = parsed.value ? normalise(*parsed.value) : Json::object();
    if (!table.contains("contextes")) {
        engine::log::warning("KeyHelpTable", engine::format("table illisible (%s)", path.string().c_str()));
        return empty_table();
    }
    c.path = path;
    c.table = std::move(table);
    c.loaded = true;
    return c.table;
}

const Json& KeyHelpTable::load_table() {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(PATH);
    // When the data folder gives no path, the bare relative path is tried, which resolves against
    // the working directory.
    return load_table(path ? *path : std::filesystem::path(PATH));
}

// References that `context` returned into the cached table are no longer valid after this.
void KeyHelpTable::clear_cache() { cache() = Cache{}; }

// The result refers into `table`, which must outlive it. If two contexts share an id, the first
// wins; an unknown id gives an empty object.
const Json& KeyHelpTable::context(const Json& table, std::string_view id) {
    const auto contexts = table.find("contextes");
    if (contexts != table.end() && contexts->is_array()) {
        for (const Json& c : *contexts) {
            if (c.is_object() && text_of(c, "id") == id) return c;
        }
    }
    return empty_table();
}

int KeyHelpTable::learned_after(const Json& table) {
    const auto it = table.find("appris_apres");
    return it != table.end() && it->is_number_integer() ? it->get<int>() : DEFAULT_LEARNED_AFTER;
}

// ---------------------------------------------------------------- entries

std::vector<std::string> KeyHelpTable::entry_actions(const Json& entry) { return texts_of(entry, "action", "actions"); }

std::vector<std::string> KeyHelpTable::entry_fixed_keys(const Json& entry) {
    return texts_of(entry, "touche", "touches");
}

bool KeyHelpTable::entry_available(const Json& entry) {
    const std::vector<std::string> actions = entry_actions(entry);
    const in::InputMap& map = in::Input::map();
    // One unknown action makes the whole entry unavailable, even if it also has fixed keys.
    // `all_of` is true for an empty list, so the return below still has to check that the entry
    // names some input.
    if (!std::all_of(actions.begin(), actions.end(), [&map](const std::string& a) { return map.has_action(a); })) {
        return false;
    }
    return !actions.empty() || !entry_fixed_keys(entry).empty() || !text_of(entry, "souris").empty();
}

bool KeyHelpTable::entry_allowed(const Json& entry, std::string_view kind) {
    // The permission and the audience list must both agree. A missing "profils" lets every
    // audience through, but an empty array lets none through, since `any_of` finds no match.
    if (const std::string permit = text_of(entry, "permis"); !permit.empty()) {
        if (!ContentPolicy::kind_allows(kind, permit)) return false;
    }
    const auto kinds = entry.find("profils");
    if (kinds != entry.end() && kinds->is_array()) {
        return std::any_of(kinds->begin(), kinds->end(),
                           [kind](const Json& k) { return k.is_string() && k.get<std::string>() == kind; });
    }
    return true;
}

std::string KeyHelpTable::press_signature(const Json& entry) {
    // The prefix keeps an action named "E" apart from a fixed key "E". Only the first kind present
    // counts, so an entry with actions is identified by them even if it also has a mouse gesture.
    if (const auto actions = entry_actions(entry); !actions.empty()) return "a:" + engine::join(actions, ",");
    if (const auto keys = entry_fixed_keys(entry); !keys.empty()) return "t:" + engine::join(keys, ",");
    return "s:" + text_of(entry, "souris");
}

std::vector<KeyHelpTable::Section> KeyHelpTable::commands_sections(const Json& table, std::string_view kind, bool pad,
                                                                   bool test_mode) {
    std::vector<Section> out;
    const auto contexts = table.find("contextes");
    if (contexts == table.end() || !contexts->is_array()) return out;
    for (const Json& c : *contexts) {
        if (!c.is_object() || flag_of(c, "bandeau_seul")) continue;
        const auto entries = c.find("touches");
        if (entries == c.end() || !entries->is_array()) continue;
        Section section;
        section.id = text_of(c, "id");
        section.title = text_of(c, "titre");
        if (section.title.empty()) section.title = section.id;
        // Duplicates are judged within one section only. Two entries with the same input and the
        // same label give one line, the first; the same input with another label, or the same
        // label with another input, gives two.
        std::vector<std::pair<std::string, std::string>> listed;  // press signature, text
        for (const Json& e : *entries) {
            if (!entry_available(e) || !entry_allowed(e, kind)) continue;
            if (flag_of(e, "mode_test") && !test_mode) continue;
            std::string label = text_of(e, "libelle_long");
            if (label.empty()) label = text_of(e, "libelle");
            // The label is copied into the pair because it is moved into the line further down.
            std::pair<std::string, std::string> seen{press_signature(e), label};
            if (std::find(listed.begin(), listed.end(), seen) != listed.end()) continue;
            listed.push_back(std::move(seen));
            Line line;
            line.id = text_of(e, "id");
            line.glyphs = glyphs(e, pad);
            line.keys = keys_text(line.glyphs);
            line.label = std::move(label);
            section.lines.push_back(std::move(line));
        }
        // A context whose entries were all filtered out leaves no empty heading.
        if (!section.lines.empty()) out.push_back(std::move(section));
    }
    return out;
}

// ---------------------------------------------------------------- key names

std::string KeyHelpTable::key_name_text(std::string_view platform_name) {
    return std::string(lookup(KEY_NAMES, platform_name, platform_name));
}

std::string KeyHelpTable::key_text(in::KeyCode code) { return key_name_text(in::key_name(code)); }

KeyGlyph KeyHelpTable::action_glyph(std::string_view action, bool pad) {
    const in::InputMap& map = in::Input::map();
    if (!map.has_action(action)) return {};
    // The first usable binding of each kind is kept, so the order of the bindings decides between
    // two keys. Buttons and axes compete for the same pad slot.
    KeyGlyph key, mouse, pad_glyph;
    for (const in::InputBinding& b : map.bindings(action)) {
        if (b.kind == in::BindingKind::key && key.empty()) {
            const in::KeyCode code = KeyBindings::key_code_of(b);
            // A binding without a key code leaves `key` empty, so a later key binding can still
            // fill it.
            if (code != in::KEY_NONE) {
                if (std::string text = key_text(code); !text.empty()) key = {"key", std::move(text), ""};
            }
        } else if (b.kind == in::BindingKind::mouse_button && mouse.empty()) {
            const std::string_view gesture = mouse_gesture(b.mouse_button);
            mouse = {"mouse", std::string(lookup(MOUSE_TEXTS, gesture, "Souris")), std::string(gesture)};
        } else if (b.kind == in::BindingKind::joy_button && pad_glyph.empty()) {
            pad_glyph = {"pad", pad_button_text(b.joy_button), ""};
        } else if (b.kind == in::BindingKind::joy_axis && pad_glyph.empty()) {
            pad_glyph = {"pad", pad_axis_text(b.axis), ""};
        }
    }
    // With Space, a left click and button A bound, `pad` gives "A", otherwise "Espace". Either way
    // an action bound on one device alone still gets a glyph, and an action with no usable binding
    // gives an empty one.
    if (pad && !pad_glyph.empty()) return pad_glyph;
    if (!key.empty()) return key;
    if (!mouse.empty()) return mouse;
    return pad_glyph;
}

std::vector<KeyGlyph> KeyHelpTable::glyphs(const Json& entry, bool pad) {
    std::vector<KeyGlyph> out;
    if (pad) {
        // With a pad, a "manette" array replaces everything derived from the bindings. Even an
        // empty array does so, and `keys_text` then shows the unassigned text.
        const auto names = entry.find("manette");
        if (names != entry.end() && names->is_array()) {
            for (const Json& n : *names) {
                if (n.is_string()) out.push_back({"pad", n.get<std::string>(), ""});
            }
            return out;
        }
    }
    for (const std::string& action : entry_actions(entry)) {
        KeyGlyph g = action_glyph(action, pad);
        // One action without a binding empties the whole entry: if three of four movement keys are
        // bound, the entry shows as unassigned rather than as three keys.
        if (g.empty()) return {};
        // Actions that share an input show it once, at its first position.
        if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(std::move(g));
    }
    for (const std::string& key : entry_fixed_keys(entry)) out.push_back({"key", key_name_text(key), ""});
    if (const std::string gesture = text_of(entry, "souris"); !gesture.empty()) {
        out.push_back({"mouse", std::string(lookup(MOUSE_TEXTS, gesture, "Souris")), gesture});
    }
    return out;
}

std::string KeyHelpTable::keys_text(std::span<const KeyGlyph> glyphs) {
    if (glyphs.empty()) return std::string(UNASSIGNED);
    std::string out;
    for (const KeyGlyph& g : glyphs) {
        if (!out.empty()) out += ' ';
        out += g.text;
    }
    return out;
}

std::string KeyHelpTable::keys_text(const Json& entry, bool pad) { return keys_text(glyphs(entry, pad)); }

// ---------------------------------------------------------------- invites

std::string KeyHelpTable::short_invite(std::string_view text) {
    if (text.empty()) return {};
    std::string_view rest = text;
    // Drops a short leading key name: "E : ouvrir" leaves "ouvrir". The limit of 12 counts bytes,
    // and an accented letter takes two in UTF-8; a separator further along is treated as part of
    // the sentence and stays.
    if (const size_t at = text.find(" : "); at != std::string_view::npos && at <= 12) rest = text.substr(at + 3);
    std::string s = trim(rest);
    // Decoded so that lengths and cuts count characters and can't split a multi-byte letter.
    std::u32string chars = engine::utf8::decode(s);
    // Only a long text that ends in a parenthesis is shortened; any other stays whole, whatever
    // its length.
    if (chars.size() > INVITE_MAX && chars.back() == U')') {
        const std::u32string_view view(chars);
        const size_t paren = view.find(U" (", 1);
        if (paren != std::u32string_view::npos) {
            // The search starts at character 22 and the cut falls on a space, so no word is
            // broken. Without a space from there on, the text is left as it is.
            const size_t space = view.find(U' ', 22);
            if (space != std::u32string_view::npos) {
                std::string cut = trim(engine::utf8::encode(view.substr(0, space)));
                cut += "…)";
                chars = engine::utf8::decode(cut);
            }
        }
    }
    // Trimming can leave nothing, as with "E : ", hence the test before the first character is
    // touched.
    if (!chars.empty()) chars[0] = engine::utf8::to_upper(chars[0]);
    return engine::utf8::encode(chars);
}

bool KeyHelpTable::line_wanted(std::string_view text, std::span<const std::string> capsules) {
    if (text.empty()) return false;
    if (capsules.empty()) return true;
    // The text is unwanted when a capsule already ends with the same invite, whatever key it
    // shows: "E : ouvrir" gives the tail ": Ouvrir", which matches the capsule "A : Ouvrir". The
    // comparison is case-sensitive, so a capsule ending in ": ouvrir" does not match.
    const std::string tail = ": " + short_invite(text);
    return std::none_of(capsules.begin(), capsules.end(),
                        [&tail](const std::string& c) { return std::string_view(c).ends_with(tail); });
}

}  // namespace game

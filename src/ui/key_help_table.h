#pragma once
// KeyHelpTable: the key-help table (data/aide_touches.json) and the names of keys. The table
// holds contexts (a situation of the player, a screen), each with its entries: a label and what
// to press, as input actions of the player's bindings, fixed keys by their English name, or a
// mouse gesture. The pause menu's "Commandes" page lists it section by section.
//
// Every key the key help names is a glyph, {kind "key", "mouse" or "pad", text, button}, read
// from the player's own bindings; KeyCapsules draws them. Main thread only.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/keys.h"
#include "engine/io/json_file.h"

namespace game {

struct KeyGlyph {
    std::string kind;    // "key", "mouse" or "pad"; "" for no glyph
    std::string text;    // what is written on it
    std::string button;  // a mouse glyph's gesture ("bouger", "gauche"...), else ""
    [[nodiscard]] bool empty() const { return kind.empty(); }
    bool operator==(const KeyGlyph&) const = default;
};

class KeyHelpTable {
public:
    static constexpr std::string_view PATH = "aide_touches.json";  // in the data folder
    static constexpr std::string_view UNASSIGNED = "non attribuée";
    static constexpr int DEFAULT_LEARNED_AFTER = 3;
    static constexpr size_t INVITE_MAX = 24;

    struct Line {
        std::string id;
        std::string keys;  // the glyph texts joined by one space, or UNASSIGNED
        std::vector<KeyGlyph> glyphs;
        std::string label;
        bool operator==(const Line&) const = default;
    };
    struct Section {
        std::string id;
        std::string title;
        std::vector<Line> lines;
    };

    // --- the table
    // The table read from `path`, from the cache when that path was read last; {} (and nothing
    // cached, so the next call looks again) when the file is missing or unreadable.
    [[nodiscard]] static const engine::io::Json& load_table(const std::filesystem::path& path);
    [[nodiscard]] static const engine::io::Json& load_table();
    // The loading rules applied to parsed JSON: contexts with an id and a "touches" list, in
    // them entries with an id and a label; {} without a "contextes" list.
    [[nodiscard]] static engine::io::Json normalise(const engine::io::Json& data);
    // The first context of that id, else {}.
    [[nodiscard]] static const engine::io::Json& context(const engine::io::Json& table, std::string_view id);
    [[nodiscard]] static int learned_after(const engine::io::Json& table);

    // --- entries
    [[nodiscard]] static std::vector<std::string> entry_actions(const engine::io::Json& entry);
    [[nodiscard]] static std::vector<std::string> entry_fixed_keys(const engine::io::Json& entry);
    // Every action of the entry exists in the bindings, and it has something to press.
    [[nodiscard]] static bool entry_available(const engine::io::Json& entry);
    // The audience is granted the entry's "permis" and listed in its "profils" (when it has them).
    [[nodiscard]] static bool entry_allowed(const engine::io::Json& entry, std::string_view kind);
    // "a:" and the actions, else "t:" and the fixed keys, else "s:" and the gesture.
    [[nodiscard]] static std::string press_signature(const engine::io::Json& entry);
    // The "Commandes" page's sections: every context not marked "bandeau_seul", with the entries
    // available and allowed for the audience ("mode_test" ones only in test mode), one line per
    // distinct press and text, no empty section.
    [[nodiscard]] static std::vector<Section> commands_sections(const engine::io::Json& table, std::string_view kind,
                                                                bool pad = false, bool test_mode = false);

    // --- key names
    // What to press for an entry; empty when one of its actions has no key at all.
    [[nodiscard]] static std::vector<KeyGlyph> glyphs(const engine::io::Json& entry, bool pad = false);
    // The glyph of one input action; empty when the action does not exist or is bound to nothing.
    [[nodiscard]] static KeyGlyph action_glyph(std::string_view action, bool pad = false);
    // The French name of a key ("Espace"), else the platform's own ("A", "F1").
    [[nodiscard]] static std::string key_text(engine::input::KeyCode code);
    [[nodiscard]] static std::string key_name_text(std::string_view platform_name);
    [[nodiscard]] static std::string keys_text(std::span<const KeyGlyph> glyphs);
    [[nodiscard]] static std::string keys_text(const engine::io::Json& entry, bool pad = false);

    // --- invites ("E : monter (ligne 2 → Gare maritime)")
    // What follows the key when " : " comes early, trimmed, a long parenthesis cut, capitalised.
    [[nodiscard]] static std::string short_invite(std::string_view text);
    // False for an empty text and when a capsule already ends with ": " and its short form.
    [[nodiscard]] static bool line_wanted(std::string_view text, std::span<const std::string> capsules);

    // Forgets the cached table (tests that rewrite the file).
    static void clear_cache();
};

}  // namespace game

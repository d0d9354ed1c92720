#pragma once
// PhoneApps: the phone's app table, data/telephone_applis.json, and its rules. Each entry names
// an app of the home screen: its tile's name, letter and colour, the sibling node that opens
// ("noeud") or the group whose first node only answers with a message ("groupe"), a rule that
// hides the tile, a badge rule and the messages. Shared by the home screen and the key routing.
//
// A rule {"methode", "valeurs"} matches when the node exists, answers the operation (see
// PhoneQueries) and its result is one of the values; anything else never matches.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/io/json_file.h"
#include "engine/ui/canvas_types.h"

namespace game {

struct PhoneAppEntry {
    std::string id;
    std::string nom;
    std::string noeud;   // "" for none
    std::string groupe;  // "" for none
    std::string lettre;  // the first character of "nom" when the table gives none
    engine::ui::Color couleur{0.5f, 0.5f, 0.5f, 1.0f};  // grey when unreadable
    engine::io::Json masquee_si;  // null for none
    engine::io::Json pastille;
    engine::io::Json messages;
    bool has_noeud = false;
    // Set on the visible entries: the app's node.
    engine::ObjectRef<engine::Node> node;
};

class PhoneApps {
public:
    static constexpr const char* PATH = "telephone_applis.json";  // in the data folder
    static constexpr const char* DEFAULT_BADGE = "!";

    using Resolver = std::function<engine::Node*(const PhoneAppEntry&)>;

    // The entries kept from the file (default: the data folder's table). A missing or unreadable
    // table gives none and warns; entries without "id", "nom" or an app to reach are left out
    // with one warning for the read.
    [[nodiscard]] static std::vector<PhoneAppEntry> load_table(const std::string& path = "");
    // The same from a parsed document; `origin` names it in the warnings.
    [[nodiscard]] static std::vector<PhoneAppEntry> read_table(const engine::io::Json& doc, const std::string& origin);

    // In table order, the entries whose node resolves and that no "masquee_si" rule hides, each
    // with its node.
    [[nodiscard]] static std::vector<PhoneAppEntry> available(const std::vector<PhoneAppEntry>& table,
                                                              const Resolver& resolve);
    [[nodiscard]] static bool matches(const engine::Object* node, const engine::io::Json& rule);
    [[nodiscard]] static std::string badge_of(const PhoneAppEntry& entry);
    [[nodiscard]] static bool active_of(const PhoneAppEntry& entry);
    // The first active entry, else 0.
    [[nodiscard]] static size_t preselect(const std::vector<PhoneAppEntry>& shown);
    [[nodiscard]] static bool opens(const PhoneAppEntry& entry) { return entry.has_noeud; }
    // The message of a tile that does not open: the "textes" value for the node's answer, else
    // the app's name.
    [[nodiscard]] static std::string message_of(const PhoneAppEntry& entry);
    // The index after a move in a grid of `columns`; it stays when there is no entry, when the
    // next index falls outside, and when a sideways move would change rows.
    [[nodiscard]] static size_t move(size_t selected, size_t count, size_t columns, int dx, int dy);
};

}  // namespace game

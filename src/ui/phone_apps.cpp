/*
 * Turns the JSON table of apps into entries and answers the home screen's questions about them.
 * load_table() reads and parses the file and read_table() keeps the usable entries; available()
 * then gives copies that carry their node, which badge_of(), active_of() and message_of() rely on.
 * The hiding and badge rules both go through matches(). Bad data does not stop the read: it ends
 * in a warning, a default or a rule that does not match.
 */
#include "src/ui/phone_apps.h"

#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "src/ui/contracts/phone_app_contract.h"
#include "src/ui/gps_places.h"

namespace game {
namespace {

using engine::io::Json;

// A missing key and a value of another type both give "", so a number under "id" counts as no id.
std::string text_at(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Null stands for an absent rule; matches() and message_of() check for an object before they read
// one.
Json value_at(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    return it != entry.end() ? *it : Json();
}

// The first character of a UTF-8 text, whole.
std::string first_character(const std::string& s) {
    if (s.empty()) return {};
    // The lead byte tells the length in bytes: "École" starts with 0xC3, so 2 bytes are kept and
    // the letter is not cut in half.
    const auto lead = static_cast<unsigned char>(s[0]);
    size_t n = 1;
    if (lead >= 0xF0) n = 4;
    else if (lead >= 0xE0) n = 3;
    else if (lead >= 0xC0) n = 2;
    return s.substr(0, std::min(n, s.size()));
}

// Null for a null node as well as for one without the interface, so callers need a single check.
const PhoneQueries* queries_of(const engine::Object* node) { return dynamic_cast<const PhoneQueries*>(node); }
const PhoneAppContract* app_of(const engine::Object* node) { return dynamic_cast<const PhoneAppContract*>(node); }

}  // namespace

std::vector<PhoneAppEntry> PhoneApps::load_table(const std::string& path) {
    const std::string file = path.empty() ? (engine::os::Folders::data_dir() / PATH).string() : path;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::log::warning("PhoneApps", "table des applis illisible (" + file + ")");
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    const engine::io::JsonParse parsed = engine::io::try_parse_json(text.str());
    if (!parsed.value) {
        engine::log::warning("PhoneApps", "table des applis illisible (" + file + " : " + parsed.error + ")");
        return {};
    }
    return read_table(*parsed.value, file);
}

std::vector<PhoneAppEntry> PhoneApps::read_table(const Json& doc, const std::string& origin) {
    const auto list = doc.is_object() ? doc.find("applis") : doc.end();
    if (!doc.is_object() || list == doc.end() || !list->is_array()) {
        engine::log::warning("PhoneApps", "table des applis illisible (" + origin + " : pas de liste « applis »)");
        return {};
    }
    std::vector<PhoneAppEntry> table;
    std::string ignored;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& e = (*list)[i];
        PhoneAppEntry entry;
        if (e.is_object()) {
            entry.id = text_at(e, "id");
            entry.nom = text_at(e, "nom");
            // The key's presence decides, not its text: an entry with an empty "noeud" still
            // counts as one that opens.
            entry.has_noeud = e.contains("noeud");
            entry.noeud = text_at(e, "noeud");
            entry.groupe = text_at(e, "groupe");
        }
        if (!e.is_object() || entry.id.empty() || entry.nom.empty() || (!entry.has_noeud && !e.contains("groupe"))) {
            if (!ignored.empty()) ignored += ", ";
            // Positions are counted from 1 in the warning, so index 2 reads "n° 3". Names are
            // gathered here to give one warning after the loop.
            ignored += "n° " + std::to_string(i + 1);
            if (!entry.id.empty()) ignored += " « " + entry.id + " »";
            continue;
        }
        entry.lettre = text_at(e, "lettre");
        if (entry.lettre.empty()) entry.lettre = first_character(entry.nom);
        // An absent colour becomes grey here; a colour that is not a string reaches parse_colour()
        // as "".
        entry.couleur = GpsPlaces::parse_colour(e.contains("couleur") ? text_at(e, "couleur") : "#888888");
        entry.masquee_si = value_at(e, "masquee_si");
        entry.pastille = value_at(e, "pastille");
        entry.messages = value_at(e, "messages");
        table.push_back(std::move(entry));
    }
    if (!ignored.empty()) engine::log::warning("PhoneApps", "entrée ignorée (" + origin + " : " + ignored + ")");
    return table;
}

std::vector<PhoneAppEntry> PhoneApps::available(const std::vector<PhoneAppEntry>& table, const Resolver& resolve) {
    std::vector<PhoneAppEntry> shown;
    for (const PhoneAppEntry& entry : table) {
        engine::Node* node = resolve ? resolve(entry) : nullptr;
        // A hiding rule that cannot be evaluated does not match, so the tile stays visible.
        if (!node || matches(node, entry.masquee_si)) continue;
        shown.push_back(entry);
        // The node is set on the copy; the table keeps its entries unresolved and can be filtered
        // again later.
        shown.back().node = node;
    }
    return shown;
}

bool PhoneApps::matches(const engine::Object* node, const Json& rule) {
    const PhoneQueries* q = queries_of(node);
    if (!q || !rule.is_object()) return false;
    const std::string method = text_at(rule, "methode");
    const auto values = rule.find("valeurs");
    if (method.empty() || values == rule.end() || !values->is_array()) return false;
    const std::optional<std::string> result = q->phone_query(method);
    if (!result) return false;
    for (const Json& v : *values) {
        // Answers are texts, so other JSON values are compared by their serialised form: true
        // matches "true" and 3 matches "3".
        if (v.is_string() ? v.get<std::string>() == *result : v.dump() == *result) return true;
    }
    return false;
}

std::string PhoneApps::badge_of(const PhoneAppEntry& entry) {
    const engine::Node* node = entry.node.get();
    if (!node) return {};
    if (const PhoneAppContract* app = app_of(node)) {
        // The app's own badge comes before the table's rule, even when it is an empty text.
        if (std::optional<std::string> own = app->home_badge()) return *own;
    }
    if (!matches(node, entry.pastille)) return {};
    const std::string text = text_at(entry.pastille, "texte");
    // "!" is for a rule without "texte"; a "texte" given as "" yields an empty badge. A match
    // proves that the rule is an object.
    return text.empty() && !entry.pastille.contains("texte") ? DEFAULT_BADGE : text;
}

bool PhoneApps::active_of(const PhoneAppEntry& entry) {
    const PhoneAppContract* app = app_of(entry.node.get());
    return app && app->home_active();
}

size_t PhoneApps::preselect(const std::vector<PhoneAppEntry>& shown) {
    for (size_t i = 0; i < shown.size(); ++i) {
        if (active_of(shown[i])) return i;
    }
    // Also the result for an empty list, so check the list before using it as an index.
    return 0;
}

std::string PhoneApps::message_of(const PhoneAppEntry& entry) {
    const PhoneQueries* q = queries_of(entry.node.get());
    if (!q || !entry.messages.is_object()) return entry.nom;
    const std::string method = text_at(entry.messages, "methode");
    const std::optional<std::string> result = method.empty() ? std::nullopt : q->phone_query(method);
    if (!result) return entry.nom;
    const auto texts = entry.messages.find("textes");
    if (texts == entry.messages.end() || !texts->is_object()) return entry.nom;
    const std::string text = text_at(*texts, result->c_str());
    return text.empty() ? entry.nom : text;
}

size_t PhoneApps::move(size_t selected, size_t count, size_t columns, int dx, int dy) {
    if (count == 0 || columns == 0) return selected;
    // Signed arithmetic lets a step before the first entry show up as a negative number instead of
    // wrapping to a huge index.
    const long long next = static_cast<long long>(selected) + dx + static_cast<long long>(dy) * static_cast<long long>(columns);
    if (next < 0 || next >= static_cast<long long>(count)) return selected;
    const auto n = static_cast<size_t>(next);
    // With 3 columns and 7 entries, a step right from 5 gives 6, which lies in row 2 instead of 1,
    // so the selection stays on 5.
    if (dx != 0 && n / columns != selected / columns) return selected;
    return n;
}

}  // namespace game

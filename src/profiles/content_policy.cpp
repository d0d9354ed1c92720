/*
 * Turns the player's audience kind into yes-or-no answers, limits and texts by looking it up in
 * constant tables. rank() gives a kind its row, and the static functions hold most of the rules;
 * the member functions pass them the current kind or read the tables directly. A kind forced on
 * the command line is read once, at construction, and set_profile() puts it back each time. Both
 * commands store the new state before they emit profile_changed, so a listener that asks a
 * question already gets the new answer.
 */
#include "src/profiles/content_policy.h"

#include <algorithm>
#include <span>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/profiles/player_profiles.h"
#include "src/profiles/save_game.h"

namespace fs = std::filesystem;
using engine::io::Json;

namespace game {
namespace {

// Which kinds each feature exists for, by rank.
struct FlagRow {
    std::string_view flag;
    std::array<bool, 3> kinds;  // enfant, tout_public, adulte
};
// The columns follow KINDS, so rank() is the index into a row: "police" for "tout_public" is
// column 1, true. A flag with no row is refused for every kind, so a new feature stays off until
// it is listed here.
constexpr std::array<FlagRow, 8> FLAGS = {{
    {"car_theft", {true, true, true}},
    {"police", {false, true, true}},
    {"fines", {false, true, true}},
    {"wanted", {false, true, true}},
    {"weapons", {false, false, true}},
    {"violence", {false, false, true}},
    {"health", {false, false, true}},
    {"hostiles", {false, false, true}},
}};

using Names = std::span<const std::string_view>;

// Mission content tags refused per kind.
constexpr std::array<std::string_view, 7> CHILD_TAGS = {"vol",   "police", "poursuite", "fuite",
                                                        "bar",   "armes",  "violence"};
// FORBIDDEN_TAGS and POLICE hold spans, which point at these arrays without owning them, so the
// arrays need static lifetime.
constexpr std::array<std::string_view, 2> ALL_AUDIENCE_TAGS = {"armes", "violence"};
// By rank.
constexpr std::array<Names, 3> FORBIDDEN_TAGS = {Names(CHILD_TAGS), Names(ALL_AUDIENCE_TAGS), Names()};

constexpr std::array<std::string_view, 3> ALL_AUDIENCE_ACTS = {"vol_voiture", "pieton_renverse",
                                                               "choc_police"};
constexpr std::array<std::string_view, 5> ADULT_ACTS = {"bagarre", "vol_voiture", "pieton_renverse",
                                                        "choc_police", "agent_frappe"};
// The first row of POLICE switches the chase off with zeros and an empty list. FLAGS says the same
// for "police" and "wanted" in a table of its own, so the two have to change together.
struct PoliceRule {
    int etoiles;   // highest wanted level
    Names actes;   // acts that raise it
    int voitures;  // most police cars at once
    bool agents;   // officers on foot take part
};
// By rank.
constexpr std::array<PoliceRule, 3> POLICE = {{
    {0, Names(), 0, false},
    {2, Names(ALL_AUDIENCE_ACTS), 1, false},
    {5, Names(ADULT_ACTS), 4, true},
}};

struct DeathRule {
    std::string_view mode;   // what the player's death does
    std::string_view titre;  // title of the death screen
    // Compared with "chez_moi" by respawn_home_for(); any other text there means the player does
    // not come back home.
    std::string_view lieu;   // where the player comes back
};
// By rank.
constexpr std::array<DeathRule, 3> DEATH = {{
    {"soft_respawn", "Hors jeu", "chez_moi"},
    {"death_screen", "Hors jeu", "chez_moi"},
    {"death_screen", "WASTED", "urgences"},
}};

bool contains(Names list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The rank of a valid kind, or the rank of "tout_public" for any other text.
size_t rank_or_default(std::string_view k) {
    const int r = ContentPolicy::rank(k);
    return static_cast<size_t>(r >= 0 ? r : ContentPolicy::rank(ContentPolicy::DEFAULT_KIND));
}

// A mission's list under `key`; empty when missing or not a list.
const Json& list_at(const Json& def, std::string_view key) {
    // Static because the function returns a reference to it.
    static const Json empty = Json::array();
    if (!def.is_object()) return empty;
    const auto it = def.find(key);
    return it != def.end() && it->is_array() ? *it : empty;
}

}  // namespace

ContentPolicy::ContentPolicy(const engine::os::UserArgs& args)
    : engine::Node(std::string(NODE_NAME)), forced_kind_name_(forced_kind(args)) {
    register_as(NODE_NAME);
    if (!forced_kind_name_.empty()) current_kind_ = forced_kind_name_;
}

ContentPolicy* ContentPolicy::find(const engine::SceneTree& tree) {
    return tree.service<ContentPolicy>(NODE_NAME).get();
}

// Anything but a dictionary is stored as {}, which has no "type" and so gives the default kind.
// After this, as after the constructor and set_kind(), current_kind_ is one of KINDS, so
// rank_or_default() never needs its fallback for it.
void ContentPolicy::set_profile(const Json& p) {
    current_profile_ = p.is_object() ? p : Json::object();
    if (!forced_kind_name_.empty()) {
        current_kind_ = forced_kind_name_;
    } else {
        const auto type = current_profile_.find("type");
        // The test for text must come before get_ref, which throws on another JSON type. A type
        // such as "vip" gives "tout_public".
        const bool usable = type != current_profile_.end() && type->is_string() &&
                            is_kind(type->get_ref<const std::string&>());
        current_kind_ = usable ? type->get<std::string>() : std::string(DEFAULT_KIND);
    }
    profile_changed.emit(current_profile_);
}

void ContentPolicy::set_kind(std::string_view k) {
    current_kind_ = is_kind(k) ? std::string(k) : std::string(DEFAULT_KIND);
    // The profile goes out unchanged, so its "type" may differ from the kind now in force: a
    // listener has to ask kind() rather than read the payload.
    profile_changed.emit(current_profile_);
}

bool ContentPolicy::allows(std::string_view flag) const { return kind_allows(current_kind_, flag); }
int ContentPolicy::wanted_max() const { return wanted_max_for(current_kind_); }
bool ContentPolicy::crime_counts(std::string_view crime) const {
    return crime_counts_for(current_kind_, crime);
}
std::string_view ContentPolicy::npc_hit_mode() const { return hit_mode_for(current_kind_); }
bool ContentPolicy::mission_visible(const Json& publics) const {
    return visible_for(current_kind_, publics);
}
bool ContentPolicy::content_allowed(const Json& tags) const {
    return content_allowed_for(current_kind_, tags);
}
bool ContentPolicy::mission_allowed(const Json& def) const {
    return mission_allowed_for(current_kind_, def);
}
int ContentPolicy::police_cars_max() const { return POLICE[rank_or_default(current_kind_)].voitures; }
bool ContentPolicy::police_on_foot() const { return POLICE[rank_or_default(current_kind_)].agents; }
std::string_view ContentPolicy::death_mode() const { return DEATH[rank_or_default(current_kind_)].mode; }
std::string_view ContentPolicy::death_title() const {
    return DEATH[rank_or_default(current_kind_)].titre;
}
bool ContentPolicy::at_least(std::string_view k) const { return rank(current_kind_) >= rank(k); }

fs::path ContentPolicy::save_path() const {
    const auto id = current_profile_.find("id");
    if (id != current_profile_.end() && id->is_string() && !id->get_ref<const std::string&>().empty()) {
        // An id the store would not accept names no file, and must not share the single save
        // with the players who have none: an empty path, which saving refuses.
        auto path = PlayerProfiles::save_path(id->get_ref<const std::string&>());
        return path ? *path : fs::path();
    }
    return SaveGame::default_path();
}

// The position in KINDS is also the row or column in each table above, so a change of order there
// must be made in all of them. The match is exact: "Adulte" gives -1.
int ContentPolicy::rank(std::string_view k) {
    for (size_t i = 0; i < KINDS.size(); ++i) {
        if (KINDS[i] == k) return static_cast<int>(i);
    }
    return -1;
}

bool ContentPolicy::kind_allows(std::string_view k, std::string_view flag) {
    const int r = rank(k);
    // Tested before the cast: -1 as a size_t would index far outside the row.
    if (r < 0) return false;
    for (const FlagRow& row : FLAGS) {
        if (row.flag == flag) return row.kinds[static_cast<size_t>(r)];
    }
    return false;
}

int ContentPolicy::wanted_max_for(std::string_view k) {
    const int r = rank(k);
    return r < 0 ? 0 : POLICE[static_cast<size_t>(r)].etoiles;
}

bool ContentPolicy::crime_counts_for(std::string_view k, std::string_view crime) {
    const int r = rank(k);
    return r >= 0 && contains(POLICE[static_cast<size_t>(r)].actes, crime);
}

// Does not go through rank(): any text but "enfant" gives NPC_INJURED, which is also the answer
// for the default kind.
std::string_view ContentPolicy::hit_mode_for(std::string_view k) {
    return k == KINDS[0] ? NPC_DODGE : NPC_INJURED;
}

bool ContentPolicy::visible_for(std::string_view k, const Json& publics) {
    const int r = rank(k);
    if (r < 0 || !publics.is_array()) return false;
    for (const Json& entry : publics) {
        if (!entry.is_string()) continue;
        const int er = rank(entry.get_ref<const std::string&>());
        // A mission is open to its own kind and to those ranked above. ["tout_public"] has rank 1,
        // so "adulte" (2) sees it and "enfant" (0) does not. An empty list shows the mission to
        // nobody.
        if (er >= 0 && er <= r) return true;
    }
    return false;
}

bool ContentPolicy::content_allowed_for(std::string_view k, const Json& tags) {
    const int r = rank(k);
    // A text that is no kind refuses nothing.
    if (r < 0 || !tags.is_array()) return true;
    // One refused tag is enough: ["police"] is refused for "enfant" and accepted for
    // "tout_public". Entries that are not text are passed over.
    for (const Json& tag : tags) {
        if (tag.is_string() &&
            contains(FORBIDDEN_TAGS[static_cast<size_t>(r)], tag.get_ref<const std::string&>()))
            return false;
    }
    return true;
}

// The two lists default in opposite ways: a mission without "publics" is hidden, one without
// "contenu" has nothing to refuse. A text that is no kind is stopped by visible_for().
bool ContentPolicy::mission_allowed_for(std::string_view k, const Json& def) {
    return visible_for(k, list_at(def, "publics")) && content_allowed_for(k, list_at(def, "contenu"));
}

bool ContentPolicy::respawn_home_for(std::string_view k) {
    return DEATH[rank_or_default(k)].lieu == "chez_moi";
}

bool ContentPolicy::adult_cast(const Json& publics) {
    // The size is tested before publics[0] is read. ["adulte", "tout_public"] gives false.
    return publics.is_array() && publics.size() == 1 && publics[0].is_string() &&
           publics[0].get_ref<const std::string&>() == KINDS[2];
}

std::string ContentPolicy::forced_kind(const engine::os::UserArgs& args) {
    for (const std::string& arg : args.all()) {
        if (!arg.starts_with(FORCE_OPTION)) continue;
        const std::string_view value = std::string_view(arg).substr(FORCE_OPTION.size());
        std::string kind = value == "polar" ? std::string(KINDS[2]) : is_kind(value) ? std::string(value) : std::string();
        // An unknown value does not end the search; a later argument can still force a kind.
        if (kind.empty()) continue;
        // Adult content opens without the parental code: only automated runs may force it.
        if (kind == KINDS[2] && SaveGame::enabled(args)) {
            engine::log::warning("ContentPolicy", "--profil=adulte ignoré hors des essais (code parental)");
            // A refused "adulte" does end the search: with "--profil=adulte --profil=enfant" no
            // kind is forced.
            return {};
        }
        return kind;
    }
    return {};
}

}  // namespace game

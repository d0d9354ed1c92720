#pragma once
// ContentPolicy: the audience service. It holds the active player profile and its content
// kind ("enfant", "tout_public" or "adulte") and answers every rule that depends on the
// audience. Features ask at the moment they act, so a change of profile takes effect at once;
// those that hold state listen to profile_changed.
//
// A global node that the program adds under the root as "ContentPolicy" for the whole run.
// Main thread only.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/io/json_file.h"
#include "engine/os/user_args.h"

namespace engine {
class SceneTree;
}

namespace game {

class ContentPolicy : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "ContentPolicy";
    // The content kinds in rank order.
    static constexpr std::array<std::string_view, 3> KINDS = {"enfant", "tout_public", "adulte"};
    static constexpr std::string_view DEFAULT_KIND = "tout_public";
    static constexpr std::string_view NPC_DODGE = "dodge_and_recover";
    static constexpr std::string_view NPC_INJURED = "injured";
    // Command-line option that forces a kind for the whole run.
    static constexpr std::string_view FORCE_OPTION = "--profil=";

    // Reads the forced kind from `args`.
    explicit ContentPolicy(const engine::os::UserArgs& args = engine::os::UserArgs::current());

    // The global node under the root of `tree`, nullptr when the program has none.
    [[nodiscard]] static ContentPolicy* find(const engine::SceneTree& tree);

    // --- state
    [[nodiscard]] const std::string& kind() const { return current_kind_; }
    // Copy of the active profile ({"id", "prenom", "type", "cree"}); empty until one is chosen.
    [[nodiscard]] const engine::io::Json& profile() const { return current_profile_; }
    // The kind forced by the command line, "" when none.
    [[nodiscard]] const std::string& forced() const { return forced_kind_name_; }

    // --- commands
    // Makes `p` the active profile; the kind follows its "type" unless a kind is forced.
    void set_profile(const engine::io::Json& p);
    // Sets the kind alone (a text that is no kind gives "tout_public"), even over a forced one.
    void set_kind(std::string_view k);

    // --- rules on the current kind
    [[nodiscard]] bool allows(std::string_view flag) const;
    [[nodiscard]] int wanted_max() const;
    [[nodiscard]] bool crime_counts(std::string_view crime) const;
    [[nodiscard]] std::string_view npc_hit_mode() const;
    // `publics`: list of kinds a mission is made for.
    [[nodiscard]] bool mission_visible(const engine::io::Json& publics) const;
    // `tags`: a mission's content tags.
    [[nodiscard]] bool content_allowed(const engine::io::Json& tags) const;
    // `def`: a mission definition with optional "publics" and "contenu".
    [[nodiscard]] bool mission_allowed(const engine::io::Json& def) const;
    // Most police cars at once.
    [[nodiscard]] int police_cars_max() const;
    // Whether officers on foot take part.
    [[nodiscard]] bool police_on_foot() const;
    // What the player's death does: "soft_respawn" or "death_screen".
    [[nodiscard]] std::string_view death_mode() const;
    // Title of the death screen.
    [[nodiscard]] std::string_view death_title() const;
    [[nodiscard]] bool melee_allowed() const { return allows("violence"); }
    [[nodiscard]] bool fines() const { return allows("fines"); }
    // The kind, which picks the tone of mission texts.
    [[nodiscard]] std::string_view tone() const { return current_kind_; }
    // Rank of the current kind is at least the rank of `k`.
    [[nodiscard]] bool at_least(std::string_view k) const;
    // The active profile's save file when the profile has an id, else the single save.
    [[nodiscard]] std::filesystem::path save_path() const;

    // --- the same rules for any kind
    // 0, 1, 2 for the kinds, -1 for any other text.
    [[nodiscard]] static int rank(std::string_view k);
    [[nodiscard]] static bool is_kind(std::string_view k) { return rank(k) >= 0; }
    [[nodiscard]] static bool kind_allows(std::string_view k, std::string_view flag);
    [[nodiscard]] static int wanted_max_for(std::string_view k);
    [[nodiscard]] static bool crime_counts_for(std::string_view k, std::string_view crime);
    [[nodiscard]] static std::string_view hit_mode_for(std::string_view k);
    [[nodiscard]] static bool visible_for(std::string_view k, const engine::io::Json& publics);
    [[nodiscard]] static bool content_allowed_for(std::string_view k, const engine::io::Json& tags);
    [[nodiscard]] static bool mission_allowed_for(std::string_view k, const engine::io::Json& def);
    // Whether the kind's player comes back home after a death (a text that is no kind counts
    // as "tout_public").
    [[nodiscard]] static bool respawn_home_for(std::string_view k);
    // The list holds exactly one entry and it is "adulte".
    [[nodiscard]] static bool adult_cast(const engine::io::Json& publics);
    // The kind forced by the first usable "--profil=" argument ("polar" gives "adulte"), "".
    [[nodiscard]] static std::string forced_kind(const engine::os::UserArgs& args);

    // Emitted by set_profile and set_kind with the current profile.
    engine::Signal<const engine::io::Json&> profile_changed;

private:
    std::string current_kind_{DEFAULT_KIND};
    engine::io::Json current_profile_ = engine::io::Json::object();
    std::string forced_kind_name_;
};

}  // namespace game

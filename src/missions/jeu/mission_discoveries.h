#pragma once
// MissionDiscoveries: the places of the city worth seeing (node "Discoveries" under the mission
// service). The first time the player walks into one on foot, outside any mission, the place is
// recorded in the mission progress, its reward paid, and a line naming it is said for 9 s.
// The list is data/missions/decouvertes.json: {"lieux": [{"id", "lieu" (a place reference),
// "nom", "rayon" (m), "texte" (a mission text), "euros" (cents)}]}.
//
// It checks every 2 s of game time, only where saves are allowed (never in automated runs),
// never in a vehicle or aboard public transport, never during a run.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/io/json_file.h"

namespace game::missions {

class MissionEngine;

// A place of the list, resolved.
struct DiscoveryEntry {
    std::string id;
    std::string nom;       // the name shown
    glm::dvec2 xz{0.0};    // m, the ground position of the place
    double rayon = 25.0;   // m
    engine::io::Json texte;  // the line's first part, a mission text value
    int64_t euros = 0;     // cents
};

class MissionDiscoveries : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "Discoveries";
    static constexpr const char* PATH = "missions/decouvertes.json";  // in the data folder
    static constexpr double PERIOD = 2.0;          // s between checks
    static constexpr double DEFAULT_RADIUS = 25.0; // m
    static constexpr double LINE_S = 9.0;          // s the line stays

    // `list`: the discovery list (the data folder's by default).
    explicit MissionDiscoveries(std::filesystem::path list = {});

    // The id of the place discovered at `at` (x, z in m), "" when none; one place per call.
    // The list is read at the first call.
    std::string check(MissionEngine& service, glm::dvec2 at);
    // The valid entries of a discovery list, each place resolved by the service's world; an
    // entry of the wrong form, an unresolved place or a missing adult text is left out with a
    // warning. A missing or unreadable file gives none, silently.
    [[nodiscard]] static std::vector<DiscoveryEntry> load_entries(const std::filesystem::path& path,
                                                                  const MissionEngine& service);
    [[nodiscard]] static std::vector<DiscoveryEntry> entries_of(const engine::io::Json& list, const MissionEngine& service);

    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const std::vector<DiscoveryEntry>& entries() const { return entries_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    [[nodiscard]] bool may_check(const MissionEngine& service) const;
    engine::Task<void> clear_line_later(std::string who, std::string line);

    std::filesystem::path list_;
    std::vector<DiscoveryEntry> entries_;
    bool loaded_ = false;
    double countdown_ = PERIOD;  // s to the next check
};

}  // namespace game::missions

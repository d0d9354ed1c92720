#pragma once
// MissionGivers: the node "Givers" under the mission service. One giver stands for every offered
// mission whose giver type is "pnj": a gold dot on the minimap from the start, a pedestrian of
// the street lent while the player is nearer than SPAWN_M (handed back beyond DESPAWN_M), a
// gold ring under it, its name in the interaction hint within TALK_RADIUS, and the mission
// started when the player talks to it.
//
// The entries are rebuilt only when marked dirty: by the service's library_changed (a run starts
// or ends, a load, a reset), by a change of the audience profile and by mark_dirty(). Ticks run
// every PERIOD s, never while the loading screen hides the world nor before the world is placed.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "src/missions/moteur/mission_values.h"
#include "src/missions/moteur/mission_world.h"

namespace game::missions {

class MissionEngine;

class MissionGivers : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "Givers";
    static constexpr double SPAWN_M = 120.0;
    static constexpr double DESPAWN_M = 170.0;
    static constexpr double TALK_RADIUS = 3.0;
    static constexpr double PERIOD = 0.5;  // s between ticks
    static constexpr const char* MARKER_KIND = "mission_giver";
    static constexpr const char* MARKER_PREFIX = "giver_";
    static constexpr const char* RING_KIND = "donneur";
    static constexpr double SIDEWALK_REACH_M = 12.0;  // m from the place to its standing point
    static constexpr double STAND_REACH_UP = 1.0;     // m above the point still counted as its ground
    static constexpr const char* WORLD_PLACED = "monde posé";

    struct Entry {
        std::string id;
        std::string role;
        std::string nom;
        uint64_t graine = 1;
        Json place;    // the resolved place: "position", "xz", "yaw"
        glm::dvec3 position{0.0};  // its "position" and "xz", read once
        glm::dvec2 xz{0.0};
        NodeRef npc;   // the giver's pedestrian while it stands in the city
        int ring = 0;  // its ring marker, 0 for none
        bool signale = false;
    };

    // The pedestrians lent to the givers: by default the street population's spawner (first
    // node of "npc_spawner"), its clients made and handed back.
    class Pedestrians {
    public:
        virtual ~Pedestrians() = default;
        // False when there is nobody to lend (no spawner): the dots show, nobody stands.
        [[nodiscard]] virtual bool available(const engine::Node& from) const;
        // The standing point for a place's position: the nearest sidewalk within reach, at the
        // walkable height.
        [[nodiscard]] virtual glm::dvec3 standing_point(glm::dvec3 position) const;
        // A pedestrian waiting there for the mission, facing `yaw` (rad); none when it cannot
        // stand there (over water, scene missing).
        virtual NodeRef spawn(engine::Node& from, glm::dvec3 at, double yaw, uint64_t seed);
        virtual void release(engine::Node& from, NodeRef person);
        // Whether a standing point is over water.
        [[nodiscard]] virtual bool over_water(const engine::Node& from, glm::dvec3 at) const;
    };

    MissionGivers();
    ~MissionGivers() override;

    void set_pedestrians(std::unique_ptr<Pedestrians> pedestrians);

    void mark_dirty() { dirty_ = true; }
    [[nodiscard]] bool dirty() const { return dirty_; }
    // The offered missions given by a pedestrian, sorted by id; none while a run is current.
    [[nodiscard]] std::vector<Json> wanted() const;
    // The entry whose standing pedestrian is nearest `at` and closer than TALK_RADIUS; the
    // earlier entry on a tie.
    [[nodiscard]] const Entry* nearest(glm::dvec2 at) const;
    [[nodiscard]] std::string hint(glm::dvec2 at) const;
    // Starts the mission of the nearest giver; false (and nothing changed) when none is near or
    // the start is refused.
    bool try_talk(glm::dvec2 at);
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    // One tick now, whatever the period (tests and benchmarks).
    void tick();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    [[nodiscard]] MissionEngine* service() const;
    [[nodiscard]] bool world_ready() const;
    void rebuild();
    void spawn(Entry& e);
    void release(Entry& e);
    void remove_ring(Entry& e);
    [[nodiscard]] bool make_entry(const Json& offer, Entry& out) const;

    std::unique_ptr<Pedestrians> pedestrians_;
    std::vector<Entry> entries_;
    bool dirty_ = true;
    double countdown_ = 0.0;  // s until the next tick
    engine::ConnectionId library_cid_ = 0;
    engine::ConnectionId profile_cid_ = 0;
};

}  // namespace game::missions

/*
 * Both fakes are scene nodes that also implement a game interface, and each joins a group in its
 * constructor, so a group lookup can reach it once it is in the tree. Calls write straight to
 * public fields, which a test can read back or set by hand without going through the interface.
 */
#pragma once
// Small stand-ins for the city's services the mission adapter finds by group: a minimap that
// records its markers and route, and a player standing (or driving) where the test puts it.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/scene3d/node3d.h"
#include "src/player/contracts/player_character.h"
#include "src/ui/contracts/minimap_markers.h"

namespace game::missions::testing {

struct RecordedMarker {
    glm::dvec2 xz{0.0};
    std::string kind;
    engine::io::Json data;
};

class FakeMinimap : public engine::Node, public MinimapMarkers {
public:
    FakeMinimap() : engine::Node("Minimap") { add_to_group(GROUP); }
    void add_marker(const std::string& id, glm::dvec2 xz, std::string_view kind, const engine::io::Json& data) override {
        // A second marker with the same id replaces the first, so the map's size counts distinct
        // ids, not calls.
        markers[id] = {xz, std::string(kind), data};
    }
    void remove_marker(std::string_view id) override { markers.erase(std::string(id)); }
    void clear_markers(std::string_view kind) override {
        for (auto it = markers.begin(); it != markers.end();) {
            // An empty kind removes every marker. erase() returns the following iterator, so the
            // loop has no increment of its own.
            it = kind.empty() || it->second.kind == kind ? markers.erase(it) : std::next(it);
        }
    }
    void set_route(std::span<const glm::dvec2> points) override {
        route.assign(points.begin(), points.end());
        // Counts calls, even with an empty or unchanged route; clear_route() leaves the count
        // alone.
        ++routes_set;
    }
    void clear_route() override { route.clear(); }

    std::map<std::string, RecordedMarker> markers;
    std::vector<glm::dvec2> route;
    int routes_set = 0;
};

class FakePlayer : public engine::Node3D, public PlayerCharacter {
public:
    FakePlayer() : engine::Node3D(NODE_NAME) { add_to_group(GROUP); }
    [[nodiscard]] glm::dvec3 world_origin() const override { return at; }
    [[nodiscard]] double world_yaw() const override { return 0.0; }
    [[nodiscard]] bool is_driving() const override { return driving != nullptr; }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return driving; }
    [[nodiscard]] engine::Node3D* riding_tram() const override { return nullptr; }
    void leave_tram() override {}
    void exit_vehicle() override { driving = nullptr; }
    void enter_vehicle(engine::Node3D& v) override { driving = &v; }
    void place_at(glm::dvec3 p, double /*yaw*/) override { at = p; }

    glm::dvec3 at{0.0};
    // Not owned: whoever sets it must keep the vehicle alive or reset this to null, which also
    // means on foot.
    engine::Node3D* driving = nullptr;
};

}  // namespace game::missions::testing

#pragma once
// GpsGuide: guides the player to one destination (node "GpsGuide", child of the phone's places
// app, group "gps"). While it guides it keeps the destination's pin "gps_destination" on the
// minimap and a route to it: the straight line on foot, a road route from the road router while
// driving, asked again when the player strays more than 40 m from it (at most every 6 s). It
// draws its route only where the minimap shows none or its own, so a ride's, a cab's or a
// mission's route is left alone. Strictly within 25 m it stops and the phone reads
// "Arrivé : <nom>". It steps every 0.5 s of unpaused time.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/io/json_file.h"
#include "src/rides/ride_router.h"
#include "src/ui/contracts/gps_guide_control.h"

namespace game {

class Minimap;

class GpsGuide : public engine::Node, public GpsGuideControl {
public:
    static constexpr const char* NODE_NAME = "GpsGuide";
    static constexpr const char* GROUP = "gps";
    static constexpr const char* MARKER = "gps_destination";  // the marker's id and its kind
    static constexpr double UPDATE_S = 0.5;
    static constexpr double REROUTE_S = 6.0;   // s of real time between two road requests, at least
    static constexpr double REROUTE_M = 40.0;  // m off the road route before asking another

    GpsGuide();

    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] bool is_active() const override { return active_; }
    [[nodiscard]] const GpsDestination& destination() const override { return destination_; }
    // The route of the last step (world points); empty when idle.
    [[nodiscard]] const std::vector<glm::dvec2>& route() const { return route_; }
    // The last road route received while driving.
    [[nodiscard]] const std::vector<glm::vec2>& road_route() const { return road_route_; }

    void set_destination(const GpsDestination& dest) override;
    void stop() override;
    void step();
    // The driven vehicle's (x, z) while the player drives it, else the player's; not finite
    // without a player.
    [[nodiscard]] glm::dvec2 player_xz() const;

    engine::Signal<const GpsDestination&> arrived;
    engine::Signal<> changed;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

    // Asks the road router for a route, answered later on the main thread by `done`; false when
    // no router can be had yet (traffic still building its graph).
    virtual bool ask_road_route(glm::vec2 from, glm::vec2 to, RideRouter::RouteDone done);
    // s of a steady wall clock: road requests are spaced in real time.
    [[nodiscard]] virtual double now_s() const;

private:
    [[nodiscard]] Minimap* minimap() const;
    [[nodiscard]] bool driving() const;
    void remove_marks();
    void route_from(glm::dvec2 at);
    void take_road_route(uint64_t token, std::vector<glm::vec2> points);

    bool active_ = false;
    GpsDestination destination_;
    engine::io::Json marker_data_;          // {"label": the destination's "nom"}
    std::vector<glm::dvec2> route_;
    std::vector<glm::dvec2> shown_;         // the route last put on the minimap
    std::vector<glm::vec2> road_route_;
    double step_left_ = 0.0;                // s until the next step
    uint64_t token_ = 0;                    // tells the current road answer from stale ones
    double next_request_s_ = 0.0;
    std::shared_ptr<RideRouter> router_;    // made on first need
};

}  // namespace game

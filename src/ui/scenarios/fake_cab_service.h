#pragma once
// FakeCabService: a cab service without a cab, for the scenarios that follow the phone's client
// screens through a whole order while the game has no ride hailing. Trips are straight lines
// priced by the kilometre; the car "approaches" at APPROACH_MPS, waits WAIT_S once arrived,
// boards the player who asks (`try_board`) and "drives" at TRIP_MPS. Never part of a normal run:
// a scenario adds it and frees it when it ends.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "src/rides/contracts/cab_service.h"

namespace game {

class FakeCabService : public engine::Node, public CabService {
public:
    static constexpr double APPROACH_M = 300.0;   // the car's start, along its approach
    static constexpr double APPROACH_MPS = 30.0;
    static constexpr double TRIP_MPS = 12.0;
    static constexpr double MIN_TRIP_M = 200.0;
    static constexpr double ROAD_FACTOR = 1.3;    // the road against the straight line
    static constexpr int64_t BASE_CENTS = 400;
    static constexpr int64_t PER_KM_CENTS = 150;
    static constexpr const char* PAY_REASON = "roulivo";

    FakeCabService();

    std::string begin() override;
    std::string choose(glm::dvec2 xz, std::string_view label) override;
    std::string confirm() override;
    [[nodiscard]] std::string confirm_refusal() const override;
    void back() override;
    bool cancel() override;
    bool skip() override;
    [[nodiscard]] double remaining_m() const override;
    [[nodiscard]] int64_t missing_cents() const override;
    [[nodiscard]] std::vector<CabTrip> recent_places() const override;
    [[nodiscard]] CabContext context() const override;
    [[nodiscard]] bool skipping() const override { return false; }
    bool try_board(PlayerCharacter& player) override;
    void forget_player_position() override {}
    [[nodiscard]] engine::Node3D* cab() const override { return nullptr; }
    void on_world_jump() override;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    [[nodiscard]] bool player_in_vehicle() const;
    [[nodiscard]] glm::dvec2 player_xz() const;
    [[nodiscard]] int64_t balance() const;
    void set_state(CabOrder::State state);
    // Ends the live order in `state` for `reason`, charging `cents`, then starts an idle one.
    void end(CabOrder::State state, std::string_view reason, int64_t cents);
};

}  // namespace game

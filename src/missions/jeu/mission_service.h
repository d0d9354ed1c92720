#pragma once
// MissionService: the node of the main scene that runs missions in the city: the mission engine
// with the game's world adapter plugged into its port before its own set-up, the game's step
// types and the catalogue of the data folder. Other areas find it as the first node of the group
// "missions" and ask it through src/missions/contracts.
//
// Children, in creation order: "Beacon" (the adapter's target beacon), "Givers" (the street
// givers); during play the adapter adds the mission markers.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "src/missions/contracts/mission_service.h"
#include "src/missions/jeu/game_mission_world.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_registry.h"

namespace game::missions {

// Built before the engine and gone after it, so that a run ending with the engine still finds
// its port.
struct MissionServiceParts {
    std::unique_ptr<MissionRegistry> registry;
    std::unique_ptr<GameMissionWorld> adapter;
    MissionCatalogue* catalogue = nullptr;
};

class MissionService : private MissionServiceParts, public MissionEngine, public game::MissionService {
public:
    static constexpr const char* NODE_NAME = "Missions";
    static constexpr const char* MARKER = GameMissionWorld::MARKER;

    // The game's catalogue (MissionLibrary::shared()) and a registry of every step type built.
    MissionService();
    // For tests: their own catalogue, and the registry it validates with.
    MissionService(std::unique_ptr<MissionRegistry> registry, MissionCatalogue& catalogue);
    ~MissionService() override;

    // --- read by other areas
    [[nodiscard]] std::optional<RunningMission> running() const override;
    [[nodiscard]] std::vector<MissionTargetPlace> known_places() const override;
    [[nodiscard]] std::optional<MissionPlace> place(std::string_view ref) const override;
    bool try_talk(glm::dvec2 at) override { return MissionEngine::try_talk(at); }
    // The route polyline drawn for the mission target.
    [[nodiscard]] const std::vector<glm::dvec2>& route() const { return adapter->route(); }
    [[nodiscard]] GameMissionWorld& world_adapter() const { return *adapter; }
    // The adapter's road router (none before the traffic graph is ready) and target beacon.
    [[nodiscard]] std::shared_ptr<RideRouter> _router() const { return adapter->_router(); }
    void set_router(std::shared_ptr<RideRouter> router) { adapter->set_router(std::move(router)); }
    [[nodiscard]] RideBeacon* beacon() const { return adapter->beacon(); }

protected:
    // The catalogue is read and validated through the game's adapter once the service is in
    // the scene, so that a mission the city cannot play is set aside (and said so) at start-up.
    void _ready() override;
    // While no run exists the interact key and its hint go to the street givers ("Givers").
    bool _idle_interact(glm::dvec2 at) override;
    [[nodiscard]] std::string _idle_hint(glm::dvec2 at) const override;
};

}  // namespace game::missions

#pragma once
// Main: the root of the main scene ("scenes/main"). It owns the world and the player; its start
// sequence takes the game from the scene's creation to "jouable": wait for the map's start
// zone, give the world its origin, place the player at the start point, record "monde posé",
// wait for the loading screen, free the player and record "jouable".

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/task.h"
#include "engine/scene3d/node3d.h"
#include "src/essais/contracts/capture_contracts.h"
#include "src/scenes/contracts/quality_listener.h"
#include "src/scenes/contracts/start_respawn.h"
#include "src/ui/contracts/pause_menu_calls.h"
#include "src/vehicles/contracts/drowning_listener.h"

namespace engine::map {
class MapStreamer;
}

namespace game {

class DynamicResolution;
class PauseMenu;
class Player;
class VehicleBase;
class VehicleSpawner;

class Main : public engine::Node3D, public CaptureMenuListener, public StartRespawn, public DrowningListener,
             public GraphicsQualityTarget {
public:
    static constexpr const char* SCENE_PATH = "scenes/main";
    // ms the quit-after-startup run waits at most for the tile finishing.
    static constexpr int64_t WHOLE_MAP_WAIT_MS = 300000;

    Main();

    // Registers the main scene's factory under SCENE_PATH.
    static void register_scene();

    // The world origin as fractional map-tile coordinates (zero until the map gives it).
    [[nodiscard]] glm::dvec2 map_reference_position() const { return reference_; }

    void respawn_at_start() override;
    // The driver's respawn when it is the player, then the car back at its place.
    void _on_vehicle_drowned(VehicleBase& vehicle, engine::Node3D* driver) override;
    void apply_graphics_quality(const std::string& preset) override;
    void open_menu_for_capture(const std::string& page) override;
    // The two debug toggles: raster ground tiles, building collisions.
    void toggle_map();
    void toggle_collisions();

protected:
    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;

private:
    engine::Task<void> start_sequence();
    engine::Task<void> after_start();
    engine::Task<void> after_drowning(engine::ObjectRef<VehicleBase> car, engine::ObjectRef<engine::Node3D> driver);
    [[nodiscard]] engine::map::MapStreamer* map() const;
    [[nodiscard]] Player* player() const;
    [[nodiscard]] PauseMenu* pause_menu() const;
    [[nodiscard]] VehicleSpawner* vehicle_spawner() const;
    void place_player_at_start();

    glm::dvec2 reference_{0.0};
    DynamicResolution* dynamic_resolution_ = nullptr;  // a child, from the start sequence on
};

}  // namespace game

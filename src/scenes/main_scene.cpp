#include "src/scenes/main_scene.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_profile.h"
#include "src/decor/artworks.h"
#include "src/decor/ground_materials.h"
#include "src/decor/landmarks.h"
#include "src/decor/moored_boats.h"
#include "src/decor/public_signs.h"
#include "src/decor/superettes.h"
#include "src/decor/wall_materials.h"
#include "src/decor/pitch_materials.h"
#include "src/decor/tile_dressing_layers.h"
#include "src/decor/tree_models.h"
#include "src/essais/contracts/reset_contracts.h"
#include "src/missions/jeu/mission_discoveries.h"
#include "src/missions/jeu/mission_service.h"
#include "src/navibus/ferry_network.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/sidewalk_hooks.h"
#include "src/player/player.h"
#include "src/player/player_respawn.h"
#include "src/player/player_scene.h"
#include "src/profiles/save_game.h"
#include "src/scenes/photo_pass.h"
#include "src/scenes/world/map_config.h"
#include "src/scenes/world/world_extras.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"
#include "src/socle/startup_profile.h"
#include "src/systems/bridges.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/far_ring.h"
#include "src/systems/far_ring_mesh.h"
#include "src/systems/layer_apply.h"
#include "src/systems/map_fingerprint.h"
#include "src/systems/map_streets.h"
#include "src/systems/quay_wall_hooks.h"
#include "src/systems/startup_check.h"
#include "src/systems/surface_height.h"
#include "src/systems/surface_height_hooks.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_cache.h"
#include "src/systems/tile_cache_hooks.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/tile_building_layer.h"
#include "src/systems/tile_ground_shaper.h"
#include "src/systems/water_surface.h"
#include "src/systems/water_surface_hooks.h"
#include "src/systems/water_view.h"
#include "src/temps/color_grading.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/dynamic_resolution.h"
#include "src/temps/fps_journal.h"
#include "src/temps/sky_visibility.h"
#include "src/traffic/centre_beaulieu.h"
#include "src/traffic/parking_places.h"
#include "src/traffic/traffic_cars.h"
#include "src/train/train_network.h"
#include "src/train/train_sound.h"
#include "src/tram/tram_network.h"
#include "src/ui/cab_fade.h"
#include "src/ui/city_map.h"
#include "src/ui/clock_hud.h"
#include "src/ui/death_screen.h"
#include "src/ui/debug_hud.h"
#include "src/ui/key_help_bar.h"
#include "src/ui/place_label.h"
#include "src/ui/loading_screen.h"
#include "src/ui/minimap.h"
#include "src/ui/mission_hud.h"
#include "src/ui/pause_menu.h"
#include "src/ui/profile_screen.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_home.h"
#include "src/ui/missions_app.h"
#include "src/ui/phone_places.h"
#include "src/ui/speedometer.h"
#include "src/ui/wallet_hud.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_spawner.h"
#include "src/world/lieu.h"

namespace game {

namespace {

// The map streaming component as the world node holds it, reading the prepared tiles of the
// data folder and the terrain's heights.
std::unique_ptr<engine::map::MapStreamer> make_map() {
    engine::map::MapStreamerSettings s;
    s.tiles_dir = engine::os::Folders::data_dir() / StartupCheck::TILES_DIR;
    auto map = std::make_unique<engine::map::MapStreamer>(s, MapNode::NAME);
    map->register_as(MapNode::NAME);
    map->set_height_function([](double x, double z) { return TerrainManager::get_height_at(glm::dvec3(x, 0.0, z)); });
    map->set_ground_shaper(std::make_shared<TileGroundShaper>([](std::string_view layer) { return GroundMaterials::material(layer); }));
    map->set_building_layer(std::make_shared<TileBuildingLayer>([] { return WallMaterials::material(); }));
    map->set_dressing_layers(std::make_shared<TileDressingLayers>());
    // The ways' street tags, for the buses' lanes and the cars' drawn carriageways, read on a
    // worker while the map sets up.
    StreetTags::set_source(MapStreets::load_async(engine::os::Folders::data_dir() / MapStreets::FILE));
    // Built tiles are read back from the tile cache when their inputs have not changed.
    auto cache = std::make_shared<TileCacheHooks>();
    map->add_hooks(cache);
    if (!TileCache::disabled()) map->set_results_cache(cache);
    // Fresh entries wait in memory until the game is playable, then a low-priority worker writes them.
    TileCache::hold_writes();
    map->add_hooks(std::make_shared<SurfaceHeightHooks>(map.get()));
    map->add_hooks(std::make_shared<QuayWallHooks>());
    // The water is drawn with the shared water material before the finishing cuts it in cells.
    map->add_hooks(std::make_shared<WaterSurfaceHooks>());
    // Tiles are finished a little each frame; the map's own standing of tiles shares that budget,
    // a tile's layer nodes going under it a few at a time.
    map->settings().keep_layer_arrays = !TileChunks::disabled();
    map->add_hooks(TileChunks::map_hooks());
    map->set_apply_budget(TileChunks::map_budget());
    map->set_layer_apply(LayerApply::map_apply());
    // Cars parked along the kerbs stand with their tiles.
    auto parking = std::make_shared<ParkingPlaces>();
    parking->load_default_async();
    map->add_hooks(std::move(parking));
    // The tiles' sidewalks and walks, for the pedestrians.
    map->add_hooks(std::make_shared<SidewalkHooks>());
    if (!FarRingMesh::off()) map->emplace_child<FarRing>();
    return map;
}

// The sun of a late-spring afternoon over the Loire, until the day and night cycle moves it,
// and the world environment the quality presets adjust.
void add_sky_and_sun(engine::Node& main) {
    engine::render::LightSettings sun;
    sun.color = {1.0f, 0.96f, 0.88f};
    sun.energy = 1.0f;
    sun.shadows = true;
    auto* light = main.emplace_child<engine::Light3D>("Soleil", engine::render::LightType::directional, sun);
    light->set_transform(engine::Transform3D::looking_at({0, 0, 0}, {-0.45f, -0.62f, -0.64f}));
    engine::render::EnvironmentSettings env;
    // The cycle exposes the day at 2: the filmic curve keeps its highlights up to a white of 6.
    env.white = 6.0f;
    env.fog.enabled = true;
    env.fog.begin = 600.0f;
    env.fog.end = 3500.0f;
    main.emplace_child<engine::WorldEnvironment>(env);
}

// Concrete decks seen from above and below, pale parapets, stone piers and trench walls.
BridgesSettings bridge_materials() {
    BridgesSettings s;
    s.deck_material.albedo_color = {0.56f, 0.55f, 0.53f, 1.0f};
    s.deck_material.roughness = 0.9f;
    s.deck_material.cull = engine::render::CullMode::disabled;
    s.parapet_material.albedo_color = {0.72f, 0.71f, 0.68f, 1.0f};
    s.parapet_material.roughness = 0.8f;
    s.parapet_material.cull = engine::render::CullMode::disabled;
    s.pier_material.albedo_color = {0.62f, 0.58f, 0.52f, 1.0f};
    s.pier_material.roughness = 0.95f;
    return s;
}

// The tram tracks: a slab tinted by its bed's vertex colours, steel rails, pale concrete platforms.
void add_tram_network(engine::Node& nantes) {
    auto* trams = nantes.emplace_child<TramNetwork>();
    // A tram held on its track sounds the train horn, higher.
    BlockageGuard::horn_clip = &TrainSound::horn_stream;
    engine::render::StandardMaterial slab;
    slab.use_vertex_color = true;
    slab.roughness = 0.95f;
    trams->slab_material = std::make_shared<engine::Material>(slab);
    engine::render::StandardMaterial rail;
    rail.albedo_color = {0.52f, 0.51f, 0.5f, 1.0f};
    rail.metallic = 0.8f;
    rail.roughness = 0.35f;
    trams->rail_material = std::make_shared<engine::Material>(rail);
    engine::render::StandardMaterial platform;
    platform.albedo_color = {0.68f, 0.67f, 0.64f, 1.0f};
    platform.roughness = 0.9f;
    trams->platform_material = std::make_shared<engine::Material>(platform);
}

std::unique_ptr<engine::Node> build_main_scene() {
    auto main = std::make_unique<Main>();
    add_sky_and_sun(*main);
    // The clock starts on a summer afternoon under a clear sky.
    DayNightSettings clock;
    clock.start_hour = 15.0;
    clock.start_date = "2026-06-21";
    main->emplace_child<DayNightCycle>(clock);
    auto nantes = std::make_unique<MapConfig>();
    nantes->add_child(make_map());
    nantes->emplace_child<Bridges>(bridge_materials());
    nantes->emplace_child<Landmarks>(LandmarksSettings{&LoadingScreen::yield_after, &CentreBeaulieu::behaviour_for});
    nantes->emplace_child<MooredBoats>();
    nantes->emplace_child<PublicSigns>();
    nantes->emplace_child<Artworks>();
    nantes->emplace_child<Superettes>();
    add_tram_network(*nantes);
    nantes->emplace_child<BusNetwork>();
    nantes->emplace_child<TrainNetwork>();
    nantes->emplace_child<FerryNetwork>();
    nantes->emplace_child<TrafficCars>();
    main->add_child(std::move(nantes));
    // The street population, and the drivers who leave taken cars.
    main->emplace_child<NPCSpawner>();
    main->add_child(PlayerScene::build());
    main->emplace_child<VehicleSpawner>();
    main->emplace_child<WaterView>();
    main->emplace_child<Minimap>();
    main->emplace_child<DeathScreen>();
    main->emplace_child<PlayerRespawn>();
    // The missions, played in the city through their world adapter, and the places to discover.
    main->emplace_child<missions::MissionService>()->emplace_child<missions::MissionDiscoveries>();
    main->emplace_child<PauseMenu>();
    main->emplace_child<ProfileScreen>();
    // The money panel, then the clock that shows exactly while it does.
    main->emplace_child<WalletHud>();
    main->emplace_child<MissionHud>();
    main->emplace_child<KeyHelpBar>();
    main->emplace_child<ClockHud>();
    main->emplace_child<Speedometer>();
    main->emplace_child<DebugHud>();
    // The name of the public place the player stands by.
    main->emplace_child<PlaceLabel>();
    main->emplace_child<CabFade>(engine::os::Machine::is_headless());
    // Closed until a caller opens it.
    main->emplace_child<CityMap>();
    // The phone: the ride app with its band and notices (the phone key opens it), then the home
    // screen and the places app with its GPS guide, which have no screen yet, and the missions app.
    main->emplace_child<PhoneApp>();
    main->emplace_child<PhoneHome>();
    main->emplace_child<PhonePlaces>();
    main->emplace_child<MissionsApp>();
    return main;
}

}  // namespace

Main::Main() : Node3D("Main") {}

void Main::register_scene() { engine::SceneRegistry::add(SCENE_PATH, build_main_scene); }

engine::map::MapStreamer* Main::map() const { return tree() ? MapNode::of(*tree()).get() : nullptr; }

Player* Main::player() const { return tree() ? tree()->service<Player>(Player::NODE_NAME).get() : nullptr; }

PauseMenu* Main::pause_menu() const { return tree() ? tree()->service<PauseMenu>(PauseMenu::NODE_NAME).get() : nullptr; }

VehicleSpawner* Main::vehicle_spawner() const {
    return tree() ? tree()->service<VehicleSpawner>(VehicleSpawner::NODE_NAME).get() : nullptr;
}

void Main::_exit_tree() {
    // What the cache still holds is written before the world goes.
    TileCache::finish_writes();
    Node3D::_exit_tree();
}

void Main::_ready() {
    set_process(true);
    start(start_sequence());
}

engine::Task<void> Main::start_sequence() {
    add_to_group(CaptureMenuListener::GROUP);
    if (auto* menu = pause_menu()) menu->set_main(this);
    // The trees and the grass take each new season the clock applies.
    TreeModels::follow_season();
    PitchMaterials::follow_season();
    if (const SettingsManager* settings = SettingsManager::instance()) apply_graphics_quality(settings->graphics_quality);
    // The picture's colour look follows the hour and the weather from the first frame.
    emplace_child<ColorGrading>();
    // The 3D image shrinks while the graphics processor cannot keep up.
    dynamic_resolution_ = emplace_child<DynamicResolution>();
    // Every 30 s, how fluid the run was and with which settings.
    emplace_child<FpsJournal>();
    co_await engine::frames(2);

    if (engine::map::MapStreamer* m = map()) {
        reference_ = m->reference_position();
        const bool hold = LoadingScreen::active();
        if (hold) {
            if (Player* p = player()) p->set_process_mode(engine::ProcessMode::disabled);
        }
        const engine::ObjectRef<engine::map::MapStreamer> map_ref(m);
        co_await engine::until([map_ref] { return !map_ref || map_ref->is_start_zone_loaded(); });
        StartupProfile::mark("zone de départ construite");
        TerrainManager::set_reference_position(reference_);
        place_player_at_start();
        if (VehicleSpawner* spawner = vehicle_spawner()) spawner->setup(reference_);
        add_to_group(DrowningListener::GROUP);
        // A following window follows the player from now on.
        if (map_ref) map_ref->set_follow_target(player());
    }
    StartupProfile::mark("monde posé");
    co_await LoadingScreen::wait_done(*tree());
    if (Player* p = player()) p->set_process_mode(engine::ProcessMode::inherit);
    StartupProfile::mark("jouable");
    TileCache::write_held();
    if (auto* menu = pause_menu()) menu->offer_continue();
    co_await engine::frames(5);
    StartupProfile::print_report_once();
    co_await after_start();
}

void Main::place_player_at_start() {
    Player* p = player();
    if (!p) return;
    const glm::dvec2 depart = Lieu::depart_gps();
    const glm::dvec2 xz = (engine::map::lonlat_to_tile(depart.x, depart.y) - reference_) * engine::map::MapStreamer::tile_size();
    const double x = xz.x + 3.0;
    const double z = xz.y;
    // Standing on the walkable surface and posed: the loading screen fades onto this very pose.
    p->stand_at(glm::dvec3(x, SurfaceHeight::at(x, z), z), p->global_transform().yaw());
}

void Main::respawn_at_start() {
    Player* p = player();
    if (!p) return;
    if (p->is_driving()) p->exit_vehicle();
    if (p->riding_tram()) p->leave_tram();
    place_player_at_start();
}

engine::Task<void> Main::after_start() {
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    // What the quit-after options end with: a fingerprint asked for and not written is a failure.
    int exit_code = 0;
    if (engine::map::MapStreamer* m = map(); m && MapFingerprint::requested_path()) {
        engine::ObjectRef<engine::map::MapStreamer> map_ref(m);
        if (!m->is_all_loaded()) {
            co_await engine::signal(m->all_tiles_loaded);
            co_await engine::frames(3);
        }
        co_await MapFingerprint::wait_settled(*tree());
        if (map_ref) {
            const std::string path = *MapFingerprint::requested_path();
            if (const std::optional<std::string> summary = MapFingerprint::write(*map_ref.get(), path)) {
                engine::log::report(engine::format("Empreinte de la carte : %s -> %s", summary->c_str(), path.c_str()));
            } else {
                exit_code = MapFingerprint::WRITE_FAILED_EXIT;
            }
        }
    }
    const bool quit_after = args.has_flag("--quit-after-startup") || args.has_flag("--quit-after-map");
    if (exit_code != 0 && !quit_after && !SaveGame::enabled(args)) {
        // Another automated run (scenarios, captures) would end with its own code: stop it now.
        tree()->quit(exit_code);
        co_return;
    }
    if (args.has_flag("--quit-after-startup")) {
        co_await world_extras_built(*tree());
        // Every tile prepared by the tile finishing, or 300 s at most; the whole map's run
        // then says how many far-ring meshes it wrote.
        if (engine::map::MapStreamer* m = map()) {
            const engine::ObjectRef<engine::map::MapStreamer> map_ref(m);
            const int64_t until_ms = engine::os::Clock::now_usec() / 1000 + WHOLE_MAP_WAIT_MS;
            co_await engine::until([map_ref, until_ms] {
                return !map_ref || engine::os::Clock::now_usec() / 1000 >= until_ms ||
                       (map_ref->is_all_loaded() && TileChunks::all_prepared(*map_ref.get()));
            });
            if (args.has_flag("--toute-la-carte")) {
                engine::log::report(engine::format("Anneau lointain : %d maillage(s) écrit(s) dans le cache des tuiles", FarRingMesh::stored()));
            }
        }
        // The buses' measure writes its figures once its steps have run, in the world's ticks: a
        // loaded machine ticks fewer of them before the map is ready, so the run waits for them.
        if (BusProfile::enabled()) {
            const int64_t until_ms = engine::os::Clock::now_usec() / 1000 + WHOLE_MAP_WAIT_MS;
            co_await engine::until([until_ms] {
                return BusProfile::reports() > 0 || engine::os::Clock::now_usec() / 1000 >= until_ms;
            });
        }
        tree()->quit(exit_code);
        co_return;
    }
    if (args.has_flag("--quit-after-map")) {
        engine::map::MapStreamer* m = map();
        if (!m) co_return;
        if (!m->is_all_loaded()) co_await engine::signal(m->all_tiles_loaded);
        StartupProfile::print_report("carte complète");
        engine::map::MapStreamer* again = map();
        const long long mib = again ? static_cast<long long>(again->static_memory_bytes() / 1048576) : 0;
        engine::log::report(engine::format("Carte complète : mémoire statique %lld Mo", mib));
        tree()->quit(exit_code);
    }
}

void Main::_on_vehicle_drowned(VehicleBase& vehicle, engine::Node3D* driver) {
    start(after_drowning(engine::ObjectRef<VehicleBase>(&vehicle), engine::ObjectRef<engine::Node3D>(driver)));
}

engine::Task<void> Main::after_drowning(engine::ObjectRef<VehicleBase> car, engine::ObjectRef<engine::Node3D> driver) {
    const engine::ObjectRef<PlayerRespawn> respawn = tree()->service<PlayerRespawn>(PlayerRespawn::NODE_NAME);
    Player* p = player();
    if (respawn && p && driver.get() == p) {
        co_await respawn->player_died("noyade", "Tu t'es noyé…");
    } else {
        co_await engine::seconds(3.0);
    }
    if (car) car->reset_to_spawn();
}

void Main::apply_graphics_quality(const std::string& preset) {
    const SettingsManager* settings = SettingsManager::instance();
    engine::render::RenderServer* server = engine::World3D::current().render;
    const QualityView view = server ? QualityView{server, server->main_viewport()} : QualityView{};
    auto* sun = dynamic_cast<engine::Light3D*>(find_child("Soleil"));
    auto* environment = dynamic_cast<engine::WorldEnvironment*>(find_child("WorldEnvironment"));
    // A new preset starts the dynamic resolution from full scale, before the view's scale is set
    // from it.
    if (dynamic_resolution_) dynamic_resolution_->reset();
    GraphicsQuality::apply(preset, tree(), environment, sun, view, settings && settings->performance_mode);
    // The material tiers, the finish toggles after the ground they may switch off again.
    const std::string_view method = GraphicsQuality::rendering_method();
    GroundMaterials::apply(preset, method);
    (void)WallMaterials::apply(preset, method);
    PhotoPass::apply(preset, method);
    WaterSurface::apply(preset);
    SkyVisibility::apply();
    tree()->for_each_in_group<QualityListener>("graphics_quality", [&](QualityListener& l) { l.apply_quality(preset); });
}

void Main::open_menu_for_capture(const std::string& page) {
    if (page == "test") {
        if (SettingsManager* settings = SettingsManager::instance()) settings->set_test_mode(true);
    }
    if (auto* menu = pause_menu()) menu->open(page);
}

void Main::_process(double) {
    if (engine::input::Input::is_action_just_pressed("toggle_map")) toggle_map();
    if (engine::input::Input::is_action_just_pressed("toggle_collisions")) toggle_collisions();
}

void Main::toggle_map() {
    const std::vector<engine::Node*> tiles = tree()->nodes_in_group("ground_tiles");
    if (tiles.empty()) return;
    auto* first = dynamic_cast<engine::Node3D*>(tiles.front());
    const bool show = first ? !first->is_visible() : true;
    for (engine::Node* n : tiles) {
        if (auto* n3 = dynamic_cast<engine::Node3D*>(n)) n3->set_visible(show);
    }
}

namespace {

bool is_building_shape(const engine::Node& n) { return n.name().rfind("Building_", 0) == 0; }

enum class DebugMeshKind { none, empty, mesh };

// Which debug node a shape gets: a mesh for a box or a convex shape of at least four points, the
// node alone for a smaller convex shape, nothing for any other shape.
DebugMeshKind debug_kind(const engine::CollisionShape3D& shape) {
    const engine::physics::Shape& s = shape.shape();
    if (s.kind == engine::physics::ShapeKind::box) return DebugMeshKind::mesh;
    if (s.kind != engine::physics::ShapeKind::convex_hull) return DebugMeshKind::none;
    return s.points.size() >= 4 ? DebugMeshKind::mesh : DebugMeshKind::empty;
}

// The debug mesh of a box or convex shape (a triangle fan around its points' centroid).
std::shared_ptr<engine::Mesh> debug_mesh_for(const engine::CollisionShape3D& shape) {
    const engine::physics::Shape& s = shape.shape();
    engine::render::SurfaceArrays a;
    if (s.kind == engine::physics::ShapeKind::box) {
        const glm::vec3 h = s.half_extents;
        const glm::vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                                {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
        const uint32_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
        for (const auto& f : faces) {
            const auto base = static_cast<uint32_t>(a.positions.size());
            for (uint32_t k : f) a.positions.push_back(c[k]);
            a.indices.insert(a.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    } else if (s.kind == engine::physics::ShapeKind::convex_hull) {
        if (s.points.size() < 4) return nullptr;
        glm::vec3 centre(0.0f);
        for (const glm::vec3& p : s.points) centre += p;
        centre /= static_cast<float>(s.points.size());
        for (size_t i = 0; i < s.points.size(); ++i) {
            const glm::vec3 p0 = centre;
            const glm::vec3 p1 = s.points[i];
            const glm::vec3 p2 = s.points[(i + 1) % s.points.size()];
            const glm::vec3 c = glm::cross(p1 - p0, p2 - p0);
            const float len = glm::length(c);
            const glm::vec3 n = len > 1e-6f ? c / len : glm::vec3(0, 1, 0);
            for (const glm::vec3& p : {p0, p1, p2}) {
                a.positions.push_back(p);
                a.normals.push_back(n);
            }
        }
    } else {
        return nullptr;
    }
    static const auto material = [] {
        engine::render::StandardMaterial m;
        m.albedo_color = {1.0f, 0.3f, 0.3f, 0.4f};
        m.transparency = engine::render::Transparency::alpha_blend;
        m.cull = engine::render::CullMode::disabled;
        return std::make_shared<engine::Material>(m);
    }();
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(a, material->id());
    return mesh;
}

}  // namespace

void Main::toggle_collisions() {
    const std::vector<engine::Node*> bodies = tree()->nodes_in_group("building_colliders");
    if (bodies.empty()) {
        engine::log::info("[Debug] Aucun collider de bâtiment trouvé");
        return;
    }
    // The new state is read from the first body alone.
    bool on = true;
    if (auto* first = dynamic_cast<engine::StaticBody3D*>(bodies.front())) {
        for (engine::CollisionShape3D* shape : first->shapes()) {
            if (shape && is_building_shape(*shape)) {
                on = shape->is_disabled();
                break;
            }
        }
    }
    for (engine::Node* n : bodies) {
        auto* body = dynamic_cast<engine::StaticBody3D*>(n);
        if (!body) continue;
        for (engine::CollisionShape3D* shape : body->shapes()) {
            if (!shape) continue;
            if (is_building_shape(*shape)) {
                engine::ObjectRef<engine::CollisionShape3D> ref(shape);
                tree()->call_deferred(shape, [ref, on] {
                    if (ref) ref->set_disabled(!on);
                });
            }
            if (shape->name() == "Ground" || shape->name() == "Walls") continue;
            auto* debug = dynamic_cast<engine::MeshInstance3D*>(shape->find_child("DebugMesh"));
            if (!debug && on) {
                const DebugMeshKind kind = debug_kind(*shape);
                if (kind == DebugMeshKind::none) continue;
                debug = shape->emplace_child<engine::MeshInstance3D>(
                    "DebugMesh", kind == DebugMeshKind::mesh ? debug_mesh_for(*shape) : nullptr);
            }
            if (debug) debug->set_visible(on);
        }
    }
    engine::log::info(std::string("[Debug] Collisions bâtiments: ") + (on ? "ON" : "OFF"));
}

}  // namespace game

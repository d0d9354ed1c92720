// Collecting a snapshot of the game, and putting each part of a save back.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/scene3d/node3d.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/json_fields.h"
#include "src/profiles/save_game.h"
#include "src/profiles/wallet.h"
#include "src/systems/terrain_manager.h"
#include "src/vehicles/contracts/drivable_car.h"

using engine::io::Json;

namespace game {
namespace {

// Shared by saving and restoring; while it is null, walkable_height() asks the terrain.
WalkableHeightSource walkable_source = nullptr;

// The first node of the group, when it offers the contract `T`.
template <class T>
T* first_of(const engine::SceneTree& tree, std::string_view group) {
    // Only the first node is tried: when it does not offer `T` the result is nullptr, even if a
    // later node of the group does.
    return dynamic_cast<T*>(tree.first_in_group<engine::Node>(group));
}

void add_player(Json& data, const PlayerCharacter& player) {
    // The vehicle is asked for only while the player drives. Without one, the player's own place
    // is saved and no "vehicle" is written.
    const engine::Node3D* car = player.is_driving() ? player.current_vehicle() : nullptr;
    if (!car) {
        data["player"] = SaveGame::position_entry(player.world_origin(), player.world_yaw());
        return;
    }
    // While driving, the car's place is the player's.
    const engine::Transform3D& at = car->global_transform();
    Json entry = SaveGame::position_entry(glm::dvec3(at.origin), at.yaw());
    // Copied before the name is added: "player" holds just a place, while "vehicle" also has the
    // name by which saved_car() looks the car up.
    data["player"] = entry;
    entry["name"] = car->name();
    data["vehicle"] = std::move(entry);
}

Json world_section(const WorldClock& cycle) {
    const GameDate d = cycle.date();
    // For a year from 0 on, this form has exactly two dashes, which is what migrate() asks of a
    // date.
    return Json{{"date", engine::format("%04d-%02d-%02d", d.year, d.month, d.day)},
                {"time", cycle.current_time()},
                {"time_speed", cycle.time_speed()},
                {"weather", cycle.weather()},
                {"weather_state", cycle.weather_save()}};
}

// An absent or empty profile gives {}. Otherwise the three keys are all present, with "" for one
// that is missing or not a text, and nothing else of the profile is copied.
Json profile_section(const Json& profile) {
    if (!profile.is_object() || profile.empty()) return Json::object();
    Json section = Json::object();
    for (const char* key : {"id", "prenom", "type"}) {
        const std::string* value = json_fields::text(profile, key);
        section[key] = value ? *value : std::string();
    }
    return section;
}

// Without a provider the key is left out altogether, not written as null.
void add_section(Json& data, std::string_view key, const SaveSection* provider) {
    if (provider) data[std::string(key)] = provider->to_save();
}

void add_home(Json& data, const engine::SceneTree& tree, const PlayerCharacter* player) {
    const auto* home = first_of<SaveSection>(tree, "logement");
    if (!home) return;
    data["logement"] = home->to_save();
    // A home that does not offer this contract is still saved, but leaves the player's entry as it
    // was.
    const auto* with_door = dynamic_cast<const HomeSaveSection*>(home);
    if (!with_door) return;
    // Inside the home, the save puts the player back at its door.
    if (const std::optional<glm::dvec3> door = with_door->save_position())
        data["player"] = SaveGame::position_entry(*door, player ? player->world_yaw() : 0.0);
}

double yaw_of(const Json& entry) { return json_fields::number(entry, "yaw").value_or(0.0); }

// The car a saved "vehicle" names, when it is one of the drivable cars and free to take.
engine::Node3D* saved_car(const Json& vehicle, engine::Node* vehicles_root) {
    const std::string* name = json_fields::text(vehicle, "name");
    if (!vehicles_root || !name || name->empty()) return nullptr;
    engine::Node* node = vehicles_root->get_node(*name);
    // The name comes from a file: it may only lead to a node under the cars' root.
    if (!node || !vehicles_root->is_ancestor_of(node)) return nullptr;
    auto* body = dynamic_cast<engine::Node3D*>(node);
    // The node has to be both things: restore_player() needs the Node3D to seat the player and the
    // DrivableCar to place it. With nullptr the player ends up on foot.
    const auto* car = dynamic_cast<const DrivableCar*>(node);
    return body && car && !car->is_occupied() ? body : nullptr;
}

}  // namespace

// The player and the clock come only from `s`; the other providers left out are looked up in the
// tree. Without a player there is no position, unless the home gives its door, and write() refuses
// such a snapshot.
Json SaveGame::snapshot(const engine::SceneTree& tree, const SnapshotSources& s) {
    Json data = Json::object();
    if (s.player) add_player(data, *s.player);
    if (s.cycle) data["world"] = world_section(*s.cycle);
    if (!s.place.empty()) data["place"] = s.place;
    add_section(data, "wallet", s.wallet ? s.wallet : Wallet::find(tree));
    add_section(data, "rides", s.rides ? s.rides : first_of<SaveSection>(tree, "rides"));
    if (const ContentPolicy* policy = ContentPolicy::find(tree))
        data["profil"] = profile_section(policy->profile());
    add_section(data, "missions", s.missions ? s.missions : first_of<SaveSection>(tree, "missions"));
    // Has to follow add_player(), since the home's door replaces the "player" entry written there.
    add_home(data, tree, s.player);
    add_section(data, "aide_touches", first_of<SaveSection>(tree, "key_help"));
    add_section(data, "cab", first_of<SaveSection>(tree, "cab"));
    return data;
}

glm::dvec2 SaveGame::world_to_lonlat(double x, double z) {
    // The world coordinates count from this reference, so the result holds only while it is the
    // one `x` and `z` were measured from.
    const glm::dvec2 reference = TerrainManager::reference_position();
    return engine::map::tile_to_lonlat(engine::map::world_to_tile({x, z}, reference));
}

Json SaveGame::position_entry(glm::dvec3 point, double yaw) {
    const glm::dvec2 lonlat = world_to_lonlat(point.x, point.z);
    // The height is saved relative to the surface, because world_position() adds it to the surface
    // found at load time. A point below the surface counts as 0; one at 12.346 over a surface at
    // 10 is saved as 2.35.
    const double above = std::max(point.y - walkable_height({point.x, point.z}), 0.0);
    return Json{{"lon", lonlat.x}, {"lat", lonlat.y}, {"alt", std::round(above * 100.0) / 100.0}, {"yaw", yaw}};
}

glm::dvec3 SaveGame::world_position(const Json& entry, double lift) {
    // A missing coordinate becomes 0 here without complaint; validate() is what refuses a player
    // entry lacking one, so unvalidated data must not come this way.
    const double lon = json_fields::number(entry, "lon").value_or(0.0);
    const double lat = json_fields::number(entry, "lat").value_or(0.0);
    const glm::dvec2 xz = TerrainManager::gps_to_world(lon, lat);
    double alt = json_fields::number(entry, "alt").value_or(0.0);
    // Finiteness is tested first because clamp would let a NaN through. With a surface at 10 and a
    // lift of 1, a saved 2.35 gives 13.35, and a saved 100 is held to 60 and gives 71.
    alt = std::isfinite(alt) ? std::clamp(alt, 0.0, MAX_ALTITUDE) : 0.0;
    return {xz.x, walkable_height(xz) + alt + lift, xz.y};
}

void SaveGame::restore_world(const Json& data, WorldClock* cycle) {
    if (!cycle) return;
    // Each key is applied on its own; one that is missing leaves that part of the clock unchanged.
    const Json& world = json_fields::object_or_empty(data, "world");
    if (const std::string* date = json_fields::text(world, "date"))
        cycle->set_date(cycle->parse_date(*date));
    if (const std::optional<double> speed = json_fields::number(world, "time_speed"))
        cycle->set_time_speed(std::clamp(*speed, 0.0, 3600.0));
    // The name goes first and the detailed state second, so that the state is applied over what
    // set_weather() sets.
    if (const std::string* weather = json_fields::text(world, "weather")) cycle->set_weather(*weather);
    if (const Json* state = json_fields::find(world, "weather_state"); state && state->is_object())
        (void)cycle->weather_restore(*state);
    // The hour last, so that the lighting ends on the saved moment.
    if (const std::optional<double> time = json_fields::number(world, "time")) cycle->set_time(*time);
}

void SaveGame::restore_player(const Json& data, PlayerCharacter* player, engine::Node* vehicles_root) {
    const Json* entry = json_fields::find(data, "player");
    // Checked before the player is taken out of anything: without a usable entry it keeps its
    // place and its vehicle.
    if (!player || !entry || !entry->is_object()) return;
    if (player->riding_tram()) player->leave_tram();
    // Getting out comes before saved_car(), which refuses an occupied car: a load made at the
    // wheel of the saved car could otherwise not give it back.
    player->exit_vehicle();
    if (const Json* vehicle = json_fields::find(data, "vehicle"); vehicle && vehicle->is_object()) {
        if (engine::Node3D* car = saved_car(*vehicle, vehicles_root)) {
            // saved_car() returns only nodes that pass this cast, so its result is not tested
            // again. The car is moved before the player enters, so that the player gets in at the
            // saved place.
            dynamic_cast<DrivableCar*>(car)->place_at(world_position(*vehicle, CAR_LIFT), yaw_of(*vehicle));
            player->enter_vehicle(*car);
            return;
        }
    }
    // Reached when no car was saved, or when it is not found or not free. For a save made while
    // driving, this entry is the car's place.
    player->place_at(world_position(*entry, PLAYER_LIFT), yaw_of(*entry));
}

void SaveGame::restore_money(const engine::SceneTree& tree, const Json& data, Wallet* wallet,
                             SaveSection* rides) {
    // A missing section still reaches its owner, as an empty object; only a missing owner is
    // skipped.
    if (wallet) wallet->from_save(json_fields::object_or_empty(data, "wallet"));
    if (rides) rides->from_save(json_fields::object_or_empty(data, "rides"));
    restore_cab(data, first_of<SaveSection>(tree, "cab"));
}

void SaveGame::restore_cab(const Json& data, SaveSection* cab) {
    if (cab) cab->from_save(json_fields::object_or_empty(data, "cab"));
}

void SaveGame::restore_missions(const Json& data, SaveSection* missions) {
    if (missions) missions->from_save(json_fields::object_or_empty(data, "missions"));
}

void SaveGame::restore_home(const Json& data, SaveSection* home) {
    if (home) home->from_save(json_fields::object_or_empty(data, "logement"));
}

void SaveGame::load(engine::SceneTree& tree, const Json& data, const LoadTargets& targets) {
    restore_world(data, targets.cycle ? targets.cycle : first_of<WorldClock>(tree, WorldClock::GROUP));
    // Unlike the player, the root of the cars has no lookup in the tree: left null, no saved car
    // is found and the player is put on foot.
    restore_player(data, targets.player ? targets.player : first_of<PlayerCharacter>(tree, PlayerCharacter::GROUP),
                   targets.vehicles_root);
    // Running rides and missions end before their saved state comes back.
    tree.for_each_in_group<WorldJumpListener>("rides", [](WorldJumpListener& l) { l.on_world_jump(); });
    tree.for_each_in_group<WorldJumpListener>("missions", [](WorldJumpListener& l) { l.on_world_jump(); });
    // Restoring the wallet after the jumps lets the saved balance replace whatever the ending
    // rides or missions did to it.
    restore_money(tree, data, Wallet::find(tree), first_of<SaveSection>(tree, "rides"));
    restore_missions(data, first_of<SaveSection>(tree, "missions"));
    restore_home(data, first_of<SaveSection>(tree, "logement"));
}

// Passing nullptr goes back to the terrain's heights.
void SaveGame::set_walkable_height_source(WalkableHeightSource source) { walkable_source = source; }

double SaveGame::walkable_height(glm::dvec2 xz) {
    if (walkable_source) return walkable_source(xz);
    // Only x and z carry the place asked for; the 0.0 just fills the height of the 3D point.
    return TerrainManager::get_height_at({xz.x, 0.0, xz.y});
}

}  // namespace game

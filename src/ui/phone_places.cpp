#include "src/ui/phone_places.h"

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "src/missions/contracts/mission_service.h"
#include "src/player/contracts/player_character.h"
#include "src/ui/gps_guide.h"
#include "src/ui/phone_app.h"

namespace game {

PhonePlaces::PhonePlaces() : engine::Node(NODE_NAME) {
    register_as(NODE_NAME);
    guide = emplace_child<GpsGuide>();
}

glm::dvec2 PhonePlaces::player_xz() const {
    const PlayerCharacter* player = tree() ? tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
    if (!player) return glm::dvec2(0.0);
    if (const engine::Node3D* vehicle = player->is_driving() ? player->current_vehicle() : nullptr) {
        const glm::dvec3 at(vehicle->global_position());
        return {at.x, at.z};
    }
    const glm::dvec3 at = player->world_origin();
    return {at.x, at.z};
}

std::vector<GpsDestination> PhonePlaces::destinations() const {
    GpsContext ctx;
    ctx.player_xz = player_xz();
    const MissionService* missions = tree() ? tree()->first_in_group<MissionService>(MissionService::GROUP) : nullptr;
    const NoMissions none;
    const MissionService& service = missions ? *missions : none;
    ctx.mission = service.known_places();
    if (const std::optional<RunningMission> running = service.running()) ctx.mission_titre = running->titre;
    return GpsPlaces::destinations(GpsPlaces::load_table(), ctx);
}

void PhonePlaces::content() {
    items_.clear();
    rows_.clear();
    const glm::dvec2 from = player_xz();
    for (GpsDestination& dest : destinations()) {
        rows_.push_back({dest.nom, dest.detail, GpsPlaces::distance_text(glm::length(dest.xz - from))});
        items_.push_back({Item::Kind::dest, std::move(dest)});
    }
    if (guide && guide->is_active()) {
        rows_.push_back({STOP_ROW, {}, {}});
        items_.push_back({Item::Kind::stop, {}});
    }
    if (selected >= items_.size()) selected = items_.empty() ? 0 : items_.size() - 1;
}

void PhonePlaces::open() {
    open_ = true;
    content();
}

void PhonePlaces::close() { open_ = false; }

void PhonePlaces::notice(const std::string& text) {
    if (PhoneApp* app = tree() ? tree()->first_in_group<PhoneApp>(PhoneApp::GROUP) : nullptr) app->show_notice(text);
    else engine::log::info("PhonePlaces : " + text);
}

void PhonePlaces::activate() {
    if (selected >= items_.size()) return;
    const Item& item = items_[selected];
    if (!guide) {
        engine::log::warning("PhonePlaces", "pas de guide GPS, rien n'est guidé");
        return;
    }
    if (item.kind == Item::Kind::stop) {
        guide->stop();
        notice("Guidage arrêté.");
    } else {
        guide->set_destination(item.dest);
        notice("Itinéraire posé sur la minicarte : " + item.dest.nom + ".");
    }
    content();
}

std::string PhonePlaces::badge() const { return guide && guide->is_active() ? BADGE : ""; }

}  // namespace game

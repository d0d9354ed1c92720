#include "src/missions/moteur/objectives/step_types.h"

#include <memory>

#include "src/missions/moteur/mission_registry.h"
#include "src/missions/moteur/objectives/obj_choice.h"
#include "src/missions/moteur/objectives/obj_chrono.h"
#include "src/missions/moteur/objectives/obj_dialogue.h"
#include "src/missions/moteur/objectives/obj_drive_to.h"
#include "src/missions/moteur/objectives/obj_find_zone.h"
#include "src/missions/moteur/objectives/obj_go_to.h"
#include "src/missions/moteur/objectives/obj_group.h"
#include "src/missions/moteur/objectives/obj_land.h"
#include "src/missions/moteur/objectives/obj_park.h"
#include "src/missions/moteur/objectives/obj_pass_by.h"
#include "src/missions/moteur/objectives/obj_steal.h"
#include "src/missions/moteur/objectives/obj_swim.h"
#include "src/missions/moteur/objectives/obj_tail.h"
#include "src/missions/moteur/objectives/obj_take_vehicle.h"
#include "src/missions/moteur/objectives/obj_wait.h"

namespace game::missions {

namespace {

template <class T>
MissionRegistry::Factory make() {
    return [] { return std::make_unique<T>(); };
}

}  // namespace

void register_step_types(MissionRegistry& registry) {
    registry.set("aller_a", make<ObjGoTo>());
    registry.set("conduire_jusqu_a", make<ObjDriveTo>());
    registry.set("passer_par", make<ObjPassBy>());
    registry.set("trouver_zone", make<ObjFindZone>());
    registry.set("nager_jusqu_a", make<ObjSwim>());
    registry.set("se_poser", make<ObjLand>());
    registry.set("attendre", make<ObjWait>());
    registry.set("prendre_vehicule", make<ObjTakeVehicle>());
    registry.set("voler_vehicule", make<ObjSteal>());
    registry.set("suivre_vehicule", make<ObjTail>());
    registry.set("se_garer", make<ObjPark>());
    registry.set("dialogue", make<ObjDialogue>());
    registry.set("parler_a", make<ObjDialogue>());
    registry.set("choix", make<ObjChoice>());
    registry.set("chrono", make<ObjChrono>());
    const MissionRegistry* rows = &registry;
    registry.set("groupe", [rows] { return std::make_unique<ObjGroup>(rows); });
}

}  // namespace game::missions

/*
 * Ties each step type name used in mission data to a factory that builds the matching objective.
 * Registering creates no objective: the registry receives small callables, and each call to one of
 * them returns a new object. Most rows come from one template for classes built without arguments,
 * while the group row needs its own lambda because its class takes the registry. A new step type
 * needs its header included above and a row in register_step_types().
 */
#include "src/missions/moteur/objectives/step_types.h"

#include <memory>

#include "src/missions/moteur/mission_registry.h"
#include "src/missions/moteur/objectives/obj_catch.h"
#include "src/missions/moteur/objectives/obj_choice.h"
#include "src/missions/moteur/objectives/obj_chrono.h"
#include "src/missions/moteur/objectives/obj_dialogue.h"
#include "src/missions/moteur/objectives/obj_drive_to.h"
#include "src/missions/moteur/objectives/obj_drop_off.h"
#include "src/missions/moteur/objectives/obj_evade.h"
#include "src/missions/moteur/objectives/obj_find_zone.h"
#include "src/missions/moteur/objectives/obj_flee.h"
#include "src/missions/moteur/objectives/obj_follow.h"
#include "src/missions/moteur/objectives/obj_go_to.h"
#include "src/missions/moteur/objectives/obj_group.h"
#include "src/missions/moteur/objectives/obj_hold_zone.h"
#include "src/missions/moteur/objectives/obj_home.h"
#include "src/missions/moteur/objectives/obj_intimidate.h"
#include "src/missions/moteur/objectives/obj_item.h"
#include "src/missions/moteur/objectives/obj_land.h"
#include "src/missions/moteur/objectives/obj_neutralise.h"
#include "src/missions/moteur/objectives/obj_order_ride.h"
#include "src/missions/moteur/objectives/obj_park.h"
#include "src/missions/moteur/objectives/obj_pass_by.h"
#include "src/missions/moteur/objectives/obj_pay.h"
#include "src/missions/moteur/objectives/obj_photo.h"
#include "src/missions/moteur/objectives/obj_pick_up.h"
#include "src/missions/moteur/objectives/obj_steal.h"
#include "src/missions/moteur/objectives/obj_swim.h"
#include "src/missions/moteur/objectives/obj_tail.h"
#include "src/missions/moteur/objectives/obj_take_vehicle.h"
#include "src/missions/moteur/objectives/obj_transit.h"
#include "src/missions/moteur/objectives/obj_wait.h"
#include "src/missions/moteur/objectives/obj_wanted.h"

namespace game::missions {

namespace {

// T must be constructible without arguments and its unique_ptr must convert to what Factory
// returns. The lambda captures nothing, so it stays valid after make() returns, and each call
// starts from the field defaults of T, with no progress carried over from an earlier objective.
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
    // Two names may share a class, as here and for ObjFollow and ObjItem below. The factory passes
    // nothing to the constructor, so the object is not told at that point which name it was made
    // for.
    registry.set("dialogue", make<ObjDialogue>());
    registry.set("parler_a", make<ObjDialogue>());
    registry.set("choix", make<ObjChoice>());
    registry.set("chrono", make<ObjChrono>());
    registry.set("suivre", make<ObjFollow>());
    registry.set("escorter", make<ObjFollow>());
    registry.set("rattraper", make<ObjCatch>());
    registry.set("fuir", make<ObjFlee>());
    registry.set("neutraliser", make<ObjNeutralise>());
    registry.set("intimider", make<ObjIntimidate>());
    registry.set("tenir_zone", make<ObjHoldZone>());
    registry.set("prendre_passager", make<ObjPickUp>());
    registry.set("deposer_passager", make<ObjDropOff>());
    registry.set("commander_course", make<ObjOrderRide>());
    registry.set("prendre_transport", make<ObjTransit>());
    registry.set("ramasser", make<ObjItem>());
    registry.set("livrer", make<ObjItem>());
    registry.set("photographier", make<ObjPhoto>());
    registry.set("payer", make<ObjPay>());
    registry.set("semer", make<ObjEvade>());
    registry.set("recherche", make<ObjWanted>());
    // These five names share ObjHome, so a further type handled by that class only needs adding to
    // this list.
    for (const char* type : {"acheter_meuble", "rapporter_meubles", "placer_meubles", "changer_couleur", "dormir"}) {
        registry.set(type, make<ObjHome>());
    }
    // The lambda copies this pointer, not the registry, so the factory outlives this function but
    // depends on the registry staying at the same address. Moving or destroying the registry while
    // the factory or a group made by it is still in use would leave the pointer dangling.
    const MissionRegistry* rows = &registry;
    registry.set("groupe", [rows] { return std::make_unique<ObjGroup>(rows); });
}

}  // namespace game::missions

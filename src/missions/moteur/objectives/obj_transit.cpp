/*
 * Follows a ride through three phases, boarding, riding and walking to the alighting stop, from
 * what the world says the player rides on each tick. _begin() resolves both stops once; step()
 * then moves the phase, and guide() and progress() read it to choose their stop and wording. Only
 * a ride on an accepted line sets the flag that lets the walk finish the step.
 */
#include "src/missions/moteur/objectives/obj_transit.h"

#include <algorithm>
#include <cctype>

#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

namespace {

bool same_letters(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a has. The
    // casts matter too: std::tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool ObjTransit::accepts(const Json& info, const Json& params) {
    const std::string line = text_of(params, "ligne");
    if (!line.empty() && !same_letters(line, text_of(info, "ligne"))) return false;
    const std::string network = text_of(params, "reseau");
    return network.empty() || network == text_of(info, "reseau");
}

void ObjTransit::_begin() {
    board = step_rules::resolve_param(*this, "monter", false);
    alight = step_rules::resolve_param(*this, "descendre", false);
    // Tells a stop that was named but did not resolve, which fails the step, from one never named,
    // which lets it finish at once.
    lost_place_ = alight.empty() && find_key(params(), "descendre") != nullptr;
    radius = real_of(params(), "rayon", DEFAULT_RADIUS);
}

MissionObjective::Status ObjTransit::step(double /*dt*/) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (alight.empty()) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    if (!world) return Status::RUNNING;
    if (const NodeRef ridden = world->transport()) {
        // A wrong line only raises the flag that progress() words; the phase and an earlier good
        // ride are kept.
        wrong = !accepts(world->transport_line(ridden), params());
        if (!wrong) {
            rode = true;
            phase = Phase::RIDE;
        }
        return Status::RUNNING;
    }
    wrong = false;
    // Being at the stop is not enough: without an accepted ride first, the step keeps running.
    if (!rode) return Status::RUNNING;
    // Getting off early also lands here, and boarding an accepted line again returns the phase to
    // RIDE.
    phase = Phase::WALK;
    return step_rules::within(alight, world->player_xz(), radius) ? Status::DONE : Status::RUNNING;
}

Json ObjTransit::zone() const { return step_rules::place_zone(alight, radius); }

Json ObjTransit::guide() const {
    // With no boarding stop, the guide points to the alighting one from the start.
    const Json& stop = phase == Phase::BOARD && !board.empty() ? board : alight;
    Json g = step_rules::place_guide(stop, "pied");
    if (!g.empty()) g["label"] = step_rules::place_name(*this, stop, "l_arret");
    return g;
}

std::string ObjTransit::progress() const {
    if (wrong) return words("transport.mauvaise_ligne");
    const std::string stop = step_rules::place_name(*this, alight, "l_arret");
    if (phase == Phase::RIDE) return words("transport.descendre", {stop});
    if (phase == Phase::WALK) return words("transport.rejoindre", {stop});
    // "Prenez le tram C1 à …": the network's word and the line fill the one vehicle slot.
    std::string vehicle = words("transport.reseau." + text_of(params(), "reseau"));
    const std::string line = text_of(params(), "ligne");
    if (!line.empty()) vehicle += " " + line;
    return step_rules::goal_or(*this, words("transport.prendre", {vehicle, step_rules::place_name(*this, board, "l_arret")}));
}

}  // namespace game::missions

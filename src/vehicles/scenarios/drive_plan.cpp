/*
 * Turns the bench's list of tests into data: named entries whose functions start one manoeuvre or
 * impact on a given bench and hand back its task, plus a printer for the results. Nothing runs
 * while the list is built; a step begins when its function is called with a bench. The printer
 * depends on the measures alone, so it works for the results of any step.
 */
#include "src/vehicles/scenarios/drive_plan.h"

#include "engine/core/format.h"
#include "src/vehicles/scenarios/drive_impacts.h"
#include "src/vehicles/scenarios/drive_maneuvers.h"

namespace game {

// Builds a fresh vector at each call. The lambdas capture nothing and take the bench as a
// parameter, so the list can outlive any bench and be run again on another one.
std::vector<DriveStep> DrivePlan::steps() {
    using M = DriveManeuvers;
    using I = DriveImpacts;
    // A number at the end of a name is the first value passed after the bench, so the two must
    // change together: "slalom_60" calls slalom with 60. The order here is the order of the steps.
    // circle and step_steer take their default steer, 1.0 and 0.3.
    return {
        {"acceleration", [](DriveBench& b) { return M::acceleration(b); }},
        {"freinage_50", [](DriveBench& b) { return M::braking(b, 50); }},
        {"freinage_100", [](DriveBench& b) { return M::braking(b, 100); }},
        {"lacher_50", [](DriveBench& b) { return M::coasting(b, 50); }},
        {"marche_arriere", [](DriveBench& b) { return M::reversing(b); }},
        {"cercle_20", [](DriveBench& b) { return M::circle(b, 20); }},
        {"cercle_50", [](DriveBench& b) { return M::circle(b, 50); }},
        {"cercle_90", [](DriveBench& b) { return M::circle(b, 90); }},
        {"coup_volant_50", [](DriveBench& b) { return M::step_steer(b, 50); }},
        {"coup_volant_100", [](DriveBench& b) { return M::step_steer(b, 100); }},
        {"slalom_40", [](DriveBench& b) { return M::slalom(b, 40); }},
        {"slalom_60", [](DriveBench& b) { return M::slalom(b, 60); }},
        {"slalom_80", [](DriveBench& b) { return M::slalom(b, 80); }},
        {"frein_main_50", [](DriveBench& b) { return M::handbrake_turn(b, 50); }},
        {"lever_pied_60", [](DriveBench& b) { return M::lift_off(b, 60); }},
        {"devers_5", [](DriveBench& b) { return M::cross_slope(b, 5); }},
        {"mur_face_30", [](DriveBench& b) { return I::wall(b, 30, 90); }},
        {"mur_frole_50", [](DriveBench& b) { return I::wall(b, 50, 20); }},
        {"bordure_face_20", [](DriveBench& b) { return I::kerb(b, 20, 90); }},
        {"bordure_biais_30", [](DriveBench& b) { return I::kerb(b, 30, 15); }},
        {"bordure_biais_10", [](DriveBench& b) { return I::kerb(b, 10, 30); }},
        {"voiture_40", [](DriveBench& b) { return I::parked_car(b, 40); }},
        {"garee_30", [](DriveBench& b) { return I::parked_static(b, 30); }},
        {"garee_50", [](DriveBench& b) { return I::parked_static(b, 50); }},
        {"garee_biais_8", [](DriveBench& b) { return I::parked_static(b, 8, 20, 1.4); }},
    };
}

// DriveMeasures is a std::map, so keys come out sorted, not in the order they were measured. For
// example {b: true, a: 12.5} gives "a 12.50  b true", and an empty map gives an empty string.
std::string DrivePlan::line(const DriveMeasures& m) {
    std::string out;
    for (const auto& [key, value] : m) {
        if (!out.empty()) out += "  ";
        out += key + " ";
        if (const double* d = std::get_if<double>(&value)) {
            out += engine::format("%.2f", *d);
        } else {
            // The variant holds a double or a bool, so once get_if has found no double this get
            // cannot throw. A third alternative would need its own branch.
            out += std::get<bool>(value) ? "true" : "false";
        }
    }
    return out;
}

}  // namespace game

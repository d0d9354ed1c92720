/*
 * Supplies the behaviour that mission steps share, which each step type then overrides in part.
 * start() stores the run, parameters and engine and then calls _begin(); finish() runs the cleanup
 * once. In between, guide() and targets() are merged by full_guide(), and guide_changed() tells
 * the engine whether the result is worth showing again. Markers go through the engine, while their
 * ids are kept here so that cleanup can remove them.
 */
#include "src/missions/moteur/mission_objective.h"

#include <cstdio>

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/mission_wording.h"

namespace game::missions {

namespace {

glm::dvec2 xz_or_zero(const Json& d) {
    glm::dvec2 xz{0.0};
    (void)xz_of(d, "xz", xz);
    return xz;
}

}  // namespace

// A step type that doesn't override this is over at its first step.
MissionObjective::Status MissionObjective::step(double /*dt*/) { return Status::DONE; }

Json MissionObjective::targets() const {
    const Json g = guide();
    if (!g.is_object() || g.empty()) return Json::array();
    return Json::array({Json{{"xz", g.contains("xz") ? g["xz"] : xz_json({0.0, 0.0})},
                             {"label", text_of(g, "label")},
                             {"fait", false}}});
}

std::string MissionObjective::progress() const {
    const Json* goal = find_key(params_, "objectif");
    return run_ && goal ? run_->text(*goal) : "";
}

void MissionObjective::start(MissionRun* run, Json params, MissionEngine* service) {
    run_ = run;
    params_ = params.is_object() ? std::move(params) : Json::object();
    service_ = service;
    // Called last, so that an override can already use the run, parameters and engine.
    _begin();
}

void MissionObjective::finish() {
    if (finished_) return;
    // Set before cleanup(), so a cleanup that leads back to finish() doesn't run twice.
    finished_ = true;
    cleanup();
}

Json MissionObjective::full_guide() const {
    Json g = guide();
    if (!g.is_object() || g.empty()) return Json::object();
    Json t = targets();
    // Targets are added only from two up; a single one is already the guide itself.
    if (t.is_array() && t.size() > 1) g["cibles"] = std::move(t);
    return g;
}

bool MissionObjective::guide_changed(const Json& old_guide, const Json& new_guide) {
    if (!old_guide.is_object() || old_guide.empty()) return true;
    if (glm::distance(xz_or_zero(old_guide), xz_or_zero(new_guide)) > GUIDE_MOVE_M) return true;
    if (text_of(old_guide, "mode") != text_of(new_guide, "mode")) return true;
    const Json& a = list_of(old_guide, "cibles");
    const Json& b = list_of(new_guide, "cibles");
    if (a.size() != b.size()) return true;
    // Targets are compared by index, and each may drift up to TARGET_MOVE_M before it counts as a
    // change.
    for (size_t i = 0; i < a.size(); ++i) {
        if (bool_of(a[i], "fait") != bool_of(b[i], "fait")) return true;
        if (glm::distance(xz_or_zero(a[i]), xz_or_zero(b[i])) > TARGET_MOVE_M) return true;
    }
    return false;
}

std::string MissionObjective::words(std::string_view key, const std::vector<std::string>& args) const {
    const Json entry = std::string("#moteur.") + std::string(key);
    const std::string text = run_ ? run_->text(entry)
                                  : (service_ ? service_->text_in(entry, "tout_public") : std::string());
    // The key is passed without its "#": "#moteur.x" becomes "moteur.x".
    return MissionWording::fill(text, args, entry.get_ref<const std::string&>().substr(1));
}

int MissionObjective::place_prop(std::string_view kind, const Json& at) {
    if (!service_) return 0;
    const int id = service_->show_marker(kind, at);
    if (id != 0) props_.push_back(id);
    return id;
}

void MissionObjective::free_props() {
    if (service_) {
        for (const int id : props_) service_->remove_marker(id);
    }
    props_.clear();
}

// Falls back to the place itself whenever no road spot can be found. A road spot takes the name
// and reference of the place asked for.
Json MissionObjective::target(std::string_view ref, bool on_road) const {
    Json where = run_ ? run_->place(ref) : Json::object();
    if (!on_road || !service_ || where.empty()) return where;
    glm::dvec2 xz;
    if (!xz_of(where, "xz", xz)) return where;
    Json spot = service_->snap_to_road(xz);
    if (!spot.is_object() || spot.empty()) return where;
    spot["nom"] = text_of(where, "nom");
    spot["ref"] = std::string(ref);
    return spot;
}

bool MissionObjective::stopped_near(NodeRef car, glm::dvec2 at, double radius, double dt, double& timer) const {
    MissionWorld* world = service_ ? service_->world() : nullptr;
    glm::dvec2 xz;
    if (!car || !world || !node_xz(car, xz)) {
        timer = 0.0;
        return false;
    }
    const glm::dvec3 v = world->vehicle_velocity(car);
    // Height is left out, so a car bouncing on its suspension still counts as stopped.
    const double speed = glm::length(glm::dvec2(v.x, v.z));
    if (glm::distance(xz, at) <= radius && speed < STOP_SPEED) {
        timer += dt;
    } else {
        timer = 0.0;
    }
    return timer >= STOP_TIME;
}

}  // namespace game::missions

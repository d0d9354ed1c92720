/*
 * Runs several objectives side by side as one step, ending when all are done or, with "un_parmi",
 * when one is. _begin creates and starts the children; step then advances those still running and
 * sums up their results. children and states are parallel lists, so an index means the same child
 * in both. Guides, hints and actions go to running children in list order, and the first that
 * answers wins.
 */
#include "src/missions/moteur/objectives/obj_group.h"

#include "src/missions/moteur/mission_registry.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjGroup::_begin() {
    mode = text_of(params(), "mode", "tous");
    // Without a registry no child can be made, and the group stays empty.
    if (!registry_) return;
    for (const Json& sub : list_of(params(), "etapes")) {
        std::unique_ptr<MissionObjective> child = registry_->create(text_of(sub, "type"));
        // A type the registry does not know is left out and does not count towards the total.
        if (!child) continue;
        child->start(run(), sub, service());
        children.push_back(std::move(child));
        states.push_back(Status::RUNNING);
    }
}

MissionObjective::Status ObjGroup::step(double dt) {
    int done = 0;
    int failed = 0;
    const MissionObjective* first_failed = nullptr;
    const MissionObjective* last_failed = nullptr;
    for (size_t i = 0; i < children.size(); ++i) {
        if (states[i] == Status::RUNNING) {
            states[i] = children[i]->step(dt);
            // A child is finished as soon as it ends, even if the group goes on; its state then
            // keeps it from being stepped again.
            if (states[i] != Status::RUNNING) children[i]->finish();
        }
        if (states[i] == Status::DONE) ++done;
        if (states[i] == Status::FAILED) {
            ++failed;
            if (!first_failed) first_failed = children[i].get();
            last_failed = children[i].get();
        }
    }
    const int n = static_cast<int>(children.size());
    if (mode == "un_parmi") {
        if (done > 0) return Status::DONE;
        // Failure needs every child to have failed: with three children, two failures leave the
        // group running. failed > 0 also guarantees that first_failed is set.
        if (failed == n && failed > 0) {
            set_fail_reason(first_failed->fail_reason());
            return Status::FAILED;
        }
        return Status::RUNNING;
    }
    // With "tous" one failure is enough and outranks the children that are done. If several have
    // failed, the reason comes from the last in the list.
    if (failed > 0) {
        set_fail_reason(last_failed->fail_reason());
        return Status::FAILED;
    }
    // A group without children has 0 of 0 done and passes at once.
    return done == n ? Status::DONE : Status::RUNNING;
}

std::vector<MissionObjective*> ObjGroup::running() const {
    std::vector<MissionObjective*> out;
    for (size_t i = 0; i < children.size(); ++i) {
        if (states[i] == Status::RUNNING) out.push_back(children[i].get());
    }
    return out;
}

Json ObjGroup::guide() const {
    for (size_t i = 0; i < children.size(); ++i) {
        if (states[i] != Status::RUNNING) continue;
        Json g = children[i]->guide();
        // An empty guide is passed over, so a child with nowhere to point does not hide the next
        // one.
        if (g.is_object() && !g.empty()) return g;
    }
    return Json::object();
}

Json ObjGroup::targets() const {
    Json out = Json::array();
    for (size_t i = 0; i < children.size(); ++i) {
        // Ended children are asked too, so the targets of a finished one stay listed, marked as
        // done.
        const Json listed = children[i]->targets();
        if (!listed.is_array()) continue;
        for (Json t : listed) {
            if (states[i] == Status::DONE) t["fait"] = true;
            out.push_back(std::move(t));
        }
    }
    return out;
}

std::string ObjGroup::progress() const {
    const std::string goal = MissionObjective::progress();
    if (!goal.empty()) {
        // A count makes sense only when all are needed and there are at least two.
        if (mode != "tous" || children.size() < 2) return goal;
        int done = 0;
        for (const Status s : states) done += s == Status::DONE ? 1 : 0;
        // With three children and one done, the goal is shown with 1 of 3.
        return step_rules::with_count(goal, done, static_cast<int>(children.size()));
    }
    // Without a goal of its own, the group joins the texts of the running children, with "or"
    // between alternatives.
    const std::string glue = mode == "un_parmi" ? words("ou") : std::string(" · ");
    std::string text;
    for (size_t i = 0; i < children.size(); ++i) {
        if (states[i] != Status::RUNNING) continue;
        const std::string part = children[i]->progress();
        if (part.empty()) continue;
        if (!text.empty()) text += glue;
        text += part;
    }
    return text;
}

void ObjGroup::cleanup() {
    MissionObjective::cleanup();
    for (size_t i = 0; i < children.size(); ++i) {
        // Children that ended were finished in step, so only the rest are finished here.
        if (states[i] == Status::RUNNING) children[i]->finish();
    }
}

std::string ObjGroup::action_hint(glm::dvec2 at) const {
    for (size_t i = 0; i < children.size(); ++i) {
        if (states[i] != Status::RUNNING) continue;
        std::string hint = children[i]->action_hint(at);
        if (!hint.empty()) return hint;
    }
    return "";
}

std::string ObjGroup::talk_target(glm::dvec2 at) const {
    for (size_t i = 0; i < children.size(); ++i) {
        // The child is picked by its hint, as in action_hint, so the name belongs to the same
        // child as the hint on show.
        if (states[i] == Status::RUNNING && !children[i]->action_hint(at).empty()) return children[i]->talk_target(at);
    }
    return "";
}

bool ObjGroup::on_action(glm::dvec2 at) {
    for (size_t i = 0; i < children.size(); ++i) {
        // The first child to take the action uses it up: one press never starts two talks.
        if (states[i] == Status::RUNNING && children[i]->on_action(at)) return true;
    }
    return false;
}

}  // namespace game::missions

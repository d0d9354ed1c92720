/*
 * Plays a mission run from its start to its last step. start refuses or builds the run and enters
 * a first step; _process then feeds frame time to step, which tests the failure causes before it
 * lets the objective work, and turns the objective's status into advance or fail. start_step and
 * advance choose the next step, and running past the last one is success. Objectives and signal
 * listeners can end or replace the run while they are being called, so the code holds the run by
 * shared_ptr and compares it with current_ before going on.
 */
#include "src/missions/moteur/mission_engine.h"

#include <algorithm>

#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_conditions.h"
#include "src/missions/moteur/mission_registry.h"

namespace game::missions {

MissionEngine::MissionEngine(const MissionRegistry& registry, MissionCatalogue& catalogue, MissionWorld* world)
    : Node("MissionEngine"), registry_(registry), catalogue_(catalogue), world_(world) {
    add_to_group("missions");
    if (world_) catalogue_.set_world(world_);
}

MissionEngine::~MissionEngine() {
    // The catalogue outlives the engine: it must not keep judging places through a port that
    // goes with it.
    if (world_) catalogue_.set_world(nullptr);
}

void MissionEngine::set_world(MissionWorld* world) {
    world_ = world;
    if (world_) catalogue_.set_world(world_);
}

// own_world_ owns the fallback port and world_ only points to it. A port given earlier is kept, so
// repeated calls change nothing.
void MissionEngine::ensure_world() {
    if (world_) return;
    own_world_ = std::make_unique<MissionWorld>();
    set_world(own_world_.get());
}

void MissionEngine::_enter_tree() { ensure_world(); }

// The first frame without a run turns processing off; start turns it on again.
void MissionEngine::_process(double delta) {
    if (!running()) {
        set_process(false);
        return;
    }
    step(delta);
}

// Gives "" when the mission may start, otherwise a reason word. The order matters: "force" comes
// after the busy, unknown and validation tests, so it skips only the profile and the catalogue's
// refusal. A resume or a replay skips that refusal too, but still needs an allowed profile, and a
// replay needs an earlier win.
std::string MissionEngine::availability(std::string_view id, const Json& options) {
    ensure_world();
    if (running()) return "mission";
    std::string busy = world_->busy();
    if (!busy.empty()) return busy;
    const Json* def = catalogue_.definition(id);
    if (!def) return "inconnue";
    if (!catalogue_.messages(id).empty()) return "invalide";
    if (bool_of(options, "force")) return "";
    const bool resume = bool_of(options, "reprise");
    const bool replay = bool_of(options, "rejouer");
    if (resume || replay) {
        if (!world_->mission_allowed(*def)) return "profil";
        if (replay && progress_.wins(id) <= 0) return "jamais_reussie";
        return "";
    }
    return catalogue_.refusal(*def, *world_, eligibility_context());
}

Json MissionEngine::eligibility_context() {
    ensure_world();
    Json history = Json::object();
    for (const auto& [id, value] : progress_.history.items()) history[id] = progress_.entry(id);
    Json unlocks = Json::array();
    for (const std::string& u : progress_.unlocks) unlocks.push_back(u);
    // No run is passed, so eligibility sees the world and the progress but not the time, variant
    // or crashes of a run under way.
    return Json{{"faites", progress_.done()},
                {"historique", std::move(history)},
                {"maintenant_h", world_->game_hours()},
                {"faits", facts(nullptr)},
                {"deblocages", std::move(unlocks)}};
}

std::vector<Json> MissionEngine::proposals() {
    ensure_world();
    std::vector<Json> list = catalogue_.eligible(*world_, eligibility_context());
    const MissionRun* run = current();
    if (run) std::erase_if(list, [&](const Json& e) { return text_of(e, "id") == run->id; });
    return list;
}

bool MissionEngine::start(std::string_view id, const Json& options, NodeRef giver) {
    if (!availability(id, options).empty()) return false;
    // An empty availability also means that the catalogue has this definition, which is why def is
    // dereferenced without a test.
    const Json* def = catalogue_.definition(id);
    // The run number defaults to the wins so far: a mission never won plays number 0, one won
    // twice plays number 2. A failure leaves the number as it was, and retry passes it explicitly.
    const int64_t n = has_real(options, "variante_n") ? whole_of(options, "variante_n") : progress_.wins(id);
    MissionVariant drawn = catalogue_.variant(*def, n);
    auto run = std::make_shared<MissionRun>(std::move(drawn.definition), world_->profile_kind(), &catalogue_, world_);
    run->variant = std::move(drawn.variant);
    run->variant_n = n;
    run->replay = bool_of(options, "rejouer");
    run->via = text_of(options, "via", "telephone");
    run->score = world_->make_score();
    // Counters at the start of the run. step fails the run when the arrests differ from this, and
    // facts reports the difference in crashes: 7 at the start and 9 now gives "chocs" 2.
    run->arrests0 = world_->arrests();
    run->crashes0 = world_->crashes();
    run->lively = !list_of(run->def, "rencontres").empty() || !list_of(run->def, "commentaires").empty();
    // Merged before the first step is chosen, because start_step may test these facts in a step's
    // "si".
    for (const auto& [name, value] : dict_of(options, "faits").items()) run->facts[name] = value;
    place_actors_of_definition(*run);
    if (giver) {
        const std::string role = text_of(options, "role", text_of(dict_of(run->def, "donneur"), "acteur"));
        run->set_actor(role, giver);
        run->talked[role] = true;
    }

    // The run must be current and RUNNING before start_step, which returns at once without an
    // active run. last_ stays set after the clean-up clears current_, and retry reads it.
    current_ = run;
    last_ = run;
    set_process(true);
    world_->lock_activities(true);
    run->state = MissionRun::State::RUNNING;
    read_rules(*run);
    spawn_countdown_ = 0.0;
    world_countdown_ = 0.0;
    has_deadline_ = false;
    mission_started.emit(*run);

    const auto count = static_cast<int64_t>(run->steps().size());
    // With four steps an "etape" of 9 becomes 3. An empty list gives 0, and start_step then
    // succeeds at once.
    const int64_t first = std::clamp<int64_t>(whole_of(options, "etape"), 0, std::max<int64_t>(0, count - 1));
    start_step(static_cast<int>(first));
    library_changed.emit();
    // The first step may already have ended the run, for instance when its conditions skip all the
    // steps, so the run is checked again. A retry comes in as "reprise" and asks for no save here.
    if (current_ == run && run->is_active() && run->via != "reprise") world_->request_save("mission_lancee");
    return true;
}

void MissionEngine::place_actors_of_definition(MissionRun& run) {
    for (const Json& a : list_of(run.def, "acteurs")) {
        if (!a.is_object()) continue;
        Json where = run.place(text_of(a, "lieu"));
        glm::dvec2 xz;
        if (!where.empty() && bool_of(a, "sur_route") && xz_of(where, "xz", xz)) {
            // The place is replaced only when the road search gives a non-empty object; otherwise
            // the actor keeps the defined place.
            Json spot = world_->snap_to_road(xz);
            if (spot.is_object() && !spot.empty()) where = std::move(spot);
        }
        run.set_actor_place(text_of(a, "role"), std::move(where));
    }
}

void MissionEngine::step(double dt) {
    MissionRun* run = current();
    if (!run) return;
    // Keeps the run alive to the end of this call, since fail, advance and the objective can all
    // reset current_.
    const std::shared_ptr<MissionRun> keep = current_;
    run->elapsed += dt;
    run->step_elapsed += dt;
    if (world_->is_dead()) {
        fail("mort");
        return;
    }
    if (world_->arrests() != run->arrests0) {
        fail("arrete");
        return;
    }
    const std::string rule = rule_failure(*run);
    if (!rule.empty()) {
        fail(rule);
        return;
    }
    update_actors(dt);
    if (run->passenger.alive() && run->passenger_car.alive()) {
        world_->sample_driving(run->passenger_car, run->score.get(), dt);
    }
    if (has_deadline_ && run->elapsed >= line_deadline_) {
        has_deadline_ = false;
        say("", "");
    }
    if (run->lively) {
        world_countdown_ -= dt;
        // The countdown restarts from a full period, so a long frame causes one check and not
        // several. start sets it to zero, which puts the first check in the first frame.
        if (world_countdown_ <= 0.0) {
            world_countdown_ = WORLD_PERIOD;
            check_world(*run);
        }
    }
    pending_ += dt;
    wake_countdown_ -= dt;
    // The objective sleeps between wakes while pending_ gathers the time. With a wake period of
    // 0.5 s and frames of 0.125 s it is called on every fourth frame and given 0.5 s, so no time
    // is lost to it.
    if (run->objective && (woken_ || wake_countdown_ <= 0.0)) {
        // Cleared before the call, so that a wake() made during the objective's step still counts
        // on the next frame.
        woken_ = false;
        wake_countdown_ = run->objective->wake_period();
        MissionObjective* objective = run->objective.get();
        const double given = pending_;
        pending_ = 0.0;
        // While this is above zero, drop_objective parks the objective in dying_ instead of
        // destroying it under its own running method. A count rather than a flag also covers a
        // nested step.
        ++stepping_;
        const MissionObjective::Status status = objective->step(given);
        --stepping_;
        // The objective may have ended the run inside its step: it is destroyed only now.
        if (stepping_ == 0) dying_.clear();
        // When the run has ended or been replaced, the status belongs to the old run and must not
        // move the new one.
        if (current_ != keep || !keep->is_active()) return;
        if (status == MissionObjective::Status::DONE) {
            advance();
            if (current_ != keep || !keep->is_active()) return;
        } else if (status == MissionObjective::Status::FAILED) {
            // The reason is copied because fail destroys the objective that holds it.
            const std::string reason = objective->fail_reason().empty() ? "objectif" : objective->fail_reason();
            fail(reason);
            return;
        }
    }
    update_guidance(dt);
}

// finish() is called at once in both cases; only the destruction may wait. With no objective
// nothing happens, so a second call does no harm.
void MissionEngine::drop_objective(MissionRun& run) {
    if (!run.objective) return;
    run.objective->finish();
    if (stepping_ > 0) {
        dying_.push_back(std::move(run.objective));
    } else {
        run.objective.reset();
    }
}

// Enters the first step from index on whose "si" is absent, empty or met. If steps 2 and 3 of five
// have unmet conditions, entering 2 lands on 4; if none is left, the mission succeeds.
void MissionEngine::start_step(int index) {
    const std::shared_ptr<MissionRun> run = current_;
    if (!run || !run->is_active()) return;
    drop_objective(*run);
    const Json& list = run->steps();
    const int count = static_cast<int>(list.size());
    int i = std::max(0, index);
    std::optional<Json> now;
    while (i < count) {
        const Json* si = find_key(list[static_cast<size_t>(i)], "si");
        if (!si || !si->is_array() || si->empty()) break;
        // The facts are gathered once, at the first conditional step, and reused for the steps
        // skipped after it.
        if (!now) now = facts(run.get());
        if (conditions_met(*si, *now)) break;
        ++i;
    }
    if (i >= count) {
        succeed();
        return;
    }
    run->set_step(i, list[static_cast<size_t>(i)]);
    run->step_elapsed = 0.0;
    const std::vector<int> checkpoints = run->checkpoint_indices();
    // Entering the checkpoint already in force asks for no second save.
    if (i != run->checkpoint && std::find(checkpoints.begin(), checkpoints.end(), i) != checkpoints.end()) {
        run->checkpoint = i;
        world_->request_save("point_de_reprise");
    }
    // Actors are moved before the objective starts, so that it finds them in place. An entry that
    // is not text, or a place that comes back empty, moves nobody.
    for (const auto& [role, ref] : dict_of(run->step, "acteurs_places").items()) {
        if (!ref.is_string()) continue;
        Json where = run->place(ref.get_ref<const std::string&>());
        if (!where.empty()) move_actor(role, where);
    }
    std::unique_ptr<MissionObjective> objective = registry_.create(text_of(run->step, "type"));
    show_guide(Json::object());
    guide_countdown_ = 0.0;
    // A zero countdown gives the new objective its first call on the next step, and clearing
    // pending_ keeps time from the previous step out of it.
    wake_countdown_ = 0.0;
    pending_ = 0.0;
    woken_ = false;
    if (objective) {
        run->objective = std::move(objective);
        run->objective->start(run.get(), run->step, this);
        // The objective may end the run from its own start. Going on would set a zone watch that
        // the clean-up has just removed.
        if (current_ != run || !run->is_active()) return;
    }
    // The callback holds a reference it can test instead of this, because the world may call it
    // after the engine is gone.
    const engine::ObjectRef<MissionEngine> self(this);
    world_->watch_zone(run->objective ? run->objective->zone() : Json::object(), [self] {
        if (MissionEngine* engine = self.get()) engine->wake();
    });
    step_changed.emit(*run);
    refresh_progress();
}

// The next step comes from next_step when it is set, else from the step's "suivant", else it is
// the following index. An id that names no step also falls back to the following index: from step
// 2, a "suivant" found at 5 gives 5, an unknown one gives 3.
void MissionEngine::advance() {
    const std::shared_ptr<MissionRun> run = current_;
    if (!run || !run->is_active()) return;
    int next = run->step_index + 1;
    if (!run->next_step.empty()) {
        const std::string chosen = std::move(run->next_step);
        // A moved-from string has no guaranteed content, so it is cleared explicitly; the choice
        // serves once.
        run->next_step.clear();
        const int at = run->step_index_of(chosen);
        if (at >= 0) next = at;
    } else if (const Json* after = find_key(run->step, "suivant"); after && after->is_string()) {
        const int at = run->step_index_of(after->get_ref<const std::string&>());
        if (at >= 0) next = at;
    }
    // Unlocks are granted before the next step is entered, so that its "si" can already see them.
    // A replay grants none.
    if (!run->replay) {
        for (const Json& id : list_of(run->step, "debloque")) {
            if (id.is_string()) progress_.grant(id.get_ref<const std::string&>());
        }
    }
    if (next >= static_cast<int>(run->steps().size())) {
        succeed();
    } else {
        start_step(next);
    }
}

// Only a FAILED run can be retried, not an abandoned one. The retry is a new run that starts at
// the checkpoint with the same variant number and the kept facts.
bool MissionEngine::retry() {
    if (!last_ || last_->state != MissionRun::State::FAILED) return false;
    const Json options{{"via", "reprise"},
                       {"etape", last_->checkpoint},
                       {"reprise", true},
                       {"rejouer", last_->replay},
                       {"variante_n", last_->variant_n},
                       {"faits", last_->kept_facts()}};
    // Copied because start replaces last_, which may free the run that holds the id.
    const std::string id = last_->id;
    return start(id, options);
}

void MissionEngine::abandon(std::string_view reason) { end_failed(MissionRun::State::ABANDONED, reason); }
void MissionEngine::fail(std::string_view reason) { end_failed(MissionRun::State::FAILED, reason); }
void MissionEngine::on_world_jump() { abandon("saut_de_monde"); }

}  // namespace game::missions

// How a run ends: the facts it is judged on, the failure rules, the result, the payment and
// the end-of-run clean-up.
#include <algorithm>
#include <limits>

#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_conditions.h"
#include "src/missions/moteur/mission_engine.h"

namespace game::missions {

namespace {

// The position in this table is the rule's kind: it must match the cases of rule_failure and the
// count of 8 in read_rules. The name is also the failure reason handed to fail.
constexpr std::string_view RULE_TYPES[] = {"client_descendu", "temps_max",  "temps_etape", "client_parti",
                                           "vehicule_detruit", "etoiles",   "vehicule_perdu", "en_voiture"};

// Only the keys matter, since a condition on a set tests whether the key is present.
Json set_of(const std::vector<std::string>& ids) {
    Json set = Json::object();
    for (const std::string& id : ids) set[id] = true;
    return set;
}

}  // namespace

// Starts from the run's own facts and writes the engine's values over them, so a run fact named
// "argent" or "profil" is replaced when there is a world. The result is a copy; changing it leaves
// the run untouched.
Json MissionEngine::facts(const MissionRun* run) const {
    Json f = run ? run->facts : Json::object();
    if (!f.is_object()) f = Json::object();
    if (run) {
        f["temps"] = run->elapsed;
        f["temps_etape"] = run->step_elapsed;
        f["variante"] = run->variant;
    }
    if (!world_) return f;
    const double h = world_->hour();
    // A negative hour leaves out both the hour and the weather, and a condition that names an
    // absent fact fails.
    if (h >= 0.0) {
        f["heure"] = h;
        f["meteo"] = world_->weather();
    }
    f["profil"] = world_->profile_kind();
    f["etoiles"] = world_->wanted_level();
    if (run) f["chocs"] = world_->crashes() - run->crashes0;
    f["argent"] = world_->money();
    f["faite"] = progress_.done();
    f["debloque"] = set_of(progress_.unlocks);
    const Json home = world_->home_facts();
    for (const char* key : {"loyer_du", "meubles", "meubles_poses"}) {
        f[key] = whole_of(home, key);
    }
    return f;
}

bool MissionEngine::conditions_met(const Json& conditions, const Json& the_facts) const {
    // With no world there is no rank function, so profiles are compared as plain text.
    if (!world_) return MissionConditions::met(conditions, the_facts);
    const MissionWorld* world = world_;
    return MissionConditions::met(conditions, the_facts, [world](std::string_view tone) { return world->profile_rank(tone); });
}

std::string MissionEngine::text_in(const Json& value, std::string_view tone) const { return catalogue_.text(value, tone); }

void MissionEngine::read_rules(const MissionRun& run) {
    rules_.clear();
    for (const Json& r : list_of(run.def, "echecs")) {
        if (!r.is_object()) continue;
        FailRule rule;
        const std::string type = text_of(r, "type");
        for (int i = 0; i < 8; ++i) {
            if (RULE_TYPES[i] == type) rule.kind = i;
        }
        const Json* from = find_key(r, "a_partir_de");
        // Without "a_partir_de" the lowest integer lets the rule apply to every tone. A rule from
        // "tout_public" (1) is skipped for a run in "enfant" (0).
        rule.from_rank = from && from->is_string() ? world_->profile_rank(from->get_ref<const std::string&>())
                                                   : std::numeric_limits<int>::min();
        for (const Json& s : list_of(r, "etapes")) {
            if (s.is_string()) rule.steps.push_back(s.get<std::string>());
        }
        rule.has_seconds = has_real(r, "secondes");
        rule.seconds = real_of(r, "secondes");
        rule.step = text_of(r, "etape");
        // Clamped before narrowing to int. A "max" of -1 fails the run even at zero stars, since 0
        // > -1.
        rule.max_stars = static_cast<int>(std::clamp<int64_t>(whole_of(r, "max"), -1, 1000));
        rule.cible = text_of(r, "cible");
        rules_.push_back(std::move(rule));
    }
    run_rank_ = world_->profile_rank(run.tone);
}

// Returns the type of the first broken rule in the definition's order, or "" when none is broken.
// A rule with an empty "etapes" list applies in all steps.
std::string MissionEngine::rule_failure(const MissionRun& run) const {
    for (const FailRule& rule : rules_) {
        if (rule.kind < 0 || run_rank_ < rule.from_rank) continue;
        if (!rule.steps.empty() && std::find(rule.steps.begin(), rule.steps.end(), run.step_id()) == rule.steps.end()) continue;
        // Asks whether a car was recorded for the passenger, not whether it is still alive;
        // vehicle_lost judges that.
        const bool boarded = run.passenger_car.object_id() != 0;
        bool failed = false;
        switch (rule.kind) {
            case 0:
                // Broken when the seated passenger's car is not the one the player drives, which
                // includes the player driving none.
                failed = boarded && world_->passenger_seated(run.passenger) && !(world_->driven_car() == run.passenger_car);
                break;
            // The limit itself is still allowed: with 60 s, the run fails only above 60. A rule
            // without "secondes" never breaks.
            case 1: failed = rule.has_seconds && run.elapsed > rule.seconds; break;
            case 2:
            // Kinds 2 and 3 share one test and differ only in the reason they return.
            case 3: failed = rule.has_seconds && run.step_id() == rule.step && run.step_elapsed > rule.seconds; break;
            case 4: failed = boarded && world_->vehicle_lost(run.passenger_car); break;
            case 5: failed = world_->wanted_level() > rule.max_stars; break;
            case 6:
                // A target that the run does not hold cannot break the rule.
                for (const auto& held : run.vehicles) {
                    if (held.first == rule.cible) failed = world_->vehicle_lost(held.second);
                }
                break;
            case 7: failed = world_->driven_car().alive(); break;
            default: break;
        }
        if (failed) return std::string(RULE_TYPES[rule.kind]);
    }
    return {};
}

// Fills the same fields for a win, a failure or an abandon, so that listeners can read them
// without testing. The run's state, and fail_reason for a bad end, must be set before this call.
void MissionEngine::build_result(MissionRun& run) {
    const bool ok = run.state == MissionRun::State::SUCCEEDED;
    const Json* note = find_key(run.facts, "note");
    Json result{{"id", run.id},
                {"titre", run.title()},
                {"ok", ok},
                {"raison", ok ? std::string() : run.fail_reason},
                {"temps", run.elapsed},
                {"note", note ? whole_from(*note, 0) : 0},
                {"euros", 0},
                {"bonus", Json::array()},
                {"total", 0},
                {"texte", ""},
                {"rejouee", run.replay},
                {"variante", run.variant},
                {"debloque", Json::array()}};
    const Json& texts = dict_of(run.def, "textes");
    // A replay keeps "euros" and "total" at 0 and lists no bonus.
    if (ok && !run.replay) {
        const Json& reward = dict_of(run.def, "recompense");
        int64_t total = whole_of(reward, "euros");
        result["euros"] = total;
        const Json now = facts(&run);
        for (const Json& bonus : list_of(reward, "bonus")) {
            if (!bonus.is_object()) continue;
            const Json* si = find_key(bonus, "si");
            // A bonus without "si" is always given. A reward of 5000 with a met bonus of 1000 and
            // an unmet one of 500 totals 6000.
            if (si && !conditions_met(*si, now)) continue;
            const Json* label = find_key(bonus, "libelle");
            const int64_t cents = whole_of(bonus, "euros");
            result["bonus"].push_back(Json{{"libelle", run.text(label ? *label : Json("#moteur.bonus"))}, {"euros", cents}});
            // Saturating: a bonus near the limit of whole numbers must not wrap the total round.
            total = __builtin_add_overflow(total, cents, &total) ? (cents > 0 ? std::numeric_limits<int64_t>::max()
                                                                             : std::numeric_limits<int64_t>::min())
                                                                : total;
        }
        result["total"] = total;
    }
    if (ok) {
        const Json* success = find_key(texts, "reussite");
        result["texte"] = success ? run.text(*success) : "";
    } else {
        // The reason is the key of the text: a run failed with "mort" shows the text under
        // "echec", "mort", or nothing when there is none.
        const Json* failure = find_key(dict_of(texts, "echec"), run.fail_reason);
        result["texte"] = failure ? run.text(*failure) : "";
    }
    run.result = std::move(result);
}

// The order of the steps matters: the offers are listed before the win is recorded and again after
// the clean-up, and the difference is what the win opened. The local shared_ptr keeps the run
// usable once cleanup_run has reset current_.
void MissionEngine::succeed() {
    const std::shared_ptr<MissionRun> run = current_;
    if (!run || !run->is_active()) return;
    // The state changes before anything is paid, so that a second call finds no active run and
    // cannot pay twice.
    run->state = MissionRun::State::SUCCEEDED;
    // Stored in the run itself, where facts() only writes the time into its copy.
    run->facts["temps"] = run->elapsed;
    build_result(*run);
    std::vector<std::string> before;
    for (const Json& p : proposals()) before.push_back(text_of(p, "id"));
    const int64_t total = whole_of(run->result, "total");
    // A total of zero or less pays nothing, but is still recorded below.
    if (total > 0) world_->pay(total);
    progress_.record_success(run->id, run->replay, total, whole_of(run->result, "note"), run->elapsed,
                             world_->game_hours(), list_of(dict_of(run->def, "recompense"), "deblocages"));
    cleanup_run(*run);
    for (const Json& p : proposals()) {
        const std::string id = text_of(p, "id");
        // Offers a and b before, b and c after: only c is listed. The mission just won is left out
        // as well.
        if (id == run->id || std::find(before.begin(), before.end(), id) != before.end()) continue;
        const Json* title = find_key(p, "titre");
        run->result["debloque"].push_back(title ? catalogue_.text(*title, run->tone) : id);
    }
    // Asked for last, when the pay and the win are in and the run is no longer current.
    world_->request_save("mission_reussie");
    mission_finished.emit(run->result);
}

// Shared end of failures and abandons. Both emit mission_finished with the result, but only a
// failure emits mission_failed.
void MissionEngine::end_failed(MissionRun::State state, std::string_view reason) {
    const std::shared_ptr<MissionRun> run = current_;
    if (!run || !run->is_active()) return;
    run->state = state;
    // Set before build_result, which looks up the failure text by it, and copied because the
    // caller's text may not outlive the clean-up.
    run->fail_reason = std::string(reason);
    build_result(*run);
    cleanup_run(*run);
    if (state == MissionRun::State::FAILED) mission_failed.emit(run->fail_reason);
    mission_finished.emit(run->result);
}

// Common to all endings. The caller must hold the run by shared_ptr, because current_ is reset
// here while run is still in use.
void MissionEngine::cleanup_run(MissionRun& run) {
    // The objective finishes first, while the passenger, actors, vehicles and markers it may use
    // are still there.
    drop_objective(run);
    progress_.record_end(run.id, MissionProgress::stamp_of(world_->game_hours()));
    for (const int id : run.props) world_->remove_marker(id);
    run.props.clear();
    show_guide(Json::object());
    // An empty zone here and a null car callback below replace the watches of the ended run.
    world_->watch_zone(Json::object(), nullptr);
    say("", "");
    has_deadline_ = false;
    ask("", "", {});
    world_->watch_car({}, nullptr);
    if (run.passenger.alive()) {
        NodeRef person = run.actor(run.passenger_role);
        // The passenger's person goes to passenger_dismiss, so it is taken out of the actors
        // first; otherwise the loop below would calm and release it as well.
        std::erase_if(run.actors, [&](const auto& a) { return a.first == run.passenger_role; });
        world_->passenger_dismiss(run.passenger, person);
    }
    run.passenger.reset();
    run.passenger_car.reset();
    for (const auto& actor : run.actors) {
        if (!actor.second.alive()) continue;
        world_->calm_actor(actor.second);
        world_->release_actor(actor.second);
    }
    run.actors.clear();
    for (const auto& held : run.vehicles) {
        if (held.second.alive()) world_->release_vehicle(held.second);
    }
    run.vehicles.clear();
    // Reset before the signals below, so that listeners find no mission running. A different
    // current run is left alone.
    if (current_.get() == &run) current_.reset();
    world_->lock_activities(false);
    progress_text_.clear();
    objective_progress.emit(progress_text_);
    library_changed.emit();
    const bool ended_badly = run.state == MissionRun::State::FAILED || run.state == MissionRun::State::ABANDONED;
    // A win asks for its own save in succeed, and an abandon through on_world_jump asks for none.
    if (ended_badly && run.fail_reason != "saut_de_monde") world_->request_save("mission_finie");
}

}  // namespace game::missions

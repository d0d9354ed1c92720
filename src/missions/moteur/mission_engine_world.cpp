// What a running mission shows and touches in the world: its actors, the client aboard, the
// dialogue line and the choice, the interact key, encounters and comments, guidance and markers.
#include <cmath>
#include <cstdio>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/rng.h"
#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_wording.h"

namespace game::missions {

namespace {

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "été" is 5
// bytes but 3 characters, so say_for doesn't hold accented lines longer.
size_t characters(std::string_view text) {
    size_t n = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++n;
    }
    return n;
}

}  // namespace

// --- actors

void MissionEngine::update_actors(double dt) {
    spawn_countdown_ -= dt;
    if (spawn_countdown_ > 0.0) return;
    // Set afresh rather than added to, so a long frame leads to one attempt and not to several in
    // a row.
    spawn_countdown_ = SPAWN_RETRY_S;
    MissionRun* run = current();
    if (!run || run->actor_places.empty()) return;
    const glm::dvec2 at = world_->player_xz();
    for (const auto& [role, where] : run->actor_places) {
        glm::dvec2 xz;
        // A role that already has its actor is skipped, as is one whose place has no usable
        // position.
        if (run->actor(role) || where.empty() || !xz_of(where, "xz", xz)) continue;
        if (glm::distance(at, xz) > ACTOR_SPAWN_M) continue;
        Json spawn_at = where;
        spawn_at["publics"] = list_of(run->def, "publics");
        const Json& actor = run->actor_def(role);
        // Without a seed of its own, the actor gets one hashed from the mission id and role, so
        // the same role gets the same seed each time it is spawned.
        const uint64_t seed = has_real(actor, "graine") ? static_cast<uint64_t>(whole_of(actor, "graine"))
                                                        : engine::stable_hash(run->id + role);
        const NodeRef node = world_->spawn_actor(spawn_at, seed);
        // A failed spawn leaves the role empty, and the next round tries again.
        if (node) run->set_actor(role, node);
    }
}

// The new place is recorded even when the role has no actor yet; only the move in the world needs
// one. A passenger aboard is not moved, so it isn't pulled away from the car.
void MissionEngine::move_actor(std::string_view role, const Json& where) {
    MissionRun* run = current();
    if (!run) return;
    run->set_actor_place(role, where);
    const bool aboard = run->passenger.object_id() != 0 && role == run->passenger_role;
    const NodeRef actor = run->actor(role);
    if (actor && !aboard) world_->move_actor(actor, where);
}

// Like the other role calls below, it gets an empty reference when there is no run or no actor,
// and then answers without asking the world.
bool MissionEngine::walk_actor(std::string_view role, const std::vector<glm::dvec3>& points, double speed) {
    const NodeRef actor = current() ? current()->actor(role) : NodeRef{};
    return actor && world_->walk_actor(actor, points, speed);
}

void MissionEngine::hold_actor(std::string_view role) {
    const NodeRef actor = current() ? current()->actor(role) : NodeRef{};
    if (actor) world_->hold_actor(actor);
}

bool MissionEngine::fight(std::string_view role) {
    const NodeRef actor = current() ? current()->actor(role) : NodeRef{};
    return actor && world_->fight(actor);
}

// A missing opponent counts as beaten, unlike in fight(), which returns false for it. A caller
// waiting for the win is therefore not held up by an actor that is gone.
bool MissionEngine::fight_won(std::string_view role) const {
    const NodeRef actor = current() ? current()->actor(role) : NodeRef{};
    return !actor || world_->fight_won(actor);
}

bool MissionEngine::make_hostile(std::string_view role, const Json& opts) {
    const NodeRef actor = current() ? current()->actor(role) : NodeRef{};
    return actor && world_->make_hostile(actor, opts);
}

std::string MissionEngine::hostile_state(std::string_view role) const {
    const NodeRef actor = current() ? current()->actor(role) : NodeRef{};
    return actor ? world_->hostile_state(actor) : std::string();
}

int MissionEngine::actor_hits(std::string_view role) const {
    const NodeRef actor = current() ? current()->actor(role) : NodeRef{};
    return actor ? world_->actor_hits(actor) : 0;
}

void MissionEngine::calm_actor(std::string_view role) {
    const NodeRef actor = current() ? current()->actor(role) : NodeRef{};
    if (actor) world_->calm_actor(actor);
}

// The score restarts before the car is watched, so it covers this ride only. The world receives a
// bare pointer to a score the run owns, or null when the mission has none.
void MissionEngine::on_boarded(std::string_view role, NodeRef handler, NodeRef car) {
    MissionRun* run = current();
    if (!run) return;
    run->passenger = handler;
    run->passenger_role = std::string(role);
    run->passenger_car = car;
    if (run->score) run->score->reset();
    wake();
    world_->watch_car(car, run->score.get());
}

// Undoes the watch set by on_boarded, passing an empty car and no score so the world stops feeding
// the run's score.
void MissionEngine::on_alighted(std::string_view /*role*/) {
    MissionRun* run = current();
    if (!run) return;
    world_->watch_car({}, nullptr);
    run->passenger_car.reset();
}

// --- lines, choices and the interact key

void MissionEngine::say(std::string_view who, std::string_view text) {
    // Repeating the line already shown does nothing, so callers may call this every tick. An empty
    // text clears the line and is announced like any other.
    if (who == line_who_ && text == line_text_) return;
    line_who_ = std::string(who);
    line_text_ = std::string(text);
    if (world_) world_->said(line_who_, line_text_);
    line_changed.emit(line_who_, line_text_);
}

// An empty text is ignored here, so this can't clear a line; say() does that. Without a run there
// is no clock to count on, and no deadline is set.
void MissionEngine::say_for(std::string_view who, std::string_view text, double seconds) {
    if (text.empty()) return;
    say(who, text);
    const MissionRun* run = current();
    if (!run) return;
    has_deadline_ = true;
    // The deadline is on the run's clock: at 12 s, a line given 5 s ends at 17. With no positive
    // duration, a 40-character line lasts LINE_S + 40 * LINE_PER_CHAR_S. Saying the same line
    // again still pushes the deadline back.
    line_deadline_ = run->elapsed + (seconds > 0.0 ? seconds : LINE_S + LINE_PER_CHAR_S * static_cast<double>(characters(text)));
}

void MissionEngine::ask(std::string_view who, std::string_view question, const std::vector<std::string>& options) {
    // An empty list closes the choice, and closing it twice is announced once.
    if (options.empty() && choice_options_.empty()) return;
    choice_options_ = options;
    choice_changed.emit(std::string(who), std::string(question), choice_options_);
}

void MissionEngine::choose(int index) {
    MissionRun* run = current();
    // ChoiceObjective is a separate base, so the cast goes across from MissionObjective. It gives
    // null for a step that isn't a choice, and the pick is then ignored.
    auto* choice = run ? dynamic_cast<ChoiceObjective*>(run->objective.get()) : nullptr;
    if (!choice) return;
    choice->choose(index);
    wake();
}

// While a mission runs, the key belongs to its objective: if that refuses, the idle interaction is
// not tried. action_hint and talk_hint split the same way, so the hint matches what the key does.
bool MissionEngine::try_talk(glm::dvec2 at) {
    MissionRun* run = current();
    if (run) {
        if (run->objective && run->objective->on_action(at)) {
            wake();
            return true;
        }
        return false;
    }
    return _idle_interact(at);
}

std::string MissionEngine::action_hint(glm::dvec2 at) const {
    if (const MissionRun* run = current()) return run->objective ? run->objective->action_hint(at) : "";
    const std::string name = _idle_hint(at);
    if (name.empty()) return "";
    const std::string form = catalogue_.text(Json("#moteur.action.parler"), world_ ? world_->profile_kind() : "tout_public");
    return MissionWording::fill(form, std::vector<std::string>{name}, "moteur.action.parler");
}

std::string MissionEngine::talk_hint(glm::dvec2 at) const {
    if (const MissionRun* run = current()) return run->objective ? run->objective->talk_target(at) : "";
    return _idle_hint(at);
}

// --- encounters and comments

void MissionEngine::check_world(MissionRun& run) {
    // Facts are gathered at most once per call, when the first entry with a condition needs them.
    // What changes after that in the same pass is seen on the next call.
    std::optional<Json> now;
    auto holds = [&](const Json& entry) {
        const Json* si = find_key(entry, "si");
        if (!si) return true;
        if (!now) now = facts(&run);
        return conditions_met(*si, *now);
    };
    const glm::dvec2 at = world_->player_xz();
    const Json& encounters = list_of(run.def, "rencontres");
    for (size_t i = 0; i < encounters.size(); ++i) {
        const Json& e = encounters[i];
        // An encounter without an id is known by its index, such as "2" for the third one, so
        // reordering the list changes its key.
        const std::string key = text_of(e, "id", std::to_string(i));
        if (run.met.contains(key)) continue;
        const Json& steps = list_of(e, "etapes");
        // An encounter that lists no steps can happen during any of them.
        if (!steps.empty() && !list_has(steps, run.step_id())) continue;
        glm::dvec2 xz;
        const Json where = run.place(text_of(e, "lieu"));
        // Place and distance are tested before the condition, so facts aren't gathered for
        // encounters out of reach.
        if (!xz_of(where, "xz", xz) || glm::distance(at, xz) > real_of(e, "rayon", MEET_RADIUS)) continue;
        if (!holds(e)) continue;
        run.met[key] = true;
        run.facts["rencontre"] = run.met;
        const Json& line = dict_of(e, "replique");
        if (const Json* said = find_key(line, "texte")) say_for(text_of(line, "qui"), run.text(*said));
    }
    const Json& comments = list_of(run.def, "commentaires");
    for (size_t i = 0; i < comments.size(); ++i) {
        const Json& c = comments[i];
        // Comments share run.met with encounters; the prefix keeps comment "c2" apart from the
        // unnamed encounter "2".
        const std::string key = "c" + std::to_string(i);
        if (run.met.contains(key)) continue;
        const Json* step = find_key(c, "etape");
        if (step && step->is_string() && step->get_ref<const std::string&>() != run.step_id()) continue;
        // A comment waits for silence, including the end of a line an encounter has just started
        // above. With "apres" at 10, it also waits until the step is 10 s old.
        if (run.step_elapsed < real_of(c, "apres") || !line_text_.empty() || !holds(c)) continue;
        run.met[key] = true;
        if (run.facts.contains("rencontre")) run.facts["rencontre"] = run.met;
        if (const Json* said = find_key(c, "texte")) say_for(text_of(c, "qui"), run.text(*said));
        // One comment at most per call; the others get their turn later.
        break;
    }
}

// --- guidance, progress text and markers

void MissionEngine::update_guidance(double dt) {
    guide_countdown_ -= dt;
    if (guide_countdown_ > 0.0) return;
    guide_countdown_ = GUIDE_PERIOD;
    MissionRun* run = current();
    const Json g = run && run->objective ? run->objective->full_guide() : Json::object();
    if (g.empty()) {
        if (!target_.empty()) show_guide(Json::object());
    } else if (MissionObjective::guide_changed(target_, g)) {
        // target_ stays the last guide shown, not the last one computed, so small moves add up:
        // with a threshold of 1 m, three moves of 0.4 m the same way trigger an update on the
        // third.
        show_guide(g);
    }
    if (!target_.empty()) world_->update_route(world_->player_xz());
    refresh_progress();
}

void MissionEngine::show_guide(const Json& guide) {
    // Clearing a guide that is already empty doesn't reach the world.
    if (guide.empty() && target_.empty()) return;
    target_ = guide;
    world_->show_target(target_);
}

void MissionEngine::refresh_progress() {
    const MissionRun* run = current();
    std::string t = run && run->objective ? run->objective->progress() : "";
    // Distance and time are only added to an objective's own text. A negative distance means
    // unknown and a negative chrono_start means no timer, so each part is left out on its own.
    if (!t.empty()) {
        const double left = remaining_m();
        if (left >= 0.0) t += " · " + distance_text(left);
        if (run->chrono_start >= 0.0) t += " · " + clock_text(run->elapsed - run->chrono_start);
    }
    set_progress_text(t);
}

void MissionEngine::set_progress_text(const std::string& text) {
    if (text == progress_text_) return;
    progress_text_ = text;
    objective_progress.emit(progress_text_);
}

double MissionEngine::remaining_m() const {
    if (target_.empty() || !world_) return -1.0;
    return world_->remaining_m(world_->player_xz());
}

int MissionEngine::show_marker(std::string_view kind, const Json& at) {
    MissionRun* run = current();
    if (!run) return 0;
    const int id = world_->show_marker(kind, at);
    // The id is also noted on the run; remove_marker takes it off again. 0 means no marker was
    // made.
    if (id != 0) run->props.push_back(id);
    return id;
}

void MissionEngine::mark_done(int id) {
    if (world_) world_->mark_done(id);
}

void MissionEngine::remove_marker(int id) {
    if (!world_) return;
    world_->remove_marker(id);
    if (MissionRun* run = current()) std::erase(run->props, id);
}

std::string MissionEngine::distance_text(double metres) {
    char buf[32];
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
    // negative values.
    if (!(metres >= 0.0)) metres = 0.0;
    if (metres < 1000.0) {
        // Rounded to the nearest ten: 347 gives "350 m". This also keeps the progress text from
        // changing at every metre.
        std::snprintf(buf, sizeof buf, "%d m", static_cast<int>(std::lround(metres / 10.0) * 10));
        return buf;
    }
    // The cap keeps even an infinite distance within the buffer. 1234 m gives "1.2 km", and the
    // loop below turns the point into a comma.
    std::snprintf(buf, sizeof buf, "%.1f km", std::min(metres, 1.0e9) / 1000.0);
    std::string out = buf;
    for (char& c : out) {
        if (c == '.') c = ',';
    }
    return out;
}

std::string MissionEngine::clock_text(double seconds) {
    // Negative values and NaN give 0, and the cap bounds the value before it becomes an integer.
    // Minutes are not turned into hours: 125 s gives "2:05" and 3725 s gives "62:05".
    const int64_t whole = seconds > 0.0 ? whole_from(std::min(seconds, 1.0e9)) : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
    return buf;
}

}  // namespace game::missions

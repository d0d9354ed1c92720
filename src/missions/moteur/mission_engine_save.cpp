// The engine's part in the save, and what it offers from the progress: the featured offers and
// the missions won.
#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_selection.h"

namespace game::missions {

// The current step is saved by its id rather than its index, and from_save turns that id back into
// an index. With no current run, progress_ is still saved, with a null run.
Json MissionEngine::to_save() const {
    const MissionRun* run = current();
    if (!run) return progress_.to_save(nullptr);
    const Json& steps = run->steps();
    // A negative checkpoint counts as 0, and one past the end gives an empty id: with three steps,
    // checkpoint 2 saves the id of the last one and checkpoint 3 saves "".
    const auto at = static_cast<size_t>(std::max(0, run->checkpoint));
    const std::string step_id = at < steps.size() ? text_of(steps[at], "id") : "";
    return progress_.to_save(Json{{"id", run->id},
                                  {"etape", step_id},
                                  {"variante_n", run->variant_n},
                                  {"rejouer", run->replay},
                                  {"faits", run->kept_facts()}});
}

// The running mission is abandoned before progress_ is replaced, so it ends against the old
// progress and not the loaded one. The saved run is only noted in pending_resume_ here; resume()
// is what starts it.
void MissionEngine::from_save(const Json& section) {
    if (running()) abandon("saut_de_monde");
    last_.reset();
    progress_.from_save(section, catalogue_.known());
    pending_resume_.reset();
    const Json* saved = find_key(section, "en_cours");
    const Json* id = saved && saved->is_object() ? find_key(*saved, "id") : nullptr;
    // The string test must come before get_ref, which throws on another type. A mission the
    // catalogue doesn't know is dropped, and the rest of the progress still loads.
    if (id && id->is_string() && find_key(catalogue_.known(), id->get_ref<const std::string&>())) {
        PendingResume p;
        p.id = id->get<std::string>();
        if (const Json* def = catalogue_.definition(p.id)) {
            const std::string step = text_of(*saved, "etape");
            const Json& steps = list_of(*def, "etapes");
            for (size_t i = 0; i < steps.size(); ++i) {
                // Only a step whose id really is a string can match, and the first match wins. If
                // none does, p.step keeps its initial value.
                if (find_key(steps[i], "id") && steps[i]["id"].is_string() && text_of(steps[i], "id") == step) {
                    p.step = static_cast<int>(i);
                    break;
                }
            }
        }
        p.variant_n = whole_of(*saved, "variante_n", 0);
        p.replay = bool_of(*saved, "rejouer");
        p.facts = dict_of(*saved, "faits");
        pending_resume_ = std::move(p);
    }
    library_changed.emit();
    // The start is deferred, so it happens after this load has returned. Outside the tree nothing
    // is queued, and pending_resume_ waits for a call to resume().
    if (pending_resume_ && is_inside_tree()) tree()->call_deferred(this, [this] { resume(); });
}

bool MissionEngine::resume() {
    if (!pending_resume_) return false;
    // The pending run is taken out and cleared before start(), so it is tried once: a second call
    // returns false even if this start fails.
    const PendingResume p = std::move(*pending_resume_);
    pending_resume_.reset();
    const Json options{{"via", "reprise"},    {"reprise", true},         {"etape", p.step},
                       {"rejouer", p.replay}, {"variante_n", p.variant_n}, {"faits", p.facts}};
    return start(p.id, options);
}

// Clearing pending_resume_ also cancels a resume() that from_save has already queued, since that
// call will find nothing to start.
void MissionEngine::reset() {
    if (running()) abandon("saut_de_monde");
    progress_.clear();
    pending_resume_.reset();
    last_.reset();
    library_changed.emit();
}

// Returns true only the first time an id is seen, so each place pays once. An amount of zero or
// less pays nothing, but the discovery is still recorded, announced and saved.
bool MissionEngine::discover(std::string_view id, int64_t cents) {
    if (id.empty() || std::find(progress_.discoveries.begin(), progress_.discoveries.end(), id) !=
                          progress_.discoveries.end()) {
        return false;
    }
    ensure_world();
    // Recorded before the payment and the signal, so a listener that calls discover() again with
    // the same id gets false.
    progress_.discoveries.emplace_back(id);
    if (cents > 0) world_->pay(cents);
    discovery_made.emit(std::string(id), cents);
    world_->request_save("decouverte");
    return true;
}

// Gathers what MissionSelection weighs when drawing offers. The distances are left empty for
// featured() to fill, as they depend on the proposals and the player's position.
Json MissionEngine::selection_context() {
    Json history = Json::object();
    for (const auto& [id, value] : progress_.history.items()) history[id] = progress_.entry(id);
    Json recent = Json::array();
    for (const std::string& id : progress_.recent) recent.push_back(id);
    const Json& index = catalogue_.known();
    const std::string last_theme =
        progress_.recent.empty() ? "" : MissionSelection::main_theme(dict_of(index, progress_.recent.front()));
    // Computed before the return statement, because history is moved from there.
    const double level = MissionSelection::level(history, index);
    return Json{{"historique", std::move(history)},
                {"recentes", std::move(recent)},
                {"dernier_theme", last_theme},
                {"distance", Json::object()},
                {"niveau", level}};
}

// Keeps the same offers from call to call until they expire or no longer fit the proposals, and
// only then draws again. The draw is stored in progress_.offers.
std::vector<Json> MissionEngine::featured() {
    ensure_world();
    std::vector<Json> pool = proposals();
    const double now = world_->game_hours();
    const Json& offers = progress_.offers;
    const Json* ids = find_key(offers, "ids");
    const auto in_pool = [&pool](const Json& id) {
        return std::any_of(pool.begin(), pool.end(), [&id](const Json& p) { return id.is_string() && text_of(p, "id") == id.get<std::string>(); });
    };
    // The stored list holds if it has as many ids as can be offered, each still among the
    // proposals, and its deadline is ahead. With FEATURED or more proposals it needs FEATURED ids;
    // with fewer, one for each. A negative clock skips the deadline test.
    const bool hold = ids && ids->is_array() && ids->size() == std::min<size_t>(FEATURED, pool.size()) &&
                      (now < 0.0 || now < real_of(offers, "jusqu_a_h")) && std::all_of(ids->begin(), ids->end(), in_pool);
    if (!hold) {
        // Each draw uses the previous seed plus one: after a stored seed of 7 comes 8. The new
        // seed is stored with the offers, so the sequence goes on from there.
        const int64_t seed = (has_real(offers, "graine") ? whole_of(offers, "graine") : selection_seed) + 1;
        Json context = selection_context();
        const glm::dvec2 me = world_->player_xz();
        Json& distances = context["distance"];
        for (const Json& p : pool) {
            const std::string depart = text_of(p, "depart");
            if (depart.empty()) continue;
            const Json where = world_->place(depart, dict_of(p, "lieux"));
            glm::dvec2 xz;
            const bool known = std::isfinite(me.x) && std::isfinite(me.y) && xz_of(where, "xz", xz);
            // -1 marks a distance that can't be measured. A proposal without a departure place
            // gets no entry at all.
            distances[text_of(p, "id")] = known ? std::hypot(xz.x - me.x, xz.y - me.y) : -1.0;
        }
        Json drawn = Json::array();
        for (const Json& p : MissionSelection::pick(pool, context, FEATURED, seed)) drawn.push_back(text_of(p, "id"));
        // With a negative clock the deadline is hour 1: the list holds while the clock stays
        // negative, then until that hour. Otherwise a draw made at hour 30 lasts until 30 +
        // FEATURED_HOURS.
        progress_.offers = Json{{"graine", seed}, {"ids", std::move(drawn)}, {"jusqu_a_h", now < 0.0 ? 1.0 : now + FEATURED_HOURS}};
    }
    std::vector<Json> out;
    // Going through the ids first keeps the order of the draw, not that of the pool.
    for (const Json& id : progress_.offers["ids"]) {
        for (const Json& p : pool) {
            if (text_of(p, "id") == id.get<std::string>()) out.push_back(p);
        }
    }
    return out;
}

// Works without a world too: the clock then counts as 0 and titles use the "tout_public" wording.
// Missions with no success are left out.
std::vector<Json> MissionEngine::done_list() const {
    const double now = world_ ? world_->game_hours() : 0.0;
    const std::string tone = world_ ? world_->profile_kind() : "tout_public";
    const Json& index = catalogue_.known();
    std::vector<Json> rows;
    for (const auto& [id, saved] : progress_.history.items()) {
        Json row = progress_.entry(id);
        if (whole_of(row, "reussites") <= 0) continue;
        const Json* entry = find_key(index, id);
        const Json* title = entry ? find_key(*entry, "titre") : nullptr;
        const double last = real_of(row, "derniere_h", -1.0);
        const bool repeatable = entry && find_key(*entry, "repetable") && (*entry)["repetable"].is_object();
        double back = 0.0;
        if (repeatable && last >= 0.0) {
            const double delay = std::max(0.0, real_of((*entry)["repetable"], "delai_h", 0.0));
            // Hours left before the mission can be played again. Last played at hour 10 with a
            // delay of 24, it shows 14 at hour 20 and 0 from hour 34 on.
            back = std::max(0.0, last + delay - now);
        }
        row["id"] = id;
        row["titre"] = title ? catalogue_.text(*title, tone) : id;
        row["date"] = MissionProgress::stamp_of(last);
        row["repetable"] = repeatable;
        row["retour_h"] = back;
        rows.push_back(std::move(row));
    }
    // Latest first; rows without a time count as -1 and go last. Equal times are settled by id,
    // which keeps the order the same from call to call.
    std::sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
        const double da = real_of(a, "derniere_h", -1.0);
        const double db = real_of(b, "derniere_h", -1.0);
        if (da != db) return da > db;
        return text_of(a, "id") < text_of(b, "id");
    });
    return rows;
}

}  // namespace game::missions

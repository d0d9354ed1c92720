/*
 * Compares the player's position with a list of places at a fixed interval and turns the first
 * undiscovered one in range into a recorded, paid and announced discovery. _process() sets the
 * pace, may_check() decides whether the moment is right, and check() does the work through the
 * mission service, which must be the node's parent. The list is resolved into entries during the
 * first check and kept from then on, so the world has to be in place before that call. What has
 * been found is not stored here but read from the service's progress. Each announcement starts a
 * coroutine that later clears it.
 */
#include "src/missions/jeu/mission_discoveries.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_values.h"
#include "src/profiles/save_game.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/contracts/loading_view.h"
#include "src/world/ignored_entry.h"

namespace game::missions {
namespace {

constexpr const char* LOG_CLASS = "Découvertes";

void warn_left_out(const Json& item) {
    engine::log::warning(LOG_CLASS, engine::format("« %s » écartée (lieu non résolu ou texte manquant)",
                                                   ignored_entry_label(item).c_str()));
}

// The ground position of a resolved place, nullopt when it has none.
std::optional<glm::dvec2> ground_of(const Json& place) {
    // Requires exactly two finite numbers: [12.5, -40] gives the point (12.5, -40), while [12.5]
    // or a text coordinate gives nothing. NaN must stop here, because every distance comparison
    // with it would be false.
    const Json& xz = list_of(place, "xz");
    if (xz.size() != 2 || !xz[0].is_number() || !xz[1].is_number()) return std::nullopt;
    const glm::dvec2 p(xz[0].get<double>(), xz[1].get<double>());
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return p;
}

}  // namespace

// Only the path is settled here; the file is not opened. The emptiness test is evaluated before
// the move, so it sees the caller's path intact.
MissionDiscoveries::MissionDiscoveries(std::filesystem::path list)
    : engine::Node(NODE_NAME),
      list_(list.empty() ? engine::os::Folders::data_dir() / PATH : std::move(list)) {}

std::vector<DiscoveryEntry> MissionDiscoveries::load_entries(const std::filesystem::path& path, const MissionEngine& service) {
    const std::optional<std::string> text = engine::io::read_file(path);
    if (!text) return {};
    const engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
    if (!parsed.value) return {};
    return entries_of(*parsed.value, service);
}

std::vector<DiscoveryEntry> MissionDiscoveries::entries_of(const Json& list, const MissionEngine& service) {
    std::vector<DiscoveryEntry> out;
    // Without a world no reference can be resolved, so the whole list is dropped at once instead
    // of warning about each entry.
    if (!list.is_object() || !service.world()) return out;
    for (const Json& item : list_of(list, "lieux")) {
        const Json* id = item.is_object() ? find_key(item, "id") : nullptr;
        // A nameless entry is a blank line of the list; one of the wrong form is a fault to say.
        if (id && id->is_string() && id->get_ref<const std::string&>().empty()) continue;
        if (!id || !id->is_string()) {
            warn_left_out(item);
            continue;
        }
        const Json* ref = find_key(item, "lieu");
        // A missing or non-text reference becomes an empty object, which has no ground position
        // and so ends in the same warning as an unresolved place.
        const Json place = ref && ref->is_string() ? service.world()->place(ref->get<std::string>()) : Json::object();
        const std::optional<glm::dvec2> xz = ground_of(place);
        const Json* texte = find_key(item, "texte");
        // Only the adult wording is required. An entry lacking the text for another audience is
        // kept, since check() can announce it by its name alone.
        if (!xz || !texte || service.text_in(*texte, "adulte").empty()) {
            warn_left_out(item);
            continue;
        }
        DiscoveryEntry e;
        e.id = id->get<std::string>();
        e.nom = text_of(item, "nom", text_of(place, "nom", e.id));
        // An empty name is replaced by the id, which cannot be empty at this point, so the
        // announcement has something to show.
        if (e.nom.empty()) e.nom = e.id;
        const Json* rayon = find_key(item, "rayon");
        const double r = rayon && rayon->is_number() ? rayon->get<double>() : DEFAULT_RADIUS;
        // A negative or non-finite radius falls back to the default: -5 becomes 25, while 40 stays
        // 40. Zero is accepted and matches only the exact point.
        e.rayon = std::isfinite(r) && r >= 0.0 ? r : DEFAULT_RADIUS;
        e.xz = *xz;
        e.texte = *texte;
        // A negative amount becomes 0, so a discovery cannot take money away.
        e.euros = std::max<int64_t>(0, whole_of(item, "euros"));
        // Ids are not compared with each other: two entries sharing one are both kept, and check()
        // skips both once that id is among the discoveries.
        out.push_back(std::move(e));
    }
    return out;
}

std::string MissionDiscoveries::check(MissionEngine& service, glm::dvec2 at) {
    if (!loaded_) {
        // Set before reading, so a missing or broken file is tried once and not again at every
        // check. The same holds for places that could not be resolved at that moment.
        loaded_ = true;
        entries_ = load_entries(list_, service);
    }
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return "";
    const std::vector<std::string>& found = service.progress().discoveries;
    // List order decides when areas overlap: the first undiscovered place in range wins, and the
    // other is left for a later check.
    for (const DiscoveryEntry& e : entries_) {
        if (std::find(found.begin(), found.end(), e.id) != found.end()) continue;
        const glm::dvec2 d = at - e.xz;
        // Squares are compared to avoid a root, and the edge counts as inside: an offset of (15,
        // 20) gives 225 + 400 = 625, which equals 25 squared and is accepted.
        if (d.x * d.x + d.y * d.y > e.rayon * e.rayon) continue;
        // When the service refuses the discovery, nothing is said and the search goes on with the
        // next place.
        if (!service.discover(e.id, e.euros)) continue;
        const std::string tone = service.world() ? service.world()->profile_kind() : "tout_public";
        // A text the player's audience lacks leaves the name alone, not under an empty line.
        std::string line = service.text_in(e.texte, tone);
        if (!line.empty()) line += '\n';
        line += engine::format("Lieu découvert : %s", e.nom.c_str());
        service.say(e.nom, line);
        start(clear_line_later(e.nom, line));
        return e.id;
    }
    return "";
}

// The strings are taken by value because the coroutine outlives the call that started it;
// references to check()'s locals would dangle after the wait. The parent is looked up again
// afterwards for the same reason, and the panel is cleared only if both speaker and text still
// match.
engine::Task<void> MissionDiscoveries::clear_line_later(std::string who, std::string line) {
    co_await engine::seconds(LINE_S);
    // A mission's line or a newer place may have taken the panel since: leave theirs.
    auto* service = dynamic_cast<MissionEngine*>(parent());
    if (service && service->line_who() == who && service->line_text() == line) service->say("", "");
}

void MissionDiscoveries::_enter_tree() {
    // Discoveries belong to a player's game: automated runs never make one.
    set_process(SaveGame::enabled());
}

// Uses tree() without a test, so it may be called only while the node is in the tree, as
// _process() does. A missing loading view does not block the check.
bool MissionDiscoveries::may_check(const MissionEngine& service) const {
    if (service.running() || !service.world()) return false;
    const auto* loading = tree()->service<LoadingView>(LoadingView::NODE_NAME).get();
    if (loading && loading->hides_world()) return false;
    // The places are resolved once, against the world frame the terrain's reference sets.
    if (TerrainManager::reference_position() == glm::dvec2(0.0)) return false;
    return !service.current_vehicle().alive() && !service.transport().alive();
}

void MissionDiscoveries::_process(double delta) {
    countdown_ -= delta;
    if (countdown_ > 0.0) return;
    // Reset to a full period, not increased by one, so a long frame of 7 s causes one check and
    // not three. It also comes before the conditions, so a refused check waits another period.
    countdown_ = PERIOD;
    auto* service = dynamic_cast<MissionEngine*>(parent());
    if (!service || !may_check(*service)) return;
    (void)check(*service, service->player_xz());
}

}  // namespace game::missions

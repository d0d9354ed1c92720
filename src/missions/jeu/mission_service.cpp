#include "src/missions/jeu/mission_service.h"

#include "engine/os/folders.h"
#include "src/missions/bibliotheque/mission_library.h"
#include "src/missions/jeu/mission_givers.h"
#include "src/missions/moteur/objectives/step_types.h"

namespace game::missions {
namespace {

std::unique_ptr<MissionRegistry> game_registry() {
    auto registry = std::make_unique<MissionRegistry>(engine::os::Folders::data_dir() / MissionLibrary::SCHEMA);
    register_step_types(*registry);
    return registry;
}

}  // namespace

MissionService::MissionService() : MissionService(game_registry(), MissionLibrary::shared()) {}

MissionService::MissionService(std::unique_ptr<MissionRegistry> reg, MissionCatalogue& catalogue)
    : MissionServiceParts{std::move(reg), nullptr, &catalogue}, MissionEngine(*registry, catalogue, nullptr) {
    set_name(NODE_NAME);
    // The adapter comes first, so that neither the engine nor the catalogue ever makes the
    // stand-alone world; making it adds the "Beacon" child.
    adapter = std::make_unique<GameMissionWorld>(this);
    set_world(adapter.get());
    emplace_child<MissionGivers>();
}

MissionService::~MissionService() = default;

void MissionService::_ready() {
    MissionEngine::_ready();
    static_cast<void>(catalogue->known());
}

bool MissionService::_idle_interact(glm::dvec2 at) {
    auto* givers = dynamic_cast<MissionGivers*>(find_child(MissionGivers::NODE_NAME));
    return givers && givers->try_talk(at);
}

std::string MissionService::_idle_hint(glm::dvec2 at) const {
    const auto* givers = dynamic_cast<const MissionGivers*>(find_child(MissionGivers::NODE_NAME));
    return givers ? givers->hint(at) : "";
}

std::optional<RunningMission> MissionService::running() const {
    const MissionRun* run = current();
    if (!run) return std::nullopt;
    return RunningMission{run->id, run->title()};
}

std::vector<MissionTargetPlace> MissionService::known_places() const {
    std::vector<MissionTargetPlace> out;
    const Json& guide = shown_guide();
    if (!current() || guide.empty()) return out;
    const Json& targets = list_of(guide, "cibles");
    auto keep = [&out](const Json& entry) {
        glm::dvec2 xz(0.0);
        if (bool_of(entry, "fait") || !xz_of(entry, "xz", xz)) return;
        out.push_back({text_of(entry, "label"), xz});
    };
    if (targets.size() < 2) {
        keep(guide);
    } else {
        for (const Json& t : targets) keep(t);
    }
    return out;
}

std::optional<MissionPlace> MissionService::place(std::string_view ref) const {
    const Json p = adapter->place(ref, Json::object());
    glm::dvec3 position(0.0);
    if (p.empty() || !point_of(p, "position", position)) return std::nullopt;
    return MissionPlace{text_of(p, "nom"), position};
}

}  // namespace game::missions

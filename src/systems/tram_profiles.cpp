/*
 * Computes, stores and reads back height profiles keyed by tram relation. compute turns the
 * records of a line file into profiles, and write wraps them with a source text and the world
 * reference. load_saved hands back just the inner "profiles" object, so both must agree on that
 * key. The default paths differ: write stores in the user folder, while load_saved looks in the
 * data folder.
 */
#include "src/systems/tram_profiles.h"

#include <system_error>

#include <glm/vec2.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/os/folders.h"
#include "src/systems/compact_json.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tram_line.h"

namespace game {

using engine::io::Json;

namespace {
constexpr std::string_view CLASS = "TramProfiles";
}

Json TramProfiles::load_saved(std::optional<std::filesystem::path> path) {
    if (!path) path = engine::os::Folders::data_path(PATH);
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec)) return Json::object();
    const std::optional<Json> doc = engine::io::read_json(*path, CLASS, false);
    if (!doc || !doc->is_object()) return Json::object();
    const auto profiles = doc->find("profiles");
    return profiles != doc->end() && profiles->is_object() ? *profiles : Json::object();
}

Json TramProfiles::compute(const Json& data) {
    Json out = Json::object();
    if (!data.is_object() || !data.contains("lines") || !data["lines"].is_array()) return out;
    for (const Json& record : data["lines"]) {
        // A record that gives a null line is skipped, and of two records with the same relation
        // the later profile replaces the earlier one.
        const std::shared_ptr<TramLine> line = TramLine::from_dict(record);
        if (line) out[line->relation] = line->to_profile(record);
    }
    return out;
}

int TramProfiles::write(std::optional<std::filesystem::path> path) {
    if (!path) path = engine::os::Folders::user_path(PATH);
    const std::optional<std::filesystem::path> lines = engine::os::Folders::data_path(LINES);
    const std::optional<Json> data = lines ? engine::io::read_json(*lines, CLASS) : std::nullopt;
    if (!path || !data) {
        engine::log::warning(CLASS, engine::format("écriture impossible %s", path ? path->c_str() : "(sans chemin)"));
        return 0;
    }
    TramLine::prepare_decks();
    Json profiles = compute(*data);
    const glm::dvec2 ref = TerrainManager::reference_position();
    // Counted before the std::move below, after which profiles no longer holds a dependable size.
    const auto count = static_cast<int>(profiles.size());
    const Json doc{{"source", SOURCE}, {"reference", Json::array({ref.x, ref.y})}, {"profiles", std::move(profiles)}};
    if (!engine::io::write_file_atomic(*path, compact_json(doc), CLASS)) return 0;
    return count;
}

}  // namespace game

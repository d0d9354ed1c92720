#include "src/systems/map_streets.h"

#include <charconv>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace game {

using engine::io::Json;

std::shared_ptr<const MapStreets> MapStreets::from_json(const Json& file) {
    auto out = std::make_shared<MapStreets>();
    const auto ways = file.is_object() ? file.find("ways") : file.end();
    if (!file.is_object() || ways == file.end() || !ways->is_object()) return out;
    int skipped = 0;
    for (const auto& [key, tags] : ways->items()) {
        int64_t id = 0;
        const auto [end, err] = std::from_chars(key.data(), key.data() + key.size(), id);
        if (err != std::errc() || end != key.data() + key.size() || !tags.is_object()) {
            ++skipped;
            continue;
        }
        out->ways_.emplace(id, tags);
    }
    if (skipped > 0) engine::log::warning(CLASS, engine::format("%d voies illisibles ignorées", skipped));
    return out;
}

std::shared_ptr<const MapStreets> MapStreets::load(const std::filesystem::path& path) {
    const std::optional<Json> file = engine::io::read_json(path, CLASS);
    if (!file) return std::make_shared<MapStreets>();
    if (!file->is_object() || !file->contains("ways")) engine::log::warning(CLASS, path.string() + " sans \"ways\"");
    return from_json(*file);
}

Json MapStreets::tags_of(int64_t way) const {
    const auto it = ways_.find(way);
    return it != ways_.end() ? it->second : Json::object();
}

}  // namespace game

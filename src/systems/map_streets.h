#pragma once
// MapStreets: the street data of the prepared map, the tags of every way the
// tiles draw ("highway", "name", "width", "lanes", "oneway"), by way id, read
// once from the tiles folder's street file. It is what StreetTags asks once the
// map is set up; immutable after loading, so any thread may read it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "src/systems/street_tags.h"

namespace game {

class MapStreets final : public StreetWaySource {
public:
    static constexpr const char* CLASS = "MapStreets";
    static constexpr std::string_view FILE = "tiles3d/streets.json";  // under the data folder

    // The ways of a street file's dictionary ({"ways": {"<id>": {tags}}});
    // entries with an unreadable id or tags that are not a dictionary are
    // skipped.
    [[nodiscard]] static std::shared_ptr<const MapStreets> from_json(const engine::io::Json& file);
    // Reads the file; a missing or unreadable one warns and gives a source that
    // holds no way.
    [[nodiscard]] static std::shared_ptr<const MapStreets> load(const std::filesystem::path& path);

    [[nodiscard]] bool switched_off() const override { return false; }
    [[nodiscard]] bool holds_way(int64_t way) const override { return ways_.contains(way); }
    [[nodiscard]] engine::io::Json tags_of(int64_t way) const override;
    [[nodiscard]] size_t way_count() const { return ways_.size(); }

private:
    std::unordered_map<int64_t, engine::io::Json> ways_;
};

}  // namespace game

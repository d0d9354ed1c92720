#pragma once
// MapStreets: the street data of the prepared map, what the tiles draw of every way (its
// class, carriageway width, lanes and one-way direction), by way id, read once from the tiles
// folder's street file. It is what StreetTags asks once the map is set up. The file may be
// read on a worker while the map sets up: the first question asked before that read is done
// waits for it, or reads the file itself when the worker has not started. Immutable once read,
// so any thread may ask.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "src/systems/street_tags.h"

namespace game {

// What the street file says of one way.
struct StreetWay {
    int64_t id = 0;
    float width = 0.0f;     // m, the drawn carriageway; 0 when not given
    int16_t highway = -1;   // index in the file's classes; -1 when not given
    int8_t lanes = 0;       // general lanes of both directions; 0 when not given
    int8_t oneway = 0;      // 1 along the way's points, -1 against them, 0 both ways
};

class MapStreets final : public StreetWaySource {
public:
    static constexpr const char* CLASS = "MapStreets";
    static constexpr std::string_view FILE = "tiles3d/streets.json";  // under the data folder
    // Far above the demo city's file (under 3 MB) and its ways.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{64} << 20;
    static constexpr std::size_t MAX_WAYS = 2'000'000;

    // The ways of a street file ({"classes": [...], "ways": [[id, class, width, lanes, oneway],
    // ...]}); damaged rows are skipped with warnings, a value out of its range is taken as not
    // given. The first row of an id that comes twice speaks for it.
    [[nodiscard]] static std::shared_ptr<const MapStreets> from_json(const engine::io::Json& file);
    // Reads the file now; a missing or unreadable one warns and gives a source that holds no way.
    [[nodiscard]] static std::shared_ptr<const MapStreets> load(const std::filesystem::path& path);
    // Reads the file on a worker of the shared pool.
    [[nodiscard]] static std::shared_ptr<const MapStreets> load_async(const std::filesystem::path& path);

    [[nodiscard]] bool switched_off() const override { return false; }
    [[nodiscard]] bool holds_way(int64_t way) const override { return find(way) != nullptr; }
    // The way's tags as the map writes them: "highway", "width", "lanes", "oneway" (only those given).
    [[nodiscard]] engine::io::Json tags_of(int64_t way) const override;
    [[nodiscard]] const StreetWay* find(int64_t way) const;
    [[nodiscard]] size_t way_count() const { return table().ways.size(); }

    // Made by the factories above.
    explicit MapStreets(std::filesystem::path path) : path_(std::move(path)) {}

private:
    struct Table {
        std::vector<StreetWay> ways;       // by id
        std::vector<std::string> classes;  // the "highway" texts the ways point to
    };
    [[nodiscard]] static Table read_table(const engine::io::Json& file);
    [[nodiscard]] static Table read_file(const std::filesystem::path& path);
    [[nodiscard]] const Table& table() const;

    std::filesystem::path path_;
    mutable std::once_flag read_;
    mutable Table table_;  // written once, under read_
};

}  // namespace game

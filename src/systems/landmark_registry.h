#pragma once
// LandmarkRegistry: the landmark table. The city's monuments, churches and a few special
// buildings stand as hand-made models; each row of the table says which model, where (a map
// point, or the "origin" of a plan file of data/landmarks) and how it is treated (collision,
// reach, materials, floodlights, a walkable slab, a shelter, a behaviour, lit signs).
//
// A row is a JSON object: only "id" and "model" are required, every other key is optional.
// Paths ("model", "plan") are inside the data folder. Colours are [r, g, b, a] in 0 to 1.
//
// The table is the 24 monuments, then the 5 churches, then the data places of
// data/landmarks/lieux (one row per ".json" file, in file-name order). It is formed once, at the
// first use, and never changes afterwards: readers on any thread only read it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/io/json_file.h"

namespace game {

using LandmarkRow = engine::io::Json;

struct LandmarkSlab {
    double grow = 0.0;  // m the outline is grown outward by
    double z = 0.0;     // m added to the height
};

class LandmarkRegistry {
public:
    static constexpr std::string_view MODEL_DIR = "assets/models/landmarks";
    static constexpr std::string_view PLAN_DIR = "landmarks";
    static constexpr std::string_view DATA_PLACES_DIR = "landmarks/lieux";

    // The whole table: monuments, churches, then the data places of the data folder.
    [[nodiscard]] static const std::vector<LandmarkRow>& places();
    // The same formed from another data-place folder (tests, tools).
    [[nodiscard]] static std::vector<LandmarkRow> form(const std::filesystem::path& data_places_dir);
    // The 24 monuments, in table order.
    [[nodiscard]] static std::vector<LandmarkRow> monuments();
    // One row per ".json" file of the folder, in file-name order; a file that is not an object
    // with "id" and "model" is skipped with a warning. A missing folder gives none.
    [[nodiscard]] static std::vector<LandmarkRow> data_places(const std::filesystem::path& dir);
    // Turns every top-level key ending in "color" whose value is text (an HTML code or a colour
    // name) into a colour; nested values stay as they are. Returns d.
    static LandmarkRow& from_json(LandmarkRow& d);

    // The colour of a value: [r, g, b(, a)] numbers, "#rgb", "#rrggbb", "#rrggbbaa" or a name.
    [[nodiscard]] static std::optional<glm::vec4> color_of(const engine::io::Json& value);
    // The row's colour under `key`, or `fallback`.
    [[nodiscard]] static glm::vec4 color(const LandmarkRow& row, const char* key, glm::vec4 fallback);
    // The row's number under `key` when it is a finite number.
    [[nodiscard]] static std::optional<double> number(const LandmarkRow& row, const char* key);
    // The row's text under `key`, "" when absent or not text.
    [[nodiscard]] static std::string text(const LandmarkRow& row, const char* key);
    // The row's walkable slab when it has one.
    [[nodiscard]] static std::optional<LandmarkSlab> slab(const LandmarkRow& row);
};

// The five churches: each with its plan, its model under eglises/, mesh collision and its stone
// floodlit.
class LandmarkChurches {
public:
    [[nodiscard]] static std::vector<LandmarkRow> places();
};

}  // namespace game

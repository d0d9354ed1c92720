/*
 * Checks the table of landmark rows: the rows it holds without any data, the rows read from JSON
 * files in a folder, the colour values a row may carry, and the turning of a plan's outline into
 * world metres. The file tests write into the fixture's data folder and judge both the returned
 * rows and the log lines captured on the way. data_places is called there without form, so the
 * built-in rows do not mix with those read from files.
 */
#include "src/systems/landmark_registry.h"

#include <algorithm>

#include "src/systems/landmark_exclusions.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class LandmarkRegistryTest : public GroundFixture {};

// Keeps the order and any duplicates, since the callers compare order and look for doubles.
std::vector<std::string> ids(const std::vector<LandmarkRow>& rows) {
    std::vector<std::string> out;
    for (const LandmarkRow& r : rows) out.push_back(r["id"].get<std::string>());
    return out;
}

TEST_F(LandmarkRegistryTest, WithoutDataPlacesTheTableIsTheMonumentsThenTheChurches) {
    // The absent folder has to come first, because the second pass creates it.
    for (const bool made : {false, true}) {
        if (made) std::filesystem::create_directories(data / "landmarks/lieux");
        const std::vector<LandmarkRow> rows = LandmarkRegistry::form(data / "landmarks/lieux");
        ASSERT_EQ(rows.size(), 29U) << (made ? "dossier vide" : "dossier absent");
        const std::vector<std::string> got = ids(rows);
        EXPECT_EQ(got.front(), "grue_titan_jaune");
        EXPECT_EQ(got[2], "chateau_ducs");
        EXPECT_EQ(got[23], "centre_beaulieu");
        // Indices 0 to 23 are the 24 monuments and the five churches follow, 24 + 5 = 29.
        EXPECT_EQ(std::vector<std::string>(got.begin() + 24, got.end()),
                  (std::vector<std::string>{"saint_clement", "saint_similien", "saint_donatien", "bon_port", "saint_jacques"}));
        // Sorting puts equal ids side by side, where adjacent_find sees them; it works on a copy.
        std::vector<std::string> sorted = got;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "ids en double";
    }
    // Covers both passes: neither an absent nor an empty folder is worth a message.
    EXPECT_TRUE(logged.empty());
}

TEST_F(LandmarkRegistryTest, EveryRowHasAModelAndEitherAPlanOrAPoint) {
    for (const LandmarkRow& row : LandmarkRegistry::form(data / "absent")) {
        const std::string id = row["id"].get<std::string>();
        // With a start position of 0, rfind can match only at the front, so this is a prefix test.
        EXPECT_EQ(LandmarkRegistry::text(row, "model").rfind("assets/models/landmarks/", 0), 0U) << id;
        const bool plan = row.contains("plan");
        // Unequal booleans make an exclusive or: a row with both a plan and a point fails, and so
        // does a row with neither. Half a point, lon without lat, counts as none.
        EXPECT_NE(plan, row.contains("lon") && row.contains("lat")) << id;
        if (plan) {
            EXPECT_EQ(LandmarkRegistry::text(row, "plan"), "landmarks/" + id + ".json");
        }
        EXPECT_EQ(LandmarkRegistry::text(row, "collision"), "mesh") << id;
    }
}

TEST_F(LandmarkRegistryTest, DataPlacesComeInFileNameOrderAndOthersAreSkippedWithAWarning) {
    // Written out of name order, so that the folder's listing order does not give the answer.
    write("lieux/b_statue.json", R"({"id": "b", "model": "m/b.glb", "flood_color": "#ff8000",
        "signs": [{"text": "B", "color": "#ff0000"}], "glow_color": "gold", "tint": "#ffffff"})");
    write("lieux/a_colonne.json", R"({"id": "a", "model": "m/a.glb", "color": [0.5, 0.5, 0.5]})");
    // Three ways to be refused: a list at the top level, a missing model, and text that does not
    // parse. The .txt file after them holds a valid row but is passed over without a warning.
    write("lieux/c_liste.json", R"([{"id": "c", "model": "m/c.glb"}])");
    write("lieux/d_sans_model.json", R"({"id": "d"})");
    write("lieux/e_casse.json", R"({"id": "e", )");
    write("lieux/f_note.txt", R"({"id": "f", "model": "m/f.glb"})");
    logged.clear();
    const std::vector<LandmarkRow> rows = LandmarkRegistry::data_places(data / "lieux");
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"a", "b"}));
    int skipped = 0;
    for (const std::string& line : logged) {
        if (line.find("LandmarkRegistry : ") != std::string::npos && line.find("sans id ni model, ignoré") != std::string::npos) {
            ++skipped;
            EXPECT_EQ(line.find("f_note"), std::string::npos);
        }
    }
    EXPECT_EQ(skipped, 3);
    const std::string dir = (data / "lieux").string();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [&](const std::string& l) { return l.find(dir + "/c_liste.json sans id ni model") != std::string::npos; }));

    // Top-level colour keys become colours; nested sign colours and other keys stay text.
    const LandmarkRow& b = rows[1];
    ASSERT_TRUE(b["flood_color"].is_array());
    EXPECT_NEAR(b["flood_color"][0].get<double>(), 1.0, 1e-6);
    // The hex pair 80 is 128, so the green part is 128 / 255, about 0.502.
    EXPECT_NEAR(b["flood_color"][1].get<double>(), 128.0 / 255.0, 1e-6);
    EXPECT_NEAR(b["flood_color"][2].get<double>(), 0.0, 1e-6);
    EXPECT_TRUE(b["glow_color"].is_array());
    EXPECT_EQ(b["signs"][0]["color"], "#ff0000");
    // The value is a valid colour code, so it is the key's name, not its content, that decides the
    // conversion.
    EXPECT_EQ(b["tint"], "#ffffff");
    EXPECT_TRUE(rows[0]["color"].is_array());
}

TEST_F(LandmarkRegistryTest, ColoursReadFromCodesNamesAndLists) {
    // Three digits are doubled, so f00 reads as ff0000; eight digits end in alpha, where 80 gives
    // 128 / 255; the leading # may be left out. Five digits, letters beyond f, unknown names, and
    // lists that are too short or hold text give no colour.
    const struct {
        Json value;
        std::optional<glm::vec4> want;
    } cases[] = {
        {"#ff0000", glm::vec4(1, 0, 0, 1)},
        {"#f00", glm::vec4(1, 0, 0, 1)},
        {"00ff0080", glm::vec4(0, 1, 0, 128.0F / 255.0F)},
        {"White", glm::vec4(1, 1, 1, 1)},
        {Json::array({0.2, 0.4, 0.6}), glm::vec4(0.2F, 0.4F, 0.6F, 1.0F)},
        {"#ff000", std::nullopt},
        {"#gg0000", std::nullopt},
        {"pas une couleur", std::nullopt},
        {Json::array({0.2, "x", 0.6}), std::nullopt},
        {Json::array({0.2}), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<glm::vec4> got = LandmarkRegistry::color_of(c.value);
        // Ends the test on a mismatch, so that the wanted value below is read only when there is
        // one.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.value;
        if (!got) continue;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR((*got)[k], (*c.want)[k], 1e-3) << c.value;
    }
}

TEST_F(LandmarkRegistryTest, APlanPointLiesEastAndNorthOfItsOrigin) {
    load_flat_terrain(10.0);
    const glm::dvec2 o(120.0, -40.0);
    const glm::dvec2 g = TerrainManager::world_to_gps(o);
    // Twelve decimals of a degree are about a ten-millionth of a metre, finer than the 1e-6
    // tolerance below.
    const Json plan = Json::parse(engine::format(R"({"origin": {"lon": %.12f, "lat": %.12f}, "outline": [[10, 5], [20, 5], [20, 15]]})", g.x, g.y));
    const engine::geom::Ring world = LandmarkExclusions::outline_to_world(plan);
    ASSERT_EQ(world.size(), 3U);
    // Plan points are metres east and north, while world z grows southwards: (10, 5) from (120,
    // -40) lands at (130, -45).
    EXPECT_NEAR(world[0].x, o.x + 10.0, 1e-6);
    EXPECT_NEAR(world[0].y, o.y - 5.0, 1e-6);
}

}  // namespace
}  // namespace game

/*
 * Exercises the capture director from its command line to its exit code. The first tests call its
 * parsing, naming and selection functions directly; the photo tests read indexes from a temporary
 * folder. The run tests then step a bare scene tree in which a journal clock records the orders it
 * receives, so a whole run can be compared as a list of strings. The last test moves a real map
 * window and waits for its tiles. Options, startup marks, log sink and tile state are shared by
 * the whole process, so tests that set them also put them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/capture_director.h"
#include "src/world/viewpoints_data.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/layer_apply.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/world_idle.h"
#include "tests/support/tile_fixture.h"

using namespace game;
using engine::io::Json;
using engine::os::UserArgs;

namespace {

using Ids = std::optional<std::vector<std::string>>;

// The first match decides alone, even when it is a bare option followed by one with ids. An empty
// list is distinct from nullopt, and options that merely begin with the same word, such as
// --capture-times, do not count as a match. Empty items are dropped, but order and spaces are
// kept.
TEST(CaptureDirectorOptions, CaptureListTakesTheFirstMatchingArgument) {
    const struct {
        std::vector<std::string> args;
        Ids ids;
    } cases[] = {
        {{}, std::nullopt},
        {{"--capture-times=08:30", "--capture-menu=options"}, std::nullopt},
        {{"--capture"}, std::vector<std::string>{}},
        {{"--capture="}, std::vector<std::string>{}},
        {{"--capture=b,,a,"}, std::vector<std::string>{"b", "a"}},
        {{"--capture= a"}, std::vector<std::string>{" a"}},
        {{"--capture=a", "--capture"}, std::vector<std::string>{"a"}},
        {{"--capture", "--capture=a"}, std::vector<std::string>{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_EQ(CaptureDirector::parse_capture_args(UserArgs(c.args)), c.ids);
    }
}

TEST(CaptureDirectorOptions, TimesMenuShowerAndLiveSeconds) {
    // The empty item between 08:30 and 22 disappears, whereas the unreadable x in the shower list
    // keeps its place as a 0, so that list still has four entries.
    const UserArgs args({"--capture-times=08:30,,22", "--capture-menu=options", "--capture-averse=0,5,x,15", "--pnj-jeu=12.5"});
    EXPECT_EQ(CaptureDirector::parse_capture_times(args), (std::vector<std::string>{"08:30", "22"}));
    EXPECT_EQ(CaptureDirector::parse_capture_menu(args), "options");
    // A number that does not begin the value reads as 0.
    EXPECT_EQ(CaptureDirector::parse_capture_averse(args), (std::vector<double>{0.0, 5.0, 0.0, 15.0}));
    EXPECT_DOUBLE_EQ(CaptureDirector::live_seconds(args), 12.5);
    // Negative durations are brought up to 0.
    EXPECT_DOUBLE_EQ(CaptureDirector::live_seconds(UserArgs({"--pnj-jeu=-4"})), 0.0);
    EXPECT_TRUE(CaptureDirector::parse_capture_times(UserArgs()).empty());
    EXPECT_EQ(CaptureDirector::parse_capture_menu(UserArgs()), "");
}

// Both notations lead to decimal hours: 08:30 is 8 + 30 / 60 = 8.5, and 7.25 is taken as it
// stands. Writing cuts the minutes instead of rounding them: 23.999 h is 23 h and 59.94 min, which
// must stay 23:59 and not become 24:00.
TEST(CaptureDirectorOptions, TimesOfDayReadAndWritten) {
    EXPECT_DOUBLE_EQ(WorldClock::parse_time("08:30"), 8.5);
    EXPECT_DOUBLE_EQ(WorldClock::parse_time("22"), 22.0);
    EXPECT_DOUBLE_EQ(WorldClock::parse_time("7.25"), 7.25);
    EXPECT_DOUBLE_EQ(WorldClock::parse_time("midi"), 0.0);
    EXPECT_EQ(WorldClock::time_string(8.5), "08:30");
    EXPECT_EQ(WorldClock::time_string(22.0), "22:00");
    EXPECT_EQ(WorldClock::time_string(23.999), "23:59");
}

// The colon is taken out of the time, and an empty time or menu adds nothing, not even an
// underscore.
TEST(CaptureDirectorShots, NamesCarryTheTimeThenTheMenuPage) {
    EXPECT_EQ(CaptureDirector::shot_name("commerce", "", ""), "commerce");
    EXPECT_EQ(CaptureDirector::shot_name("commerce", "08:30", ""), "commerce_0830");
    EXPECT_EQ(CaptureDirector::shot_name("commerce", "22", ""), "commerce_22");
    EXPECT_EQ(CaptureDirector::shot_name("commerce", "", "options"), "commerce_menu_options");
    EXPECT_EQ(CaptureDirector::shot_name("commerce", "08:30", "options"), "commerce_0830_menu_options");
}

TEST(CaptureDirectorShots, OnlyNamesThatStayInTheCapturesFolderAreSafe) {
    for (const char* good : {"commerce", "commerce_0830_menu_options", "photo-1", "vue à l'aube"}) {
        EXPECT_TRUE(CaptureDirector::is_safe_shot_name(good)) << good;
    }
    // Two dots are refused anywhere in the name, even inside x..y where they are no path step.
    // Both kinds of slash, a line break and the empty name are refused too, while the good names
    // above show that spaces, accents and apostrophes pass.
    for (const char* bad : {"", "..", "../commerce", "a/b", "/etc/passwd", "a\\b", "x..y", "a\nb"}) {
        EXPECT_FALSE(CaptureDirector::is_safe_shot_name(bad)) << bad;
    }
}

TEST(CaptureDirectorShots, RecordHelpers) {
    const Json plain = {{"id", "a"}};
    const Json rich = {{"id", "b"}, {"weather", "rain"}, {"mouille", true}, {"sol", 10.7}};
    EXPECT_EQ(CaptureDirector::viewpoint_weather(plain, "clear"), "clear");
    EXPECT_EQ(CaptureDirector::viewpoint_weather(rich, "clear"), "rain");
    EXPECT_FALSE(CaptureDirector::wet_view(plain));
    EXPECT_TRUE(CaptureDirector::wet_view(rich));
    EXPECT_DOUBLE_EQ(CaptureDirector::standing_height(4.0, plain), 4.0);
    // The record's sol acts as a floor: a height of 4.0 is raised to 10.7, but 12.0 is already
    // above it and stays.
    EXPECT_DOUBLE_EQ(CaptureDirector::standing_height(4.0, rich), 10.7);
    EXPECT_DOUBLE_EQ(CaptureDirector::standing_height(12.0, rich), 12.0);
    // Takes yaw then pitch in degrees and returns radians with pitch in x and yaw, its sign
    // turned, in y: 90 becomes -π/2 and -30 becomes -π/6. Roll stays at 0.
    const glm::vec3 east = CaptureDirector::camera_rotation(90.0, -30.0);
    EXPECT_NEAR(east.x, -0.5235988f, 1e-6);
    EXPECT_NEAR(east.y, -1.5707964f, 1e-6);
    EXPECT_EQ(east.z, 0.0f);
}

// A photo folder with a good index, an unreadable one, a file that is no index and entries
// without a usable record.
class PhotoFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("brumaline_photos_test_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Written before a_first.json so that the order of creation differs from the order of
        // names the tests expect.
        write("b_second.json", R"({"photos": [{"point_de_vue": {"id": "photo_b", "lon": -1.55, "lat": 47.21, "alt": 1.7, "yaw": 0, "pitch": 0}}]})");
        write("a_first.json", R"({"photos": [
            {"point_de_vue": {"id": "photo_a", "lon": -1.55, "lat": 47.21, "alt": 1.7, "yaw": 0, "pitch": 0}},
            {"legende": "sans point de vue"},
            3,
            {"point_de_vue": {"id": "sans_lat", "lon": -1.55, "alt": 1.7, "yaw": 0, "pitch": 0}},
            {"point_de_vue": {"id": "commerce", "lon": -1.5, "lat": 47.2, "alt": 5.0, "yaw": 0, "pitch": 0}}]})");
        write("c_broken.json", "[1, 2");
        write("notes.txt", R"({"photos": [{"point_de_vue": {"id": "photo_txt"}}]})");
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must go before the fixture is destroyed.
        engine::log::clear_sink();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    static std::vector<std::string> ids(const std::vector<Json>& vps) {
        std::vector<std::string> out;
        for (const Json& vp : vps) out.push_back(vp["id"].get<std::string>());
        return out;
    }

    std::filesystem::path dir;
    std::vector<std::string> warnings;
};

TEST_F(PhotoFolder, IndexesAreReadInNameOrderAndBadOnesSkipped) {
    // photo_a and commerce come from a_first.json, photo_b from b_second.json. The record without
    // lat is dropped while its neighbours in the same index are kept, and notes.txt is not read
    // although its content is valid JSON.
    EXPECT_EQ(ids(CaptureDirector::photo_viewpoints(dir)), (std::vector<std::string>{"photo_a", "commerce", "photo_b"}));
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "CaptureDirector: index de photos illisible : c_broken.json"), warnings.end());
    EXPECT_TRUE(CaptureDirector::photo_viewpoints(dir / "absent").empty());
}

TEST_F(PhotoFolder, SelectionFollowsTheTableThenThePhotos) {
    // Every table row, photos left out.
    const std::vector<Json> all = CaptureDirector::select_viewpoints({}, dir);
    ASSERT_EQ(all.size(), ViewpointsData::COUNT);
    EXPECT_EQ(all.front()["id"], "carte_commerce");
    // The command line's order plays no part; a photo sharing a table id comes after the row.
    const std::vector<Json> some = CaptureDirector::select_viewpoints({"photo_b", "commerce", "carte_commerce", "inconnu"}, dir);
    // commerce appears twice: first the table row, then the photo with the same id, which the
    // altitude of 5.0 from a_first.json identifies below.
    EXPECT_EQ(ids(some), (std::vector<std::string>{"carte_commerce", "commerce", "commerce", "photo_b"}));
    EXPECT_DOUBLE_EQ(some[2]["alt"].get<double>(), 5.0);
    // Takes the requested ids that the selection lacks, in the order asked, and names a repeated
    // one once.
    EXPECT_EQ(CaptureDirector::unknown_ids({"photo_b", "inconnu", "inconnu", "x"}, some), (std::vector<std::string>{"inconnu", "x"}));
}

// The day and night cycle as the director drives it, keeping a journal of what it was asked.
class JournalClock : public engine::Node, public WorldClock {
public:
    // Nobody hands this clock to the director in run_director; the tree and this group are the
    // only link between them.
    JournalClock() : Node("DayNight") { add_to_group(GROUP); }
    [[nodiscard]] GameDate date() const override { return {}; }
    [[nodiscard]] double current_time() const override { return hour; }
    [[nodiscard]] double time_speed() const override { return speed; }
    [[nodiscard]] std::string weather() const override { return sky; }
    [[nodiscard]] Json weather_save() const override { return Json::object(); }
    [[nodiscard]] GameDate parse_date(std::string_view) const override { return {}; }
    void set_date(GameDate) override {}
    // Not journalled, so the expected lists hold no line for it; run_director reads the final
    // speed from the field instead.
    void set_time_speed(double s) override { speed = s; }
    void set_weather(std::string_view kind) override {
        sky = kind;
        log.push_back("weather " + sky);
    }
    bool weather_restore(const Json&) override { return true; }
    void set_time(double h) override {
        hour = h;
        log.push_back(engine::format("time %.2f", h));
    }
    [[nodiscard]] double wetness() const override { return wet; }
    void set_wetness(double w) override {
        wet = w;
        log.push_back(engine::format("wetness %.2f", w));
    }
    // The journal shows seconds, whereas the shower option counts minutes: a step of 5 appears as
    // "forward 300".
    void fast_forward(double s) override { log.push_back(engine::format("forward %.0f", s)); }
    void set_weather_target(std::string_view state, double hours) override {
        log.push_back(engine::format("target %s %.0f", std::string(state).c_str(), hours));
    }

    // Orders in the sequence received. The values below are the launch state, and tests rely on
    // two of them: the weather returns to clear after the rain, and the wetness to 0.25 after the
    // wet view.
    std::vector<std::string> log;
    double hour = 15.0;
    double speed = 60.0;
    double wet = 0.25;
    std::string sky = "clear";
};

// What is left of a run once its tree is gone. An exit code of -1 means that the tree never asked
// to quit; log lines are split by whether they were meant for standard output.
struct CaptureRun {
    int exit_code = -1;
    std::vector<std::string> clock;
    double speed = -1;
    std::vector<std::string> out;
    std::vector<std::string> warnings;
};

// A capture run on a tree without a renderer: the shots are skipped, the rest happens.
CaptureRun run_director(std::vector<std::string> args) {
    // Set before the director is created, and replaced by empty options at the end so that the
    // next test does not inherit them.
    UserArgs::set_current(UserArgs(std::move(args)));
    StartupProfile::reset();
    CaptureRun run;
    engine::log::set_sink([&run](engine::log::Level level, bool to_stdout, std::string_view line) {
        (to_stdout ? run.out : run.warnings).emplace_back(line);
        (void)level;
    });
    {
        // The inner scope destroys the tree while the sink is still in place, so lines logged
        // during destruction have somewhere to go. The journal has to be copied before that, since
        // the clock belongs to the tree.
        engine::SceneTree tree;
        auto* clock = tree.root()->emplace_child<JournalClock>();
        tree.root()->emplace_child<CaptureDirector>();
        StartupProfile::mark("jouable");
        // The limit of 3000 frames, 50 simulated seconds, ends a run that never quits; such a run
        // keeps -1.
        for (int i = 0; i < 3000 && !tree.quit_requested(); ++i) tree.iteration(1.0 / 60);
        run.exit_code = tree.quit_requested() ? tree.exit_code() : -1;
        run.clock = clock->log;
        run.speed = clock->speed;
    }
    engine::log::clear_sink();
    UserArgs::set_current(UserArgs());
    return run;
}

TEST(CaptureDirectorRun, EachViewpointGetsItsWeatherWetnessAndTimes) {
    // The wet view is named first here but comes last in the journal, and each view gets both
    // times before the next begins.
    const CaptureRun run = run_director({"--capture=nuit_mouille_republique,chu_enseigne_nuit_pluie,aerien_centre",
                                  "--capture-times=08:30,22"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.speed, 0.0);  // the clock stands still
    // Table order; the rain goes back to the launch weather; the wet view puts the wetness back.
    EXPECT_EQ(run.clock, (std::vector<std::string>{"time 8.50", "time 22.00", "weather rain", "time 8.50", "time 22.00",
                                                   "weather clear", "wetness 1.00", "time 8.50", "time 22.00", "wetness 0.25"}));
}

// Minutes are counted from the end of the shower and turned into steps from the moment already
// reached: 0, 5 and 15 give 0, 300 and 600 seconds. The final 10 lies behind 15, so it moves by 0,
// yet its log line still says +10 min.
TEST(CaptureDirectorRun, ShowerSeriesMovesForwardOnly) {
    const CaptureRun run = run_director({"--capture=chateau_nuit", "--capture-averse=0,5,15,10"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.clock, (std::vector<std::string>{"time 22.50", "weather shower", "target clear 0", "forward 0",
                                                   "forward 300", "forward 600", "forward 0"}));
    EXPECT_NE(std::find(run.out.begin(), run.out.end(),
                        "CaptureDirector: fin d'averse +10 min : pluie 0.00, ciel couvert 0.00, sol mouillé 0.25"),
              run.out.end());
}

TEST(CaptureDirectorRun, ARunThatMatchesNothingFails) {
    const CaptureRun none = run_director({"--capture=pas_de_tel_point,ni_celui_ci"});
    EXPECT_EQ(none.exit_code, CaptureDirector::EXIT_FAILED);
    EXPECT_NE(std::find(none.warnings.begin(), none.warnings.end(),
                        "CaptureDirector : point(s) de vue inconnu(s) : pas_de_tel_point, ni_celui_ci"),
              none.warnings.end());
    // One known id is enough: the unknown one is named, the run ends well.
    const CaptureRun some = run_director({"--capture=aerien_centre,pas_de_tel_point"});
    EXPECT_EQ(some.exit_code, 0);
    EXPECT_NE(std::find(some.warnings.begin(), some.warnings.end(), "CaptureDirector : point(s) de vue inconnu(s) : pas_de_tel_point"),
              some.warnings.end());
}

TEST(CaptureDirectorRun, AShotNameLeavingTheFolderIsRefusedAndFailsTheRun) {
    // The menu page becomes part of the shot name, so slashes typed there would reach the file
    // path. The refusal must show in the exit code even though the viewpoint itself is known.
    const CaptureRun run = run_director({"--capture=aerien_centre", "--capture-menu=../../hors"});
    EXPECT_EQ(run.exit_code, CaptureDirector::EXIT_FAILED);
    EXPECT_NE(std::find(run.warnings.begin(), run.warnings.end(),
                        "CaptureDirector : nom de capture refusé (séparateur ou « .. ») : aerien_centre_menu_../../hors"),
              run.warnings.end());
}

TEST(CaptureDirectorRun, WithoutCaptureOptionsTheDirectorStaysIdle) {
    const CaptureRun run = run_director({"--quit-after-startup"});
    // Still -1 after the full frame limit: the director neither quits on this option nor touches
    // the clock.
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_TRUE(run.clock.empty());
}

// Wraps the director's coroutine so that a test can see it finish. The flag is written through a
// pointer after the wait, so it and the director must outlive the task.
engine::Task<void> bring_window(CaptureDirector* director, glm::dvec2 xz, bool* done) {
    co_await director->_bring_window(xz);
    *done = true;
}

// In a following window a shot waits for the world around its viewpoint: the window moved
// there, its tiles stand and are finished, and the finishing rests.
TEST(CaptureDirectorWindow, TheFollowingWindowWaitEndsOnceTheWorldThereIsIdle) {
    constexpr int X0 = 32483;
    constexpr int Y0 = 22992;
    // Middle of a tile counted from the reference tile: (3, 1) gives 3.5 and 1.5 tile sizes.
    const auto centre_of = [](int dx, int dy) {
        return glm::dvec2((dx + 0.5) * engine::map::TILE_SIZE, (dy + 0.5) * engine::map::TILE_SIZE);
    };
    UserArgs::set_current(UserArgs());
    StartupProfile::reset();
    TileChunks::clear();
    FurnitureQuality::set_override("moyen");
    {
        engine::SceneTree tree;
        TileChunks::set_frame_source(&tree);
        engine::map::MapStreamerSettings s;
        // Five columns by three rows leave room for the move: around tile (1, 1) the window spans
        // columns 0 to 2, around (3, 1) columns 2 to 4, and neither position runs off the written
        // block.
        s.tiles_dir = test_support::write_tile_block("brumaline_capture_window", {.columns = 5, .rows = 3, .buildings = 20, .roads = 5});
        s.reference_tile = glm::dvec2(X0, Y0);
        s.half_size = 1;
        s.deferred_start = true;
        s.keep_layer_arrays = true;
        auto* map = tree.root()->add(std::make_unique<engine::map::MapStreamer>(s, MapNode::NAME));
        map->register_as(MapNode::NAME);
        map->add_hooks(TileChunks::map_hooks());
        map->set_apply_budget(TileChunks::map_budget());
        map->set_layer_apply(LayerApply::map_apply());
        auto* director = tree.root()->emplace_child<CaptureDirector>();
        // Requested after the hooks, the budget and the layer apply are attached, so that the
        // first tiles already pass through them.
        map->request_centre(centre_of(1, 1), centre_of(1, 1));
        StartupProfile::mark("monde posé");
        // Steps the tree until the condition holds, with a short real sleep per frame to give work
        // outside this thread time to advance. It gives up silently after 3000 frames, hence the
        // assertion after each call.
        const auto frames_until = [&tree](const std::function<bool()>& end) {
            for (int i = 0; i < 3000 && !end(); ++i) {
                tree.iteration(1.0 / 60);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        };
        // The first window must come to rest before the move, otherwise the later checks could not
        // tell its work from that of the second.
        frames_until([&] { return WorldIdle::is_idle(tree); });
        ASSERT_TRUE(WorldIdle::is_idle(tree));

        bool done = false;
        director->start(bring_window(director, centre_of(3, 1), &done));
        // Must still be waiting here: a task that finished at once would not have waited for the
        // new tiles.
        EXPECT_FALSE(done);
        frames_until([&] { return done; });
        ASSERT_TRUE(done);
        EXPECT_EQ(map->centre_tile(), glm::ivec2(X0 + 3, Y0 + 1));
        EXPECT_TRUE(map->is_all_loaded());
        EXPECT_TRUE(TileChunks::all_prepared(*map)) << "the shot would show tiles not yet finished";
        EXPECT_EQ(WorldIdle::busy_part(tree), nullptr);
        // Column 0 belonged to the first window only, so its absence shows that the window really
        // moved and did not just grow.
        EXPECT_EQ(map->tile_at(centre_of(0, 1).x, centre_of(0, 1).y), nullptr) << "the tiles left behind are gone";
        const auto* camera = dynamic_cast<const engine::Camera3D*>(tree.root()->find_child("CaptureCamera"));
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->is_current());
        // The map's second coordinate is the world's z; positions are compared as float because
        // the camera stores them so.
        EXPECT_FLOAT_EQ(camera->global_position().x, static_cast<float>(centre_of(3, 1).x));
        EXPECT_FLOAT_EQ(camera->global_position().z, static_cast<float>(centre_of(3, 1).y));
    }
    FurnitureQuality::clear();
    TileChunks::clear();
    StartupProfile::reset();
}

}  // namespace

#pragma once
// CaptureDirector: the capture service, the global node "CaptureDirector". Idle unless the
// command line asks for captures ("--capture", "--capture=ids"). Then it waits until the world
// is playable, goes through the viewpoints (the table, and the photo indexes for listed ids),
// sets each one's weather, hour and wetness, brings the tiles there, puts its own camera where
// the record says, lets the parts that take part adapt, waits for the picture to settle and
// saves the window's image as a PNG in the captures folder; "--capture-sans-contact" and
// "--capture-sans-enseignes" add a twin of each shot, "<id>_sans_contact.png" without the contact
// shadows and "<id>_sans_enseignes.png" without the public signs. After the last viewpoint it ends
// the process: 0 when shots were written, 1 when no viewpoint matched or no shot could be
// written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "engine/os/user_args.h"
#include "src/essais/contracts/capture_contracts.h"

namespace engine {
class Camera3D;
class SceneTree;
namespace map {
class MapStreamer;
}
}  // namespace engine

namespace game {

class WorldClock;

class CaptureDirector : public engine::Node, public CaptureRun {
public:
    static constexpr const char* PHOTOS_DIR = "photos";       // in the data folder
    static constexpr double DEFAULT_FOV = 75.0;               // degrees, vertical
    static constexpr double STARTUP_DELAY = 6.0;              // s, before the wait for "jouable"
    static constexpr double SETTLE_DELAY = 1.5;               // s, between placing the camera and the shot
    static constexpr double CAMERA_FAR = 4000.0;              // m
    static constexpr double NEAR_WAIT = 0.3;                  // s, after a near placement
    static constexpr int64_t WINDOW_DEADLINE_MS = 60000;      // longest wait for a following window
    static constexpr int EXIT_FAILED = 1;                     // no viewpoint matched, or no shot written

    CaptureDirector();

    // --- command line (first matching argument wins; lists split on commas, empty items dropped)
    // None without a capture option; empty for every table row; else the ids asked.
    [[nodiscard]] static std::optional<std::vector<std::string>> parse_capture_args(const engine::os::UserArgs& args);
    // The command line asks for viewpoint captures.
    [[nodiscard]] bool takes_captures() const override { return parse_capture_args(engine::os::UserArgs::current()).has_value(); }
    [[nodiscard]] static std::vector<std::string> parse_capture_times(const engine::os::UserArgs& args);
    [[nodiscard]] static std::string parse_capture_menu(const engine::os::UserArgs& args);
    // Minutes of game time after a shower started clearing.
    [[nodiscard]] static std::vector<double> parse_capture_averse(const engine::os::UserArgs& args);
    // s of live play added to every settle wait ("--pnj-jeu="), never negative.
    [[nodiscard]] static double live_seconds(const engine::os::UserArgs& args);

    // --- viewpoints
    // Every table row for no ids; else the table's rows then the photo viewpoints whose id is
    // listed, in that order.
    [[nodiscard]] static std::vector<engine::io::Json> select_viewpoints(const std::vector<std::string>& ids,
                                                                         const std::filesystem::path& photos_dir);
    // The viewpoint records of every ".json" photo index of the folder, files in name order.
    [[nodiscard]] static std::vector<engine::io::Json> photo_viewpoints(const std::filesystem::path& dir);
    // The asked ids that name no viewpoint of `selected`, in the order asked.
    [[nodiscard]] static std::vector<std::string> unknown_ids(const std::vector<std::string>& ids,
                                                              const std::vector<engine::io::Json>& selected);
    [[nodiscard]] static std::string viewpoint_weather(const engine::io::Json& vp, std::string_view launch_weather);
    [[nodiscard]] static bool wet_view(const engine::io::Json& vp);
    // m: the larger of the terrain and the record's "sol" when it has one.
    [[nodiscard]] static double standing_height(double terrain, const engine::io::Json& vp);
    // Euler angles in radians (pitch, -yaw, 0): yaw 0 looks north (-z), 90 east; pitch > 0 looks up.
    [[nodiscard]] static glm::vec3 camera_rotation(double yaw_deg, double pitch_deg);

    // --- shot names and files
    // The id, "_" and the time without its colons when there is a time, then "_menu_" and the page.
    [[nodiscard]] static std::string shot_name(std::string_view id, std::string_view time, std::string_view menu);
    // A name that stays a single file of the captures folder: not empty, no separator, no "..",
    // no control character.
    [[nodiscard]] static bool is_safe_shot_name(std::string_view name);

    // --- the run, on the node
    engine::Task<void> _run(std::vector<engine::io::Json> viewpoints);
    engine::Task<void> _capture_viewpoint(engine::io::Json vp, std::string name);
    engine::Task<void> _capture_shower_end(engine::io::Json vp, std::vector<double> minutes, double hour);
    engine::Task<void> _bring_tiles(glm::dvec2 xz);
    engine::Task<void> _bring_window(glm::dvec2 xz);

    // What the run did: shots written, shots that failed.
    [[nodiscard]] int shots_written() const { return written_; }
    [[nodiscard]] int shots_failed() const { return failed_; }

protected:
    void _enter_tree() override;

private:
    engine::Camera3D* ensure_camera();
    void place_camera(const engine::io::Json& vp, glm::dvec2 xz);
    [[nodiscard]] WorldClock* cycle() const;
    engine::Task<void> wait_drawn_frames(int count);
    // Writes the main view's image; false (with a warning) when it could not be written.
    bool save_shot(const std::filesystem::path& path);
    // Logs how many street furniture items and lamps the shot draws near the camera.
    void report_furniture(const std::string& name);
    void finish(const std::vector<std::string>& unknown);

    std::vector<std::string> asked_ids_;
    engine::ObjectRef<engine::Camera3D> camera_;
    std::string menu_page_;
    double live_seconds_ = 0.0;
    bool hide_hud_ = false;
    // Twin shots written beside each shot, "<name><suffix>.png", with the nodes of that name hidden.
    struct Twin {
        std::string hidden;
        std::string suffix;
    };
    std::vector<Twin> twins_;
    bool headless_warned_ = false;
    int written_ = 0;
    int failed_ = 0;
    std::vector<std::string> failed_files_;
};

}  // namespace game

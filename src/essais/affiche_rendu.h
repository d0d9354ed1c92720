#pragma once
// AfficheRendu: the poster renderer a capture run hands over to with "--affiche" (every
// poster) or "--affiche=ids". Each poster's "rendu" names the viewpoint it is shot from
// ("point_de_vue", a row of the viewpoint table; its other keys override the row's) and its
// size ("taille" [w, h] in px). The director takes the shot, then the renderer scales it and
// writes "captures/affiches/<image file name>", ready to go in the data folder. It ends the
// process: 0 when every poster asked was written, 1 otherwise.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"
#include "engine/os/user_args.h"

namespace game {

class CaptureDirector;

class AfficheRendu : public engine::Node {
public:
    static constexpr const char* OUTPUT_FOLDER = "affiches";  // in the captures folder
    static constexpr int EXIT_FAILED = 1;

    AfficheRendu();

    // None without a poster option; empty for every poster; else the ids asked.
    [[nodiscard]] static std::optional<std::vector<std::string>> parse_args(const engine::os::UserArgs& args);
    // The viewpoint record a poster is shot from, none when its "rendu" names no known one.
    [[nodiscard]] static std::optional<engine::io::Json> viewpoint_of(const engine::io::Json& entry);
    // An area-averaged copy of `image` at `width` × `height`.
    [[nodiscard]] static engine::io::Image scaled(const engine::io::Image& image, int width, int height);

    engine::ObjectRef<CaptureDirector> director;
    engine::Task<void> run(std::vector<std::string> ids);

    [[nodiscard]] int written() const { return written_; }

private:
    engine::Task<bool> render(engine::io::Json entry);

    int written_ = 0;
};

}  // namespace game

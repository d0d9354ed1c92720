#pragma once
// LoadingPosters: the full-screen posters behind the loading screen. The first one shows at
// once; every ROTATION_SECONDS the next one fades in over CROSSFADE_SECONDS on the top layer,
// its image decoded on a worker while the current one shows, so a frame never waits on a file.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/image.h"
#include "engine/io/json_file.h"
#include "engine/ui/canvas_types.h"

namespace engine::ui {
class Canvas;
}

namespace game {

// One of the two image layers of the poster area.
struct PosterLayer {
    std::optional<engine::io::Image> pixels;  // decoded, not yet handed to the canvas
    engine::ui::ImageId image = 0;            // the canvas image shown, 0 for none
    glm::vec2 image_size{0.0f};               // px of the image
    glm::vec2 focus{0.5f, 0.5f};              // 0..1, kept in view when cropped
    float alpha = 1.0f;
    bool empty = true;
};

class LoadingPosters {
public:
    static constexpr double ROTATION_SECONDS = 12.0;
    static constexpr double CROSSFADE_SECONDS = 1.5;
    // The start image shown when no poster can be, among the interface images of the data folder.
    static constexpr const char* FALLBACK_IMAGE = "ui/ecran_demarrage.png";

    LoadingPosters() = default;
    ~LoadingPosters();
    LoadingPosters(const LoadingPosters&) = delete;
    LoadingPosters& operator=(const LoadingPosters&) = delete;

    // Takes the posters in loading order, read from `index`; the fallback image when none.
    void start(std::vector<engine::io::Json> posters, const std::filesystem::path& index,
               const std::filesystem::path& fallback);
    void rotate_posters(double delta);

    [[nodiscard]] std::string current_poster_id() const;
    [[nodiscard]] int poster_count() const { return static_cast<int>(posters_.size()); }
    [[nodiscard]] bool crossfading() const { return fade_ >= 0.0; }
    [[nodiscard]] bool loading_next() const { return pending_ != nullptr; }
    [[nodiscard]] const PosterLayer& base() const { return layers_[base_]; }
    [[nodiscard]] const PosterLayer& top() const { return layers_[1 - base_]; }

    // Hands decoded images to the canvas and draws both layers covering `area`.
    void draw(engine::ui::Canvas& canvas, const engine::ui::Rect& area, float alpha);

private:
    struct Pending {
        std::atomic<bool> done{false};
        std::optional<engine::io::Image> image;
    };

    void show(const engine::io::Json& entry, PosterLayer& layer, std::optional<engine::io::Image> loaded);
    void request(int poster);
    void swap_layers();

    std::vector<engine::io::Json> posters_;
    std::filesystem::path index_;
    PosterLayer layers_[2];
    std::vector<engine::ui::ImageId> retired_;  // canvas images to free at the next draw
    engine::ui::Canvas* canvas_ = nullptr;       // the canvas that holds our images; it outlives the tree
    int base_ = 0;
    int index_shown_ = 0;
    double shown_ = 0.0;
    double fade_ = -1.0;
    std::shared_ptr<Pending> pending_;
};

}  // namespace game

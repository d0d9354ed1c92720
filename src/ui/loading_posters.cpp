/*
 * Keeps two image layers whose roles alternate: the base shows the current poster and the other
 * fades in over it. A worker decodes the next poster, rotation moves the result into the top
 * layer, and drawing uploads the pixels to the canvas. When the fade ends the layers swap roles
 * and the following poster is requested. Replaced canvas images wait in a list until a draw, where
 * a canvas is at hand.
 */
#include "src/ui/loading_posters.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/jobs/worker_pool.h"
#include "engine/ui/canvas.h"
#include "src/socle/affiches.h"

namespace game {

LoadingPosters::~LoadingPosters() {
    // Images are created only in draw, so a null canvas means there is nothing to free. Otherwise
    // that canvas must still be alive here.
    if (!canvas_) return;
    for (const PosterLayer& l : layers_) {
        if (l.image != 0) canvas_->remove_image(l.image);
    }
    for (const engine::ui::ImageId id : retired_) canvas_->remove_image(id);
}

void LoadingPosters::start(std::vector<engine::io::Json> posters, const std::filesystem::path& index,
                           const std::filesystem::path& fallback) {
    posters_ = std::move(posters);
    index_ = index;
    layers_[1 - base_].alpha = 0.0f;
    if (posters_.empty()) {
        std::error_code ec;
        if (!fallback.empty() && std::filesystem::is_regular_file(fallback, ec)) {
            PosterLayer& b = layers_[base_];
            b.pixels = engine::io::read_png(fallback, "LoadingScreen", 4);
            b.empty = !b.pixels;
            if (b.pixels) b.image_size = {b.pixels->width, b.pixels->height};
        }
        return;
    }
    show(posters_[0], layers_[base_], std::nullopt);
    if (posters_.size() >= 2) request(1);
}

std::string LoadingPosters::current_poster_id() const {
    if (posters_.empty()) return {};
    return posters_[static_cast<size_t>(index_shown_)].value("id", "");
}

void LoadingPosters::show(const engine::io::Json& entry, PosterLayer& layer, std::optional<engine::io::Image> loaded) {
    // A background load that failed is tried once more, now.
    if (!loaded) loaded = Affiches::texture(entry, index_);
    // The old image may still be on the canvas, and this method has no canvas to remove it from,
    // so its id is queued for the next draw.
    if (layer.image != 0) retired_.push_back(layer.image);
    layer.image = 0;
    layer.pixels = std::move(loaded);
    layer.empty = !layer.pixels;
    layer.image_size = layer.pixels ? glm::vec2(layer.pixels->width, layer.pixels->height) : glm::vec2(0.0f);
    layer.focus = Affiches::focus(entry);
}

void LoadingPosters::request(int poster) {
    // The job shares ownership of this slot and copies the entry and index, so it can finish after
    // this object is gone.
    auto pending = std::make_shared<Pending>();
    pending_ = pending;
    const engine::io::Json entry = posters_[static_cast<size_t>(poster)];
    const std::filesystem::path index = index_;
    (void)engine::jobs::WorkerPool::shared().submit("affiche suivante", [pending, entry, index] {
        pending->image = Affiches::texture(entry, index);
        // The release store pairs with the acquire load in rotate_posters: once done reads true,
        // the image written before it is visible to that thread.
        pending->done.store(true, std::memory_order_release);
    });
}

void LoadingPosters::swap_layers() {
    base_ = 1 - base_;
    PosterLayer& old = layers_[1 - base_];
    // The id must be queued before the layer is reset, or the canvas image could no longer be
    // freed.
    if (old.image != 0) retired_.push_back(old.image);
    old = PosterLayer{};
    old.alpha = 0.0f;
    layers_[base_].alpha = 1.0f;
}

void LoadingPosters::rotate_posters(double delta) {
    if (posters_.size() < 2) return;
    if (fade_ >= 0.0) {
        fade_ += delta;
        layers_[1 - base_].alpha = static_cast<float>(std::clamp(fade_ / CROSSFADE_SECONDS, 0.0, 1.0));
        if (fade_ < CROSSFADE_SECONDS) return;
        swap_layers();
        fade_ = -1.0;
        // The shown index already advanced when the fade began, so this asks for the one after it.
        // With three posters, showing 2 requests 0.
        request((index_shown_ + 1) % static_cast<int>(posters_.size()));
        return;
    }
    shown_ += delta;
    if (shown_ < ROTATION_SECONDS) return;
    // The elapsed time is kept while the worker is busy, so the change happens on the first call
    // after decoding ends.
    if (pending_ && !pending_->done.load(std::memory_order_acquire)) return;
    shown_ = 0.0;
    index_shown_ = (index_shown_ + 1) % static_cast<int>(posters_.size());
    std::optional<engine::io::Image> loaded;
    if (pending_) loaded = std::move(pending_->image);
    pending_.reset();
    PosterLayer& top = layers_[1 - base_];
    show(posters_[static_cast<size_t>(index_shown_)], top, std::move(loaded));
    top.alpha = 0.0f;
    fade_ = 0.0;
}

void LoadingPosters::draw(engine::ui::Canvas& canvas, const engine::ui::Rect& area, float alpha) {
    canvas_ = &canvas;
    for (const engine::ui::ImageId id : retired_) canvas.remove_image(id);
    retired_.clear();
    canvas.push_clip(area);
    // The base goes first so that the top layer blends over it.
    for (const int i : {base_, 1 - base_}) {
        PosterLayer& l = layers_[i];
        if (l.pixels) {
            l.image = canvas.add_image(l.pixels->width, l.pixels->height, l.pixels->bytes);
            // The decoded copy is dropped after the upload, which also keeps later frames from
            // uploading it again.
            l.pixels.reset();
        }
        if (l.image == 0 || l.alpha <= 0.0f || area.width <= 0.0f || area.height <= 0.0f) continue;
        const CoverRect r = Affiches::cover_rect(l.image_size, {area.width, area.height}, l.focus);
        canvas.image(l.image, {area.x + r.position.x, area.y + r.position.y, r.size.x, r.size.y}, {0, 0, 1, 1},
                     {1, 1, 1, l.alpha * alpha});
    }
    canvas.pop_clip();
}

}  // namespace game

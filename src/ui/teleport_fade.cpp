/*
 * Hides a landing behind black whose opacity is worked out again each frame. `update` drives the
 * cycle: a landing arms the cover, its end starts a clock, and the cover disarms itself once the
 * opacity reaches zero. The card shares that opacity and is destroyed at the same moment. Its
 * poster is held first as pixels, loaded when the card opens, then as a canvas image made at the
 * first drawing, and `close_card` releases both.
 */
#include "src/ui/teleport_fade.h"

#include <algorithm>

#include "engine/map/map_streamer.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/texture_rect.h"
#include "src/socle/affiches.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/jump_landing.h"

namespace game {

namespace ui = engine::ui;

TeleportFade::TeleportFade() : Control("TeleportFade") {
    set_full_rect();
    set_mouse_filter(ui::MouseFilter::ignore);
}

double TeleportFade::cover_alpha(bool landing, double since_landed, int pending) {
    if (landing) return 1.0;
    const double hold = pending > 0 ? HOLD_MAX_S : HOLD_MIN_S;
    // Before the hold ends the quotient is negative, so the clamp keeps 1. With nothing pending,
    // 0.45 s after landing gives 1 - 0.25 / 0.5 = 0.5.
    return std::clamp(1.0 - (since_landed - hold) / FADE_S, 0.0, 1.0);
}

void TeleportFade::update(double delta, bool landing, engine::map::MapStreamer* map) {
    if (landing) {
        covering_ = true;
        since_landed_ = 0;
    } else if (!covering_) {
        alpha_ = 0;
        return;
    } else {
        since_landed_ += delta;
    }
    alpha_ = cover_alpha(landing, since_landed_, map ? map->pending_count() : 0);
    if (landing && JumpLanding::building() && !card_) open_card();
    if (card_) {
        card_->set_modulate_alpha(static_cast<float>(alpha_));
        bar_->set_value(std::max(bar_->value(), JumpLanding::progress(map)));
    }
    if (alpha_ <= 0.0) {
        covering_ = false;
        close_card();
    }
}

void TeleportFade::open_card() {
    auto* card = emplace_child<ui::Control>("Arrivee");
    card->set_full_rect();
    card->set_mouse_filter(ui::MouseFilter::ignore);
    card_ = card;
    // The poster nearest to the point, else any.
    engine::io::Json entry;
    if (const auto& p = JumpLanding::point()) {
        const glm::dvec2 lonlat = TerrainManager::world_to_gps(*p);
        entry = Affiches::pour_lieu(engine::io::Json::array({lonlat.x, lonlat.y}), engine::io::Json::object());
    }
    if (!entry.is_object() || entry.empty()) entry = Affiches::au_hasard(engine::io::Json::object(), "", nullptr);
    if (entry.is_object() && !entry.empty()) {
        // An image without four channels is left out: the poster size stays 0 and the card keeps
        // its title and bar.
        if (std::optional<engine::io::Image> image = Affiches::texture(entry); image && image->channels == 4) {
            poster_width_ = image->width;
            poster_height_ = image->height;
            poster_rgba_ = std::move(image->bytes);
        }
    }
    auto* poster = card->emplace_child<ui::TextureRect>("Affiche");
    poster->set_full_rect();
    auto* bottom = card->emplace_child<ui::BoxContainer>(true, "Bas");
    bottom->set_anchors(0, 1, 1, 1);
    bottom->set_offsets(48, -110, -48, -40);
    title_ = bottom->emplace_child<ui::Label>(JumpLanding::place(), "Titre");
    title_->set_theme_type_variation("HeaderLabel");
    bar_ = bottom->emplace_child<ui::ProgressBar>("Barre");
    bar_->set_show_percentage(false);
    bar_->set_custom_minimum_size({0, 6});
}

void TeleportFade::close_card() {
    if (!card_) return;
    // A card closed before its first drawing has no canvas image to remove, just pixels to drop.
    if (poster_ != 0 && poster_canvas_) poster_canvas_->remove_image(poster_);
    poster_ = 0;
    poster_canvas_ = nullptr;
    poster_rgba_.clear();
    poster_width_ = poster_height_ = 0;
    // The title and the bar are inside the card, so their pointers are cleared along with it.
    remove_child(card_).reset();
    card_ = nullptr;
    title_ = nullptr;
    bar_ = nullptr;
}

void TeleportFade::draw(ui::Canvas& canvas, float opacity) {
    if (alpha_ <= 0.0) return;
    canvas.rect(rect(), {.fill = {0, 0, 0, static_cast<float>(alpha_) * opacity}, .anti_aliased = false});
    // The upload waits for a drawing because that is where a canvas is at hand. The canvas is
    // remembered, since the image must be removed from the same one.
    if (card_ && poster_ == 0 && !poster_rgba_.empty()) {
        poster_ = canvas.add_image(poster_width_, poster_height_, poster_rgba_);
        poster_canvas_ = &canvas;
        poster_rgba_.clear();
        if (auto* tex = dynamic_cast<ui::TextureRect*>(card_->find_child("Affiche"))) {
            tex->set_image(poster_, poster_width_, poster_height_);
        }
    }
}

}  // namespace game

/*
 * Draws one image over the control's rectangle, choosing by aspect ratio which part of it to
 * sample, and draws nothing while the image id is 0.
 */
#include "engine/ui/texture_rect.h"

namespace engine::ui {

TextureRect::TextureRect(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::ignore); }

void TextureRect::set_image(ImageId image, int width, int height) {
    image_ = image;
    width_ = width;
    height_ = height;
}

Rect TextureRect::cover_uv() const {
    const Rect& r = rect();
    if (width_ <= 0 || height_ <= 0 || r.width <= 0 || r.height <= 0) return {0, 0, 1, 1};
    const float image_aspect = static_cast<float>(width_) / static_cast<float>(height_);
    const float box_aspect = r.width / r.height;
    if (image_aspect > box_aspect) {
        // A 200x100 image in a square box gives 1 / 2 = 0.5, so the middle half is shown, from u
        // 0.25 to 0.75.
        const float w = box_aspect / image_aspect;  // the image is wider: its sides are cut
        return {(1 - w) * 0.5f, 0, w, 1};
    }
    const float h = image_aspect / box_aspect;  // taller: its top and bottom are cut
    return {0, (1 - h) * 0.5f, 1, h};
}

void TextureRect::draw(Canvas& canvas, float opacity) {
    if (image_ == 0) return;
    canvas.image(image_, rect(), cover_uv(), {1, 1, 1, opacity});
}

}  // namespace engine::ui

#pragma once
// TextureRect: a canvas image over the control, scaled to cover it with its proportions kept,
// the overflow cut evenly on both sides.

#include "engine/ui/control.h"

namespace engine::ui {

class TextureRect : public Control {
public:
    explicit TextureRect(std::string name = "TextureRect");
    // `width` and `height` are the image's, px; 0 for none.
    void set_image(ImageId image, int width, int height);
    [[nodiscard]] ImageId image() const { return image_; }
    // The part of the image shown for the control's current size, in 0..1.
    [[nodiscard]] Rect cover_uv() const;
    [[nodiscard]] std::string_view theme_type() const override { return "TextureRect"; }

protected:
    void draw(Canvas& canvas, float opacity) override;

private:
    ImageId image_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace engine::ui

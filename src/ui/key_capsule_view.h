#pragma once
// KeyCapsuleView: a control that shows one capsule (key faces and a label), or the bare key
// faces, inside ordinary layouts: the commands page's key column. It ignores the mouse; its
// minimum size is the capsule's. Every view of one scale shares one day painter.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/control.h"
#include "src/ui/key_capsules.h"
#include "src/ui/key_help_table.h"

namespace game {

class KeyCapsuleView : public engine::ui::Control {
public:
    KeyCapsuleView();

    [[nodiscard]] static std::unique_ptr<KeyCapsuleView> make(std::span<const KeyGlyph> glyphs, std::string_view text = "",
                                                              bool keys_only = false, float k = 1.0f);
    void set_capsule(std::span<const KeyGlyph> glyphs, std::string_view text = "", bool keys_only = false,
                     float k = 1.0f);
    // The glyph texts joined by one space.
    [[nodiscard]] std::string keys_text() const;
    // The shared day painter of a scale (rounded to 0.001), made on first use and kept for the run.
    [[nodiscard]] static const KeyCapsules& painter(float k = 1.0f);

    [[nodiscard]] const std::vector<KeyGlyph>& glyphs() const { return item_.glyphs; }
    [[nodiscard]] const std::string& label() const { return item_.label; }
    [[nodiscard]] bool bare() const { return bare_; }
    [[nodiscard]] float scale_k() const { return k_; }
    [[nodiscard]] const KeyCapsules::Item& item() const { return item_; }

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override;
    void draw(engine::ui::Canvas& canvas, float opacity) override;

private:
    KeyCapsules::Item item_;
    bool bare_ = false;
    float k_ = 1.0f;
};

}  // namespace game

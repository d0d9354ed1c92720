/*
 * Draws a dark veil over the whole screen and a darker band across its middle with a title and a
 * message. The node starts hidden; show_death() stores both texts before making it visible, and
 * _draw() reads them from there.
 */
#include "src/ui/death_screen.h"

#include "engine/core/scene_tree.h"
#include "src/profiles/content_policy.h"

namespace game {

DeathScreen::DeathScreen() : CanvasItem(NODE_NAME, LAYER) { set_visible(false); }

void DeathScreen::_enter_tree() {
    add_to_group(GROUP);
    register_as(NODE_NAME);
}

void DeathScreen::show_death(std::string_view message) {
    // Looked up at each call, so the title follows the policy in the tree at that moment.
    const ContentPolicy* policy = tree() ? ContentPolicy::find(*tree()) : nullptr;
    // Without the audience service the default audience's title stands.
    title_ = policy ? std::string(policy->death_title()) : "Hors jeu";
    // The default argument covers an omitted message; this covers one passed as empty.
    message_ = message.empty() ? DEFAULT_MESSAGE : message;
    set_visible(true);
}

void DeathScreen::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    canvas.rect({0, 0, screen.x, screen.y}, {.fill = {0.05f, 0.0f, 0.0f, 0.55f}, .anti_aliased = false});
    const float band = 150.0f;
    // Centres the band: at 1080 px high it starts at 540 − 75 = 465, with the title placed at 537
    // and the message at 583. The band and text sizes are fixed pixels and do not scale with the
    // screen.
    const float top = screen.y * 0.5f - band * 0.5f;
    canvas.rect({0, top, screen.x, band}, {.fill = {0.0f, 0.0f, 0.0f, 0.6f}, .anti_aliased = false});
    engine::ui::TextStyle title{.size = 56, .color = {0.92f, 0.18f, 0.14f, 1.0f}, .outline_width = 4,
                                .outline_color = {0, 0, 0, 0.9f}, .align = engine::ui::TextAlign::centre};
    canvas.text(bold_font(), {screen.x * 0.5f, top + 72.0f}, title_, title);
    engine::ui::TextStyle line{.size = 22, .color = {0.96f, 0.96f, 0.94f, 1.0f}, .outline_width = 3,
                               .outline_color = {0, 0, 0, 0.8f}, .align = engine::ui::TextAlign::centre};
    canvas.text(default_font(), {screen.x * 0.5f, top + 118.0f}, message_, line);
}

}  // namespace game

// The wallet panel's drawing: its look worked out at each change, recorded every frame.
#include <algorithm>
#include <cmath>

#include "src/ui/minimap.h"
#include "src/ui/wallet_hud.h"
#include "src/ui/wallet_hud_look.h"

namespace game {
namespace {

// Alpha is blended along with the colour. t is used as given: 0 returns a, 1 returns b, and a
// value outside that range would overshoot.
engine::ui::Color mix(engine::ui::Color a, engine::ui::Color b, double t) {
    const auto f = static_cast<float>(t);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

engine::ui::Color faded(engine::ui::Color c, double alpha) { return c.with_alpha(c.a * static_cast<float>(alpha)); }

// Measuring and drawing both take their font here, so the widths laid out belong to the glyphs
// drawn.
const engine::ui::Font& face() { return Minimap::hud_font(); }

// A text of size `size` (px at 1080) drawn from the raster size: its pen at `pen`.
struct Glyphs {
    engine::ui::Canvas& canvas;
    float raster;
    float k;

    void text(glm::vec2 pen, std::string_view s, double size, engine::ui::Color fill, float outline,
              engine::ui::Color outline_color) const {
        // Brings glyphs laid out at the raster size to size * k. The translation stands left of
        // the scaling, so the pen itself is not scaled.
        const float scale = static_cast<float>(size) * k / raster;
        canvas.push_transform(engine::ui::Transform2D::translation(pen) *
                              engine::ui::Transform2D::scaling({scale, scale}));
        engine::ui::TextStyle style;
        style.size = raster;
        style.color = fill;
        style.outline_width = outline;
        style.outline_color = outline_color;
        // Must agree with the setting in text_width(), or the measured columns would drift from
        // the drawn ones.
        style.tabular_digits = true;
        canvas.text(face(), {0.0f, 0.0f}, s, style);
        canvas.pop_transform();
    }
};

}  // namespace

// Measures at the raster size and scales by size / DIGITS_SIZE, so a text at half of DIGITS_SIZE
// gets half the measured width. An empty text takes no room.
float WalletHud::text_width(std::string_view text, double size) const {
    if (text.empty()) return 0.0f;
    engine::ui::TextLayoutSettings s;
    s.size = raster_size();
    s.tabular_digits = true;
    return face().measure(text, s).width * static_cast<float>(size / DIGITS_SIZE);
}

// Lays the row out from right to left: the euro sign hangs off the right margin, the cents off the
// sign, the euros off the cents and the coin off the euros. Keep that order, as each position is
// read by the next. Coordinates are relative to the panel, so moving it needs no rebuild.
void WalletHud::rebuild_look() {
    ++redraws;
    Look& l = *look_;
    const float kk = k();
    const float w = panel_.width;
    const float h = panel_.height;
    l.plate = {glm::vec2(16.0f * kk, 0.0f), {w, 0.0f}, {w, h}, {0.0f, h}};
    l.stripe = {glm::vec2(16.0f * kk, 0.0f), {21.0f * kk, 0.0f}, {5.0f * kk, h}, {0.0f, h}};
    l.plate_color = mix(BG, BG_NIGHT, night);
    // An unchanged amount takes the gain colour. A flash of 1.0 still leaves 15% of the plain ink.
    l.ink = mix(mix(INK, INK_NIGHT, night), target_ >= from_ ? GAIN : LOSS, 0.85 * flash_);
    l.raster = raster_size();
    l.outline = std::max(std::round(4.0f * kk), 1.0f);
    l.shadow = glm::vec2(2.0f, 3.0f) * kk;
    // Centres the capital height of 48 px digits in the panel. The cents' baseline is measured
    // from the same top, so their smaller figures hang level with the top of the euros.
    const float top = (h - 48.0f * kk * static_cast<float>(CAP)) * 0.5f;
    l.baseline = top + 48.0f * kk * static_cast<float>(CAP);
    l.cents_baseline = top + 28.0f * kk * static_cast<float>(CAP);
    l.x_euro_sign = w - 14.0f * kk - text_width("€", EURO_SIZE);
    l.x_cents = l.x_euro_sign - 4.0f * kk - text_width(cents_, CENTS_SIZE);
    l.x_euros = l.x_cents - text_width(euros_, DIGITS_SIZE);
    l.coin_r = 17.0f * kk;
    l.coin = {l.x_euros - 10.0f * kk - l.coin_r, h * 0.5f};
    // At a quarter turn the cosine is 0; the floor of 0.12 keeps a sliver of the coin visible.
    l.squeeze = std::max(static_cast<float>(std::abs(std::cos(coin_turn_))), 0.12f);
    for (size_t i = 0; i < l.arc.size(); ++i) {
        // Eight points from 1.05π to 1.6π: with y pointing down, they run from just above the
        // coin's left side over its top.
        const double a = M_PI * (1.05 + (1.6 - 1.05) * static_cast<double>(i) / (l.arc.size() - 1));
        l.arc[i] = l.coin + 0.7f * l.coin_r * glm::vec2(std::cos(a), std::sin(a));
    }
    l.highlight_width = std::max(1.5f * kk, 1.0f);
    l.coin_sign_size = static_cast<float>(EURO_SIZE * 0.62);
    const float sign_w = text_width("€", l.coin_sign_size);
    l.coin_sign = {l.coin.x - sign_w * 0.5f, l.coin.y + 0.5f * l.coin_sign_size * kk * static_cast<float>(CAP)};
    const auto grow = static_cast<float>(1.0 + PULSE_SCALE * pulse_);
    l.pulse = engine::ui::Transform2D::scaling({grow, grow}, {(l.x_euros + w - 14.0f * kk) * 0.5f, h * 0.5f});
}

void WalletHud::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    if (screen != screen_) layout_for(screen);
    // Returns with dirty_ still set, so a pending rebuild waits until the panel has a width.
    if (panel_.width <= 0.0f) return;
    if (dirty_) {
        dirty_ = false;
        rebuild_look();
    }
    draw_panel(canvas);
    if (popup_shown_ && !popup_text_.empty()) draw_popup(canvas);
}

void WalletHud::draw_panel(engine::ui::Canvas& canvas) {
    const Look& l = *look_;
    const double a = panel_alpha_;
    canvas.push_transform(engine::ui::Transform2D::translation({panel_.x, panel_.y}));
    canvas.polygon(l.plate, faded(l.plate_color, a));
    canvas.polygon(l.stripe, faded(GAIN, a));
    // The coin, squeezed about its centre as it turns.
    canvas.push_transform(engine::ui::Transform2D::scaling({l.squeeze, 1.0f}, l.coin));
    const float kk = k();
    canvas.circle(l.coin + glm::vec2(1.5f, 2.0f) * kk, l.coin_r, faded(SHADOW, a));
    canvas.circle(l.coin, l.coin_r, faded(COIN_DARK, a));
    canvas.circle(l.coin, 0.86f * l.coin_r, faded(GAIN, a));
    engine::ui::LineStyle highlight;
    highlight.width = l.highlight_width;
    highlight.color = faded(COIN_LIGHT, a);
    canvas.polyline(l.arc, highlight);
    const Glyphs glyphs{canvas, l.raster, kk};
    glyphs.text(l.coin_sign, "€", l.coin_sign_size, faded(COIN_DARK, a), 0.0f, {});
    canvas.pop_transform();
    // The amount: shadows, then outlines, then fills, all pulsing together.
    canvas.push_transform(l.pulse);
    const engine::ui::Color none{0, 0, 0, 0};
    const glm::vec2 euros(l.x_euros, l.baseline), cents(l.x_cents, l.cents_baseline), sign(l.x_euro_sign, l.baseline);
    // Each pass covers the three texts before the next begins, so no text's outline lies over a
    // neighbour's fill. Passes 0 and 1 have a clear fill and show just the outline; pass 2 has no
    // outline.
    for (int pass = 0; pass < 3; ++pass) {
        const glm::vec2 off = pass == 0 ? l.shadow : glm::vec2(0.0f);
        const engine::ui::Color line = faded(pass == 0 ? SHADOW : OUTLINE, a);
        const float outline = pass < 2 ? l.outline : 0.0f;
        const engine::ui::Color ink = pass == 2 ? faded(l.ink, a) : none;
        const engine::ui::Color gold = pass == 2 ? faded(GAIN, a) : none;
        glyphs.text(euros + off, euros_, DIGITS_SIZE, ink, outline, line);
        glyphs.text(cents + off, cents_, CENTS_SIZE, ink, outline, line);
        glyphs.text(sign + off, "€", EURO_SIZE, gold, outline, line);
    }
    canvas.pop_transform();
    canvas.pop_transform();
}

// Takes its sizes straight from k() and raster_size(), not from the look, so a change to the popup
// needs no rebuild.
void WalletHud::draw_popup(engine::ui::Canvas& canvas) {
    const float kk = k();
    const double a = popup_alpha_;
    const auto s = static_cast<float>(popup_scale_);
    const glm::vec2 at = popup_origin_ - glm::vec2(0.0f, static_cast<float>(popup_rise_));
    canvas.push_transform(engine::ui::Transform2D::translation(at) *
                          engine::ui::Transform2D::scaling({s, s}, popup_size_ * 0.5f));
    const Glyphs glyphs{canvas, raster_size(), kk};
    const glm::vec2 pen(8.0f * kk, 8.0f * kk + static_cast<float>(POPUP_SIZE * CAP) * kk);
    const float outline = std::max(std::round(5.0f * kk), 1.0f);
    const engine::ui::Color none{0, 0, 0, 0};
    glyphs.text(pen + glm::vec2(2.0f, 3.0f) * kk, popup_text_, POPUP_SIZE, none, outline, faded(SHADOW, a));
    glyphs.text(pen, popup_text_, POPUP_SIZE, none, outline, faded(OUTLINE, a));
    glyphs.text(pen, popup_text_, POPUP_SIZE, faded(popup_color_, a), 0.0f, {});
    canvas.pop_transform();
}

}  // namespace game

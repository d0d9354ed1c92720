/*
 * Shows the player's position, the ground height and the GPS coordinates as two lines of label and
 * value pairs. refresh_visibility() combines the command line with two settings and switches
 * drawing and processing together. While the panel is on, _process() calls refresh() at a fixed
 * interval to rewrite lines_, and _draw() paints those stored texts without asking the player or
 * the terrain. Panel lengths are written for a screen 1080 px high and scaled by its real height.
 */
#include "src/ui/debug_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "src/essais/contracts/run_progress.h"
#include "src/player/contracts/player_character.h"
#include "src/services/settings_manager.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/key_capsules.h"
#include "src/ui/minimap_math.h"

namespace game {
namespace {

constexpr const char* MINUS = "\u2212";
constexpr const char* MIDDLE_DOT = " \u00b7 ";
// Bytes kept in each value, so that coordinates growing by a figure do not allocate.
constexpr size_t TEXT_ROOM = 64;

void set_pair(DebugHud::Line& line, size_t i, const char* label) {
    // Grows the line but never shrinks it, so values already there keep their storage.
    if (line.size() <= i) line.resize(i + 1);
    line[i].label = label;
}

}  // namespace

DebugHud::DebugHud() : CanvasItem(NODE_NAME, LAYER) { set_visible(false); }

int DebugHud::forced_state(std::span<const std::string> args) {
    // Tested over the whole list first, so the explicit request wins over a scenario or capture
    // argument wherever it stands.
    if (std::find(args.begin(), args.end(), ARG) != args.end()) return 1;
    for (const std::string& a : args) {
        // The first two are prefixes, so forms with a value attached match as well; the third must
        // match exactly.
        if (a.starts_with("--scenario") || a.starts_with("--capture") || a == "--aircraft-capture") return -1;
    }
    return 0;
}

// A non-zero forced state decides alone: −1 hides the panel even with both settings on. With 0,
// both settings are needed.
bool DebugHud::wanted(int forced, bool test_mode, bool option) { return forced != 0 ? forced > 0 : test_mode && option; }

engine::ui::Rect DebugHud::panel_rect(glm::dvec2 screen, double top) {
    // The margin follows the shorter side of the screen, while the panel's size follows its height
    // alone.
    const double margin = std::min(screen.x, screen.y) * MinimapMath::MARGIN_SHARE;
    const double k = screen.y / REF_H;
    const double y = top < 0.0 ? margin : std::max(top, margin);
    // At 1080 px high this gives 500 × 72 px (2 × 30 + 2 × 6); at 2160 px it gives 1000 × 144.
    return {static_cast<float>(margin), static_cast<float>(y), static_cast<float>(WIDTH * k),
            static_cast<float>((LINES * LINE_H + 2 * PAD_Y) * k)};
}

void DebugHud::write_number(std::string& out, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    // Copied character by character because the minus sign takes several bytes in UTF-8 and cannot
    // replace '-' in place: −12.34 comes out as "−12,3".
    for (const char* c = text; *c; ++c) {
        if (*c == '-') {
            out += MINUS;
        } else {
            out += *c == '.' ? ',' : *c;
        }
    }
}

void DebugHud::format_into(std::vector<Line>& lines, glm::dvec3 pos, double ground, glm::dvec2 gps) {
    lines.resize(LINES);
    Line& place = lines[0];
    place.resize(1);
    set_pair(place, 0, "Position");
    std::string& xyz = place[0].value;
    // clear() keeps the capacity, so reserve() has work to do only while the string is still
    // smaller than the room asked for.
    xyz.clear();
    xyz.reserve(TEXT_ROOM);
    write_number(xyz, pos.x);
    xyz += MIDDLE_DOT;
    write_number(xyz, pos.y);
    xyz += MIDDLE_DOT;
    write_number(xyz, pos.z);

    Line& under = lines[1];
    under.resize(2);
    set_pair(under, 0, "Sol");
    set_pair(under, 1, "GPS");
    std::string& sol = under[0].value;
    std::string& where = under[1].value;
    sol.clear();
    where.clear();
    sol.reserve(TEXT_ROOM);
    where.reserve(TEXT_ROOM);
    // NaN is how refresh() says that no terrain is loaded. The position line is already written by
    // then and stays valid; gps is not read.
    if (std::isnan(ground)) {
        sol = "non chargé";
        where = "\u2014";
        return;
    }
    const double above = pos.y - ground;
    write_number(sol, ground);
    sol += " m (";
    // write_number() brings its own minus, so only the plus is added here: a height of 12.5 over
    // ground at 10 reads "10,0 m (+2,5)".
    if (above >= 0.0) sol += '+';
    write_number(sol, above);
    sol += ')';
    char text[64];
    // Latitude is in y, hence the swapped order. The decimal point stays, since a comma separates
    // the two numbers.
    std::snprintf(text, sizeof text, "%.5f, %.5f", gps.y, gps.x);
    where = text;
}

std::vector<DebugHud::Line> DebugHud::format_lines(glm::dvec3 pos, double ground, glm::dvec2 gps) {
    std::vector<Line> lines;
    format_into(lines, pos, ground, gps);
    return lines;
}

void DebugHud::_enter_tree() {
    // Read before refresh_visibility(), which depends on it.
    forced_ = forced_state(engine::os::UserArgs::current().all());
    // Keeps a second entry into the tree from connecting twice. The flag stays false when there is
    // no settings manager, so a later entry tries again.
    if (!connected_) {
        if (SettingsManager* settings = SettingsManager::instance()) {
            settings->settings_changed.connect(this, [this] { refresh_visibility(); });
            connected_ = true;
        }
    }
    refresh_visibility();
}

void DebugHud::refresh_visibility() {
    const SettingsManager* settings = SettingsManager::instance();
    const bool on = wanted(forced_, settings && settings->test_mode, settings && settings->position_info);
    set_visible(on);
    set_process(on);
    // Makes the next _process() refresh at once instead of leaving old values on screen for up to
    // 0.1 s.
    if (on) time_left_ = 0.0;
}

void DebugHud::_process(double delta) {
    time_left_ -= delta;
    if (time_left_ > 0.0) return;
    // Set to the full interval rather than added to, so one long frame causes one refresh and not
    // a burst.
    time_left_ = REFRESH_S;
    refresh();
}

void DebugHud::refresh() {
    // The reference is kept between refreshes, and the group is searched again whenever it tests
    // empty.
    if (!player_) {
        auto* found = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
        player_ = engine::ObjectRef<engine::Node3D>(dynamic_cast<engine::Node3D*>(found));
        if (!player_) return;
    }
    const glm::dvec3 pos(player_->global_position());
    if (TerrainManager::is_loaded()) {
        format_into(lines_, pos, TerrainManager::get_height_at(pos), TerrainManager::world_to_gps({pos.x, pos.z}));
    } else {
        // The zero coordinates are placeholders that format_into() does not show when the ground
        // is NaN.
        format_into(lines_, pos, std::nan(""), {0.0, 0.0});
    }
}

engine::ui::Rect DebugHud::block_rect(glm::dvec2 screen) const {
    const RunProgress* monitor = tree() ? tree()->first_in_group<RunProgress>(RunProgress::GROUP) : nullptr;
    const auto* drawn = dynamic_cast<const engine::CanvasItem*>(monitor);
    // A monitor that is not a CanvasItem has no visibility to ask about, so its banner rectangle
    // alone decides.
    if (monitor && (!drawn || drawn->is_visible())) {
        const engine::ui::Rect banner = monitor->banner_rect();
        if (banner.width > 0.0f && banner.height > 0.0f) {
            return panel_rect(screen, banner.y + banner.height + BANNER_GAP * screen.y / REF_H);
        }
    }
    return panel_rect(screen);
}

void DebugHud::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    // Empty until a refresh has found the player, so no bare background is drawn before that.
    if (lines_.empty()) return;
    const double k = screen.y / REF_H;
    const auto px = [k](double v) { return static_cast<float>(v * k); };
    const engine::ui::Rect r = block_rect(glm::dvec2(screen));
    canvas.rect(r, {.fill = KeyCapsules::BG, .radius = std::round(px(4.0)), .anti_aliased = true});
    const engine::ui::Font& font = KeyCapsules::font();
    const float size = std::round(px(FONT_SIZE));
    const engine::ui::FontMetrics m = font.metrics(size);
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Centres the font's line box within the row, then goes down by the ascent to reach the
        // baseline.
        const float baseline =
            r.y + px(PAD_Y + LINE_H * static_cast<double>(i)) + (px(LINE_H) - m.line_height) / 2 + m.ascent;
        float x = r.x + px(PAD_X);
        for (const Pair& pair : lines_[i]) {
            canvas.text(font, {x, baseline}, pair.label, {.size = size, .color = KeyCapsules::ACCENT});
            // Each text starts after the measured width of the one before, so longer coordinates
            // push the next pair along.
            x += font.measure(pair.label, size).width + px(LABEL_GAP);
            canvas.text(font, {x, baseline}, pair.value, {.size = size, .color = KeyCapsules::INK});
            x += font.measure(pair.value, size).width + px(PAIR_GAP);
        }
    }
}

}  // namespace game

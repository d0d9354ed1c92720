#pragma once
// CityMapView: draws what lies over the city map's texture: the route, the points of interest,
// the markers, the player's arrow, the cursor, the hover label, the title, the place list, the
// info box with its confirm button, and the hints. It reads the map's state and rectangles and
// changes nothing; its scratch buffers are kept from one drawing to the next.

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/canvas.h"

namespace game {

class CityMap;

class CityMapView {
public:
    static constexpr engine::ui::Color PANEL{0.043f, 0.047f, 0.055f, 0.92f};
    static constexpr engine::ui::Color ROUTE_COLOR{0.96f, 0.76f, 0.19f, 1.0f};  // gold
    static constexpr engine::ui::Color DARK{0.05f, 0.05f, 0.06f, 0.9f};
    static constexpr engine::ui::Color CAR_COLOR{0.2f, 0.56f, 1.0f, 1.0f};
    static constexpr engine::ui::Color OTHER_POI{0.4f, 0.42f, 0.46f, 1.0f};
    static constexpr engine::ui::Color BUTTON_TEXT{0.06f, 0.06f, 0.07f, 1.0f};
    // Points of interest show only closer than this many metres per reference pixel.
    static constexpr double POI_MAX_M_PER_REF_PX = 5.5;
    static constexpr const char* SEPARATOR = "   ·   ";

    // What a refresh fixed: the shader's view, and the player as it stood then.
    struct Snapshot {
        glm::vec2 center_texel{0.0f};
        glm::vec2 view_size{1920.0f, 1080.0f};
        float texels_per_pixel = 1.0f;
        float night = 0.0f;
        bool has_player = false;
        glm::dvec2 player_xz{0.0};
        double player_heading = 0.0;  // rad, 0 north, clockwise
    };

    // Main and secondary text colours, and the face, of the menus.
    struct Theme {
        const engine::ui::Font* font = nullptr;
        engine::ui::Color ink{0.96f, 0.96f, 0.94f, 1.0f};
        engine::ui::Color muted{0.66f, 0.68f, 0.72f, 1.0f};
    };

    void set_theme(const Theme& theme) { theme_ = theme; }
    [[nodiscard]] const Theme& theme() const { return theme_; }

    void draw(const CityMap& map, engine::ui::Canvas& canvas) const;

    // A distance as the game writes it: "%d m" under a kilometre, else "%.1f km" with a comma.
    [[nodiscard]] static std::string format_distance(double metres);
    // A point of interest's colour by its public place type, lightened by 25 % towards white.
    [[nodiscard]] static engine::ui::Color poi_colour(std::string_view type);

private:
    struct Ctx;
    void draw_route(const Ctx& c) const;
    void draw_pois(const Ctx& c) const;
    void draw_markers(const Ctx& c) const;
    void draw_flag(const Ctx& c, glm::vec2 foot) const;
    void draw_player(const Ctx& c) const;
    void draw_cursor(const Ctx& c) const;
    void draw_hover(const Ctx& c) const;
    void draw_title(const Ctx& c) const;
    void draw_list(const Ctx& c) const;
    void draw_info(const Ctx& c) const;
    void draw_hints(const Ctx& c) const;
    // A text with its top-left corner at `at`, at `size` px (rounded, at least 8).
    void text(const Ctx& c, glm::vec2 at, std::string_view s, float size, engine::ui::Color colour,
              engine::ui::TextAlign align = engine::ui::TextAlign::left, float width = 0.0f) const;
    [[nodiscard]] float text_width(std::string_view s, float size) const;

    Theme theme_;
    mutable std::vector<glm::vec2> points_;  // scratch of the route and shapes
    mutable std::string counter_;            // scratch of the list's counter
};

}  // namespace game

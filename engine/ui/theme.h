#pragma once
// Theme: the look of a tree of controls, read from a JSON file. Base types ("Label", "Button",
// "PanelContainer" ...) hold colours, sizes and style boxes by name; a variation ("MenuPanel",
// "NavButton" ...) names its base type and overrides some of them. A value missing from a
// variation is taken from its base, then from the base type, then from the caller's fallback.
//
// {"types": {"Button": {"font_color": "#f0f0f0", "font_size": 18, "normal": {"bg": "#202428"}}},
//  "variations": {"NavButton": {"base": "Button", "font_size": 22}}}
// Colours are "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1; a style box is an object with
// "bg", "border", "border_width", "radius" and "padding" (a number or [left, top, right, bottom]).

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"
#include "engine/ui/canvas_types.h"

namespace engine::ui {

struct StyleBox {
    Color bg{0, 0, 0, 0};
    Color border{0, 0, 0, 0};
    float border_width = 0;
    float radius = 0;
    float padding[4] = {0, 0, 0, 0};  // px: left, top, right, bottom

    [[nodiscard]] bool draws() const { return bg.a > 0 || (border.a > 0 && border_width > 0); }
};

class Theme {
public:
    // Reads a theme file; an unreadable or malformed file gives an empty theme and a warning
    // "Theme : ...".
    [[nodiscard]] static std::shared_ptr<Theme> load(const std::string& path);
    // The same from the text of such a file; `origin` names it in warnings.
    [[nodiscard]] static std::shared_ptr<Theme> parse(std::string_view text, std::string_view origin = "thème");
    [[nodiscard]] static std::shared_ptr<Theme> from_json(const io::Json& doc, std::string_view origin);

    // `type` is a variation or a base type; `base` is the control's own base type, looked at
    // when `type` is a variation that does not say.
    [[nodiscard]] Color color(std::string_view type, std::string_view base, std::string_view key, Color fallback) const;
    [[nodiscard]] float constant(std::string_view type, std::string_view base, std::string_view key, float fallback) const;
    // Null when neither holds the box.
    [[nodiscard]] const StyleBox* style_box(std::string_view type, std::string_view base, std::string_view key) const;
    [[nodiscard]] bool has_type(std::string_view type) const;
    // The base type of a variation, the type itself for a base type, "" when unknown.
    [[nodiscard]] std::string_view base_of(std::string_view type) const;

private:
    struct Entry {
        std::string base;  // variations only
        std::map<std::string, Color, std::less<>> colors;
        std::map<std::string, float, std::less<>> constants;
        std::map<std::string, StyleBox, std::less<>> boxes;
    };
    template <class T, class Pick>
    const T* find(std::string_view type, std::string_view base, std::string_view key, Pick pick) const;
    [[nodiscard]] const Entry* entry(std::string_view type) const;

    std::map<std::string, Entry, std::less<>> types_;
    std::map<std::string, Entry, std::less<>> variations_;
};

}  // namespace engine::ui

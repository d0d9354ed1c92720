/*
 * Turns an app's rows into a column of wrapping labels laid over the phone's rectangle. The rows
 * go through mark_chosen first, which sets the flags that show then compares and draws; show
 * places the panel and calls rebuild only when the rows differ from the copy in shown_. No label
 * is given a colour or size directly: rebuild gives it the name from variation_of, and list_theme
 * defines the look under that same name, so the two must be changed together.
 */
#include "src/ui/phone_list_rows.h"

#include <algorithm>

#include "src/ui/phone_app.h"
#include "src/ui/phone_menu_theme.h"

namespace game {
namespace {

using engine::io::Json;
using engine::ui::Color;

Json color_json(Color c) { return Json::array({c.r, c.g, c.b, c.a}); }

Json label_style(float size, Color color) {
    return Json{{"base", "Label"}, {"font_size", size}, {"font_color", color_json(color)}};
}

}  // namespace

PhoneListPanel::PhoneListPanel() : engine::ui::PanelContainer(NODE_NAME) {
    set_theme(list_theme());
    set_theme_type_variation("PhoneListPanel");
    // The minimum size is reported as zero, so a long list can run past the bottom; clipping cuts
    // it at the panel's edge.
    set_clip_contents(true);
    set_mouse_filter(engine::ui::MouseFilter::ignore);
    set_visible(false);
    _list = emplace_child<engine::ui::BoxContainer>(true, "_list");
    _list->set_mouse_filter(engine::ui::MouseFilter::ignore);
    _list->set_v_size_flags(engine::ui::SIZE_SHRINK_BEGIN);
}

const std::shared_ptr<const engine::ui::Theme>& PhoneListPanel::list_theme() {
    // Built on the first call and then shared by each panel, so the menu colours are those found
    // at that moment.
    static const std::shared_ptr<const engine::ui::Theme> theme = [] {
        const auto& menus = MenuTheme::theme();
        const Color ink = MenuTheme::title_label();
        const Color muted = MenuTheme::muted_label();
        const Color section = menus->color("SectionLabel", "Label", "font_color", ACCENT);
        const float section_px = 18.0f;
        // Left 22 px and right 48 - 22 = 26 px together make WRAP_INSET. The chosen row's own
        // padding takes another 8 px on each side, so a text may need one more line when chosen
        // than when not.
        const float pad = MARGIN;
        // The right margin leaves the labels the phone width less WRAP_INSET.
        const float pad_right = WRAP_INSET - MARGIN;
        Json doc{{"types", {{"VBoxContainer", {{"separation", SEPARATION}}}}},
                 {"variations",
                  {{"PhoneListPanel",
                    {{"base", "PanelContainer"},
                     {"panel",
                      {{"bg", color_json(PhoneApp::BODY)},
                       {"border", color_json(PhoneApp::RIM)},
                       {"border_width", PhoneApp::RIM_PX},
                       {"radius", RADIUS},
                       {"padding", Json::array({pad, pad, pad_right, pad})}}}}},
                   {"PhoneRowChosen",
                    {{"base", "PanelContainer"},
                     {"panel", {{"bg", color_json(SELECTED)}, {"radius", 6}, {"padding", Json::array({8, 0, 8, 0})}}}}},
                   {"PhoneRowTitle", label_style(30, ink)},
                   {"PhoneRowSection", label_style(section_px, section)},
                   {"PhoneRowTabs", label_style(20, ACCENT)},
                   {"PhoneRowItem", label_style(24, ink)},
                   {"PhoneRowMuted", label_style(18, muted)},
                   {"PhoneRowNotice", label_style(20, ACCENT)},
                   {"PhoneRowAlert", label_style(20, PhoneApp::ALERT)}}}};
        return std::shared_ptr<const engine::ui::Theme>(engine::ui::Theme::from_json(doc, "PhoneListPanel"));
    }();
    return theme;
}

// A kind not named here, "muted" included, gets the muted look; a new kind needs a line here and a
// variation in list_theme.
const char* PhoneListPanel::variation_of(const std::string& kind) {
    if (kind == "title") return "PhoneRowTitle";
    if (kind == "section") return "PhoneRowSection";
    if (kind == "tabs") return "PhoneRowTabs";
    if (kind == "item") return "PhoneRowItem";
    if (kind == "notice") return "PhoneRowNotice";
    if (kind == "alert") return "PhoneRowAlert";
    return "PhoneRowMuted";
}

// Counts the items, then numbers them in a second pass. With title, item, item, section, item and
// a selection of 7, there are 3 items, the clamped index is 2 and the last row is marked.
size_t PhoneListPanel::mark_chosen(PhoneListRows& rows, size_t selected) {
    const size_t items = static_cast<size_t>(
        std::count_if(rows.begin(), rows.end(), [](const PhoneListRow& r) { return r.kind == "item"; }));
    // Without the test for zero, items - 1 would wrap to the largest size_t and the selection
    // would come back unclamped.
    const size_t clamped = items == 0 ? 0 : std::min(selected, items - 1);
    size_t n = 0;
    for (PhoneListRow& row : rows) {
        // Cleared before the kind is tested, so a flag left on a row that is not an item goes too.
        row.chosen = false;
        if (row.kind != "item") continue;
        row.chosen = n == clamped;
        ++n;
    }
    return clamped;
}

bool PhoneListPanel::show(const PhoneListRows& rows, const engine::ui::Rect& phone) {
    set_offsets(phone.x, phone.y, phone.x + phone.width, phone.y + phone.height);
    set_visible(true);
    // built_ makes the first call build even for an empty list, which would equal the empty
    // shown_. The comparison covers the chosen flag, so moving the selection remakes the labels as
    // well.
    if (built_ && rows == shown_) return false;
    rebuild(rows);
    return true;
}

void PhoneListPanel::rebuild(const PhoneListRows& rows) {
    while (_list->child_count() > 0) _list->remove_child(_list->child(_list->child_count() - 1));
    for (const PhoneListRow& row : rows) {
        auto label = std::make_unique<engine::ui::Label>(row.text, "Row");
        label->set_theme_type_variation(variation_of(row.kind));
        label->set_wrap(true);
        label->set_mouse_filter(engine::ui::MouseFilter::ignore);
        // The highlight wraps the label one level deeper, yet each row still adds exactly one
        // child to _list, which row_label relies on for its index.
        if (row.kind == "item" && row.chosen) {
            auto* chosen = _list->emplace_child<engine::ui::PanelContainer>("Chosen");
            chosen->set_theme_type_variation("PhoneRowChosen");
            chosen->set_mouse_filter(engine::ui::MouseFilter::ignore);
            chosen->add_child(std::move(label));
        } else {
            _list->add_child(std::move(label));
        }
    }
    shown_ = rows;
    built_ = true;
    ++rebuilds_;
}

// Takes the child itself when it is a label, else looks inside it for the label of a chosen row. A
// pointer from here is out of the list after the next rebuild, so ask again after show returns
// true.
engine::ui::Label* PhoneListPanel::row_label(size_t i) const {
    if (i >= _list->child_count()) return nullptr;
    engine::Node* row = _list->child(i);
    if (auto* label = dynamic_cast<engine::ui::Label*>(row)) return label;
    return row->child_count() > 0 ? dynamic_cast<engine::ui::Label*>(row->child(0)) : nullptr;
}

}  // namespace game

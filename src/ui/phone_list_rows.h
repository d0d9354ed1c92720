#pragma once
// The list form of the phone's list-style apps (the places app, the missions app).
//
// An app's `content()` gives its rows and rebuilds its items at the same time: the n-th "item"
// row stands for the n-th item, and the app's `selected` indexes both. `mark_chosen` clamps the
// selection into the items and marks exactly that item row as chosen.
//
// PhoneListPanel shows the rows on the phone rectangle: a rounded panel in the phone's body
// colour with its rim, and inside it the column `_list` of one label per row, in row order,
// 8 px apart, each wrapping at word boundaries. The chosen item row is a rounded highlight
// holding its label. The labels are made again only when the rows, compared as text, differ
// from the last ones shown; the panel is placed again at every call.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/canvas_types.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/theme.h"

namespace game {

struct PhoneListRow {
    // "title", "section", "tabs", "item", "muted", "notice" or "alert".
    std::string text;
    std::string kind;
    bool chosen = false;  // item rows only

    friend bool operator==(const PhoneListRow&, const PhoneListRow&) = default;
};

using PhoneListRows = std::vector<PhoneListRow>;

class PhoneListPanel : public engine::ui::PanelContainer {
public:
    static constexpr const char* NODE_NAME = "Panel";
    static constexpr engine::ui::Color SELECTED{0.96f, 0.76f, 0.19f, 0.22f};
    static constexpr engine::ui::Color ACCENT{0.96f, 0.76f, 0.19f, 1.0f};
    static constexpr float RADIUS = 26.0f;
    static constexpr float MARGIN = 22.0f;
    static constexpr float WRAP_INSET = 48.0f;  // the labels wrap at the phone width less this
    static constexpr float SEPARATION = 8.0f;

    PhoneListPanel();

    // Clamps `selected` into the item rows (0 when there is none), marks that row chosen and
    // every other one not; gives the clamped index.
    static size_t mark_chosen(PhoneListRows& rows, size_t selected);

    // Places the panel on `phone` (window px) and shows `rows`; true when the labels were made
    // again.
    bool show(const PhoneListRows& rows, const engine::ui::Rect& phone);
    // Hides the panel; the rows shown are kept, so that showing them again remakes nothing.
    void hide() { set_visible(false); }

    [[nodiscard]] const PhoneListRows& shown_rows() const { return shown_; }
    // How many times the labels were made.
    [[nodiscard]] int rebuilds() const { return rebuilds_; }
    // The label of row `i`, or null.
    [[nodiscard]] engine::ui::Label* row_label(size_t i) const;

    // The column whose children are the rows' controls in row order.
    engine::ui::BoxContainer* _list = nullptr;

    // The look of the kinds, from the menus' theme colours; built once.
    [[nodiscard]] static const std::shared_ptr<const engine::ui::Theme>& list_theme();
    // The theme variation of a row kind ("PhoneRowItem" ...).
    [[nodiscard]] static const char* variation_of(const std::string& kind);

protected:
    // The panel keeps the phone's rectangle however long the list: what does not fit is cut.
    [[nodiscard]] glm::vec2 content_minimum_size() const override { return {0.0f, 0.0f}; }

private:
    void rebuild(const PhoneListRows& rows);

    PhoneListRows shown_;
    bool built_ = false;
    int rebuilds_ = 0;
};

}  // namespace game

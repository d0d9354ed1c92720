/*
 * Checks the list panel that shows rows of text on the phone, each row with a kind that decides
 * its style. The caller marks one item row as chosen and then hands rows and rectangle to the
 * panel, which makes its labels again only if the rows differ from those it holds. Rectangles are
 * read after the layer has been laid out, since that is what places the controls.
 */
#include "src/ui/phone_list_rows.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_layer.h"

namespace game {
namespace {

using engine::ui::Label;
using engine::ui::Rect;

// The two item rows sit at indices 2 and 4, so item 1 is row 4; the tests count on this.
PhoneListRows sample_rows() {
    return {{"Lieux", "title"},      {"DESTINATIONS", "section"}, {"Gare", "item"},
            {"A · 1,2 km", "muted"}, {"Château", "item"},         {"Itinéraire posé.", "notice"}};
}

TEST(PhoneListPanel, MarkChosenClampsIntoTheItemRowsAndMarksExactlyOne) {
    struct Case {
        size_t selected;
        size_t expected;
    };
    // The selection counts items, not rows. With two items, 7 is pulled back to 1, the last; the
    // value returned is the clamped one, for the caller to keep.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{7, 1}}) {
        PhoneListRows rows = sample_rows();
        rows[2].chosen = true;  // a stale mark goes
        EXPECT_EQ(PhoneListPanel::mark_chosen(rows, c.selected), c.expected);
        int marks = 0;
        size_t item = 0;
        for (const PhoneListRow& r : rows) {
            marks += r.chosen ? 1 : 0;
            if (r.kind != "item") {
                EXPECT_FALSE(r.chosen) << r.text;
                continue;
            }
            EXPECT_EQ(r.chosen, item == c.expected) << r.text;
            ++item;
        }
        EXPECT_EQ(marks, 1);
    }
    // Without items there is nothing to mark, and the result is 0 rather than an error.
    PhoneListRows none{{"Lieux", "title"}, {"Aucun lieu pour l'instant.", "muted"}};
    EXPECT_EQ(PhoneListPanel::mark_chosen(none, 3), 0u);
    EXPECT_FALSE(none[0].chosen || none[1].chosen);
}

TEST(PhoneListPanel, LabelsAreMadeAgainOnlyWhenTheRowsDifferAsText) {
    engine::ui::UiLayer layer("Layer", 10);
    auto* panel = layer.emplace_child<PhoneListPanel>();
    PhoneListRows rows = sample_rows();
    PhoneListPanel::mark_chosen(rows, 0);

    EXPECT_TRUE(panel->show(rows, {100, 50, 400, 600}));
    // The same rows in another place: the panel moves, yet the false result says that the labels
    // were kept.
    EXPECT_FALSE(panel->show(rows, {120, 60, 400, 600}));  // placed again, nothing remade
    layer.layout({1920, 1080});
    EXPECT_FLOAT_EQ(panel->rect().x, 120.0f);
    EXPECT_FLOAT_EQ(panel->rect().y, 60.0f);
    EXPECT_FLOAT_EQ(panel->rect().height, 600.0f);
    EXPECT_EQ(panel->rebuilds(), 1);

    PhoneListPanel::mark_chosen(rows, 1);  // a new selection is a new text
    EXPECT_TRUE(panel->show(rows, {120, 60, 400, 600}));
    rows[3].text = "A · 1,3 km";  // a distance that moved
    EXPECT_TRUE(panel->show(rows, {120, 60, 400, 600}));
    // Hiding keeps the labels, so showing the same rows again is no rebuild. The count stays at 3:
    // the first showing, the new mark and the changed distance.
    panel->hide();
    EXPECT_FALSE(panel->show(rows, {120, 60, 400, 600}));
    EXPECT_EQ(panel->rebuilds(), 3);

    // A list longer than the phone is cut, the panel keeps the phone's rectangle.
    PhoneListRows many;
    for (int i = 0; i < 60; ++i) many.push_back({"Lieu numéro " + std::to_string(i), "item"});
    panel->show(many, {120, 60, 400, 600});
    layer.layout({1920, 1080});
    EXPECT_FLOAT_EQ(panel->rect().height, 600.0f);
    // The list inside keeps its full height and runs past the panel, whose own 600 does not grow
    // with the content.
    EXPECT_GT(panel->_list->rect().height, 600.0f);
    EXPECT_FLOAT_EQ(panel->_list->rect().y, 60.0f + PhoneListPanel::MARGIN);
}

TEST(PhoneListPanel, OneControlPerRowInOrderWithTheChosenItemHighlighted) {
    engine::ui::UiLayer layer("Layer", 10);
    auto* panel = layer.emplace_child<PhoneListPanel>();
    PhoneListRows rows = sample_rows();
    PhoneListPanel::mark_chosen(rows, 1);
    panel->show(rows, {0, 0, 400, 660});
    layer.layout({1920, 1080});

    ASSERT_EQ(panel->_list->child_count(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // The label is found whether it is the row's own control or sits inside the highlight, so
        // one index serves both.
        const Label* label = panel->row_label(i);
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->text(), rows[i].text);
        EXPECT_EQ(label->theme_type_variation(), PhoneListPanel::variation_of(rows[i].kind));
        // Every label wraps inside the phone width less the margins.
        EXPECT_LE(label->rect().x + label->rect().width, 400.0f - PhoneListPanel::WRAP_INSET + PhoneListPanel::MARGIN + 0.5f);
    }
    // Only "Château", the second item, stands on the highlight, its text 8 px in.
    const auto* chosen = dynamic_cast<engine::ui::PanelContainer*>(panel->_list->child(4));
    ASSERT_NE(chosen, nullptr);
    const engine::ui::StyleBox* box = chosen->theme_style_box("panel");
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->bg.a, PhoneListPanel::SELECTED.a);
    EXPECT_FLOAT_EQ(box->radius, 6.0f);
    EXPECT_FLOAT_EQ(panel->row_label(4)->rect().x - chosen->rect().x, 8.0f);
    EXPECT_NE(dynamic_cast<Label*>(panel->_list->child(2)), nullptr);
    // Rows sit 8 px apart, top to bottom.
    const Rect a = panel->_list->child_control(0)->rect();
    const Rect b = panel->_list->child_control(1)->rect();
    EXPECT_FLOAT_EQ(b.y - (a.y + a.height), PhoneListPanel::SEPARATION);
    EXPECT_FLOAT_EQ(a.y, PhoneListPanel::MARGIN);
}

}  // namespace
}  // namespace game

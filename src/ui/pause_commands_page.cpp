/*
 * Fills a two-column grid with key faces on the left and labels on the right. build creates the
 * empty grid, and refresh gathers the sections through current_entries, clears the grid and lays
 * them out again. The audience comes from the content policy found in the menu's tree, and test
 * mode from the settings service, with defaults when either is absent.
 */
#include "src/ui/pause_commands_page.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "src/profiles/content_policy.h"
#include "src/services/settings_manager.h"
#include "src/ui/key_capsule_view.h"
#include "src/ui/pause_menu.h"

namespace game {

namespace ui = engine::ui;
using engine::io::Json;

PauseCommandsPage::Section PauseCommandsPage::pad_section() {
    static constexpr std::pair<std::string_view, std::string_view> LINES[] = {
        {"Start", "Menu"},     {"Select", "Lieux"},         {"A", "Valider"},
        {"B", "Retour"},       {"Croix haut", "Téléphone"}, {"Croix droite", "Phares"}};
    Section pad{"manette", "Manette", {}};
    for (const auto& [button, label] : LINES) {
        // Each line carries one glyph, so refresh draws it as a key face and not as unassigned.
        pad.lines.push_back({"", std::string(button), {{"pad", std::string(button), ""}}, std::string(label)});
    }
    return pad;
}

std::vector<PauseCommandsPage::Section> PauseCommandsPage::entries(const Json& table, std::string_view audience,
                                                                   bool test_mode) {
    std::vector<Section> out = KeyHelpTable::commands_sections(table, audience, false, test_mode);
    out.push_back(pad_section());
    return out;
}

void PauseCommandsPage::build(PauseMenu& menu, ui::BoxContainer& body) {
    menu_ = &menu;
    PauseMenu* m = &menu;
    body.add_child(menu._button("Modifier les touches", [m] { m->show_page("options"); }));
    grid_ = body.emplace_child<ui::GridContainer>(2, "Commandes");
}

std::vector<PauseCommandsPage::Section> PauseCommandsPage::current_entries() {
    // A table given through set_table wins as long as it is not null.
    const Json& table = table_.is_null() ? KeyHelpTable::load_table() : table_;
    const engine::SceneTree* tree = menu_ ? menu_->tree() : nullptr;
    // Before the build, or while the menu is outside a tree, there is no policy to ask and the
    // default audience applies.
    const ContentPolicy* policy = tree ? ContentPolicy::find(*tree) : nullptr;
    const SettingsManager* s = SettingsManager::instance();
    return entries(table, policy ? std::string_view(policy->kind()) : ContentPolicy::DEFAULT_KIND, s && s->test_mode);
}

void PauseCommandsPage::refresh() {
    if (!menu_) return;
    // Kept so that shown() matches what the grid displays.
    shown_ = current_entries();
    while (grid_->child_count() > 0) grid_->remove_child(grid_->child(grid_->child_count() - 1));
    for (const Section& section : shown_) {
        auto* title = grid_->emplace_child<ui::Label>(section.title, "Section");
        title->set_uppercase(true);
        title->set_theme_type_variation("SectionLabel");
        // The blank cell completes the title's row; without it the first line's keys would sit
        // beside the title and each later cell would shift by one. The gamepad section thus takes
        // 2 + 6 × 2 = 14 cells, or 7 rows.
        grid_->emplace_child<ui::Control>("Vide")->set_mouse_filter(ui::MouseFilter::ignore);
        for (const Line& line : section.lines) {
            // A line without keys still needs something in its left cell to keep the two columns
            // aligned.
            if (line.glyphs.empty()) {
                grid_->emplace_child<ui::Label>(std::string(KeyHelpTable::UNASSIGNED), "Touches")
                    ->set_theme_type_variation("MutedLabel");
            } else {
                KeyCapsuleView* keys = grid_->add(KeyCapsuleView::make(line.glyphs, "", true));
                keys->set_h_size_flags(ui::SIZE_SHRINK_BEGIN);
                keys->set_v_size_flags(ui::SIZE_SHRINK_CENTER);
            }
            auto* label = grid_->emplace_child<ui::Label>(line.label, "Libelle");
            label->set_wrap(true);
            label->set_h_size_flags(ui::SIZE_EXPAND_FILL);
        }
    }
}

}  // namespace game

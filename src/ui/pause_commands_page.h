#pragma once
// PauseCommandsPage: the pause menu's "Commandes" page: a button to the options, then the
// key-help table's sections for the current audience (KeyHelpTable::commands_sections, the
// keyboard's keys as the player has them bound), then the fixed "Manette" section. Each line
// shows its keys as key faces beside its label. Rebuilt at every opening and settings change,
// so that a remapped key shows at once.

#include <string_view>
#include <vector>

#include "engine/io/json_file.h"
#include "src/ui/key_help_table.h"

namespace engine::ui {
class BoxContainer;
class GridContainer;
}  // namespace engine::ui

namespace game {

class PauseMenu;

class PauseCommandsPage {
public:
    using Section = KeyHelpTable::Section;
    using Line = KeyHelpTable::Line;

    // The page's sections for an audience, then "Manette".
    [[nodiscard]] static std::vector<Section> entries(const engine::io::Json& table, std::string_view audience,
                                                      bool test_mode);
    // The fixed gamepad section: one gamepad face per line.
    [[nodiscard]] static Section pad_section();

    // The sections for the current audience, test mode and keys.
    [[nodiscard]] std::vector<Section> current_entries();

    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    // Rebuilds the grid from the table and the current keys; nothing before the build.
    void refresh();
    // The shipped table unless a test gives its own.
    void set_table(engine::io::Json table) { table_ = std::move(table); }
    [[nodiscard]] engine::ui::GridContainer* grid() const { return grid_; }
    [[nodiscard]] const std::vector<Section>& shown() const { return shown_; }

private:
    PauseMenu* menu_ = nullptr;
    engine::ui::GridContainer* grid_ = nullptr;
    engine::io::Json table_;
    std::vector<Section> shown_;
};

}  // namespace game

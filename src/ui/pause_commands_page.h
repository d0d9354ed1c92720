#pragma once
// PauseCommandsPage: the pause menu's "Commandes" page: a button to the options, then every
// key of the key-help table (data/aide_touches.json) for the current audience, section by
// section, then the fixed "Manette" section. Rebuilt at every opening and settings change, so
// that a remapped key shows at once.
//
// The table is read here in the key help's own format: contexts with their "touches"; a
// context marked "bandeau_seul" is left off, an entry with "permis" or "profils" only for the
// audiences they allow, one marked "mode_test" only in test mode, "libelle_long" before
// "libelle", one line per distinct keys and text, no empty section.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json_file.h"

namespace engine::ui {
class BoxContainer;
class GridContainer;
}  // namespace engine::ui

namespace game {

class PauseMenu;

class PauseCommandsPage {
public:
    static constexpr std::string_view PATH = "aide_touches.json";  // in the data folder
    static constexpr std::string_view UNASSIGNED = "non attribuée";
    struct Line {
        std::string keys;   // the key names joined with " / ", "" when none is bound
        std::string label;
        bool operator==(const Line&) const = default;
    };
    struct Section {
        std::string title;
        std::vector<Line> lines;
    };

    // The contexts of the table file, {} when it cannot be read.
    [[nodiscard]] static engine::io::Json load_table(const std::filesystem::path& path);
    [[nodiscard]] static engine::io::Json load_table();
    // The page's sections for an audience, then "Manette".
    [[nodiscard]] static std::vector<Section> entries(const engine::io::Json& table, std::string_view audience,
                                                      bool test_mode);
    // The fixed gamepad section.
    [[nodiscard]] static Section pad_section();

    // The sections for the current audience, test mode and keys.
    [[nodiscard]] std::vector<Section> current_entries();

    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    // Rebuilds the grid from the table and the current keys; nothing before the build.
    void refresh();
    // The table is read once per run, at the first refresh (tests give their own).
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

#include "src/ui/pause_commands_page.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "src/profiles/content_policy.h"
#include "src/services/settings_manager.h"
#include "src/ui/pause_menu.h"

namespace game {

namespace ui = engine::ui;
using engine::io::Json;

namespace {

std::string text_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

std::vector<std::string> texts_of(const Json& o, const char* one, const char* many) {
    std::vector<std::string> out;
    if (std::string t = text_of(o, one); !t.empty()) out.push_back(std::move(t));
    const auto it = o.find(many);
    if (it != o.end() && it->is_array()) {
        for (const Json& v : *it) {
            if (v.is_string() && !v.get<std::string>().empty()) out.push_back(v.get<std::string>());
        }
    }
    return out;
}

std::string fixed_key_name(const std::string& name) {
    static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {
        {"Space", "Espace"}, {"Shift", "Maj"},  {"Escape", "Échap"}, {"Enter", "Entrée"}, {"Up", "↑"},
        {"Down", "↓"},       {"Left", "←"},     {"Right", "→"},      {"Backspace", "Retour arr."}};
    for (const auto& n : NAMES) {
        if (n.first == name) return std::string(n.second);
    }
    return name;
}

std::string mouse_text(const std::string& gesture) {
    static constexpr std::pair<std::string_view, std::string_view> TEXTS[] = {{"bouger", "Souris"},
                                                                             {"gauche", "Clic gauche"},
                                                                             {"droit", "Clic droit"},
                                                                             {"milieu", "Clic du milieu"},
                                                                             {"molette", "Molette"}};
    for (const auto& t : TEXTS) {
        if (t.first == gesture) return std::string(t.second);
    }
    return "Souris";
}

bool allowed(const Json& entry, std::string_view audience, bool test_mode) {
    if (flag_of(entry, "mode_test") && !test_mode) return false;
    if (const std::string permit = text_of(entry, "permis"); !permit.empty()) {
        if (!ContentPolicy::kind_allows(audience, permit)) return false;
    }
    const auto kinds = entry.find("profils");
    if (kinds != entry.end() && kinds->is_array()) {
        return std::any_of(kinds->begin(), kinds->end(),
                           [&](const Json& k) { return k.is_string() && k.get<std::string>() == audience; });
    }
    return true;
}

// The entry's keys as the player has them bound, joined with " / ".
std::string keys_of(const Json& entry) {
    std::vector<std::string> names;
    for (const std::string& action : texts_of(entry, "action", "actions")) {
        const std::string name = PauseMenu::key_name(action);
        if (name != PauseCommandsPage::UNASSIGNED) names.push_back(name);
    }
    for (const std::string& key : texts_of(entry, "touche", "touches")) names.push_back(fixed_key_name(key));
    if (const std::string gesture = text_of(entry, "souris"); !gesture.empty()) names.push_back(mouse_text(gesture));
    std::string out;
    std::vector<std::string> taken;
    for (std::string& n : names) {
        // The same key for two actions is named once.
        if (std::find(taken.begin(), taken.end(), n) != taken.end()) continue;
        if (!out.empty()) out += " / ";
        out += n;
        taken.push_back(std::move(n));
    }
    return out;
}

}  // namespace

Json PauseCommandsPage::load_table(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = engine::io::read_file(path);
    if (!bytes) return Json::object();
    engine::io::JsonParse parsed = engine::io::try_parse_json(*bytes);
    if (!parsed.value || !parsed.value->is_object() || !parsed.value->contains("contextes") ||
        !(*parsed.value)["contextes"].is_array()) {
        engine::log::warning("PauseMenu : table des touches illisible (%s)", path.string().c_str());
        return Json::object();
    }
    return *parsed.value;
}

Json PauseCommandsPage::load_table() {
    const auto path = engine::os::Folders::data_path(PATH);
    return path ? load_table(*path) : Json::object();
}

PauseCommandsPage::Section PauseCommandsPage::pad_section() {
    return {"Manette",
            {{"Start", "Menu"},
             {"Select", "Lieux"},
             {"A", "Valider"},
             {"B", "Retour"},
             {"Croix haut", "Téléphone"},
             {"Croix droite", "Phares"}}};
}

std::vector<PauseCommandsPage::Section> PauseCommandsPage::entries(const Json& table, std::string_view audience,
                                                                   bool test_mode) {
    std::vector<Section> out;
    const auto contexts = table.find("contextes");
    if (contexts != table.end() && contexts->is_array()) {
        for (const Json& context : *contexts) {
            if (!context.is_object() || text_of(context, "id").empty() || flag_of(context, "bandeau_seul")) continue;
            const auto entries = context.find("touches");
            if (entries == context.end() || !entries->is_array()) continue;
            Section section;
            section.title = text_of(context, "titre");
            if (section.title.empty()) section.title = text_of(context, "id");
            for (const Json& entry : *entries) {
                if (!entry.is_object() || text_of(entry, "id").empty() || text_of(entry, "libelle").empty()) continue;
                if (!allowed(entry, audience, test_mode)) continue;
                std::string label = text_of(entry, "libelle_long");
                if (label.empty()) label = text_of(entry, "libelle");
                Line line{keys_of(entry), std::move(label)};
                if (std::find(section.lines.begin(), section.lines.end(), line) == section.lines.end()) {
                    section.lines.push_back(std::move(line));
                }
            }
            if (!section.lines.empty()) out.push_back(std::move(section));
        }
    }
    out.push_back(pad_section());
    return out;
}

void PauseCommandsPage::build(PauseMenu& menu, ui::BoxContainer& body) {
    menu_ = &menu;
    PauseMenu* m = &menu;
    body.add_child(menu._button("Modifier les touches", [m] { m->show_page("options"); }));
    grid_ = body.emplace_child<ui::GridContainer>(2, "Commandes");
    table_ = Json();
}

std::vector<PauseCommandsPage::Section> PauseCommandsPage::current_entries() {
    if (table_.is_null()) table_ = load_table();
    const engine::SceneTree* tree = menu_ ? menu_->tree() : nullptr;
    const ContentPolicy* policy = tree ? ContentPolicy::find(*tree) : nullptr;
    const SettingsManager* s = SettingsManager::instance();
    return entries(table_, policy ? std::string_view(policy->kind()) : ContentPolicy::DEFAULT_KIND, s && s->test_mode);
}

void PauseCommandsPage::refresh() {
    if (!menu_) return;
    shown_ = current_entries();
    while (grid_->child_count() > 0) grid_->remove_child(grid_->child(grid_->child_count() - 1));
    for (const Section& section : shown_) {
        auto* title = grid_->emplace_child<ui::Label>(section.title, "Section");
        title->set_uppercase(true);
        title->set_theme_type_variation("SectionLabel");
        grid_->emplace_child<ui::Control>("Vide")->set_mouse_filter(ui::MouseFilter::ignore);
        for (const Line& line : section.lines) {
            auto* keys = grid_->emplace_child<ui::Label>(line.keys.empty() ? std::string(UNASSIGNED) : line.keys, "Touches");
            if (line.keys.empty()) keys->set_theme_type_variation("MutedLabel");
            auto* label = grid_->emplace_child<ui::Label>(line.label, "Libelle");
            label->set_wrap(true);
            label->set_h_size_flags(ui::SIZE_EXPAND_FILL);
        }
    }
}

}  // namespace game

#pragma once
// PhoneHome: the phone's home screen (node "PhoneHome" of the HUD layer, group "phone_home"), a
// grid of app tiles in two columns drawn in the phone's place, read from the app table. A tile
// whose app is a sibling node opens it; a tile of a group shows its message in the footer. It
// opens by the phone key on foot (the key routing) and by an app's way back; it closes by the
// phone key, by Backspace, B or Y, when it opens an app and when the death screen shows.
//
// While open it shows the mouse (its tiles take hover and clicks) and gives the mouse mode it
// found back on closing, unless the game is paused then. It is placed again every 400 ms, so
// that it follows the wallet panel.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/input/input_backend.h"
#include "engine/input/input_event.h"
#include "engine/scene2d/canvas_item.h"
#include "src/ui/contracts/phone_app_contract.h"
#include "src/ui/phone_apps.h"
#include "src/ui/phone_menu_theme.h"
#include "src/ui/phone_picture.h"

namespace game {

class PhoneHome : public engine::CanvasItem, public PhoneAppContract {
public:
    static constexpr const char* GROUP = "phone_home";
    static constexpr const char* NODE_NAME = "PhoneHome";
    static constexpr const char* TITLE = "Téléphone";
    static constexpr const char* HINT = "Flèches : choisir · Entrée : ouvrir";
    static constexpr int LAYER = 10;  // the HUD's
    static constexpr size_t COLUMNS = 2;
    static constexpr glm::vec2 TILE{164.0f, 150.0f};
    static constexpr float TILE_GAP = 16.0f;
    static constexpr float GRID_TOP = 96.0f;
    static constexpr engine::ui::Color BADGE{0.95f, 0.36f, 0.3f, 1.0f};
    static constexpr double REFRESH_MS = 400.0;

    PhoneHome();
    ~PhoneHome() override;

    // Replaces the table read from the file.
    void set_table(std::vector<PhoneAppEntry> entries);
    // The visible entries now, each with its node.
    [[nodiscard]] std::vector<PhoneAppEntry> apps();
    [[nodiscard]] std::string selected_id() const;

    void open() override;
    void close() override;
    void toggle();
    // Opens the chosen tile's app, or shows its message.
    void activate();
    void move(int dx, int dy);

    // The phone rectangle on the screen, and tile i's within it.
    [[nodiscard]] engine::ui::Rect phone_rect() const;
    [[nodiscard]] engine::ui::Rect tile_rect(size_t i) const;
    // The tile under a screen point, or -1.
    [[nodiscard]] int tile_at(glm::vec2 p) const;

    // One input event; true when consumed.
    bool handle_input(const engine::input::InputEvent& event);

    std::vector<PhoneAppEntry> shown;
    size_t selected = 0;
    std::string notice;
    engine::Signal<> opened;
    engine::Signal<> closed;

    [[nodiscard]] const PhonePicture& picture() const { return picture_; }
    [[nodiscard]] int redraws() const { return redraws_; }
    // Composes the home screen for a phone of that size (for the benchmarks and tests).
    [[nodiscard]] const PhonePicture& _compose(glm::vec2 size);
    // Places and redraws now.
    void _refresh();

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    [[nodiscard]] bool paused() const;
    [[nodiscard]] bool death_screen_shown() const;
    [[nodiscard]] engine::Node* resolve(const PhoneAppEntry& entry) const;
    void compose_into(PhonePicture& out, glm::vec2 size);
    void text(PhonePicture& out, glm::vec2 pos, const std::string& s, float size, engine::ui::Color color,
              float width = -1.0f, engine::ui::TextAlign align = engine::ui::TextAlign::left);
    void load_theme();

    std::optional<std::vector<PhoneAppEntry>> table_;
    engine::input::MouseMode mouse_before_ = engine::input::MouseMode::captured;
    glm::vec2 screen_{1920.0f, 1080.0f};
    double now_ms_ = 0.0;
    double next_refresh_ms_ = 0.0;
    bool layer_built_ = false;
    bool theme_loaded_ = false;
    PhonePicture picture_;
    PhonePicture scratch_;
    int redraws_ = 0;
    int input_handler_ = 0;
    MenuTheme::PhoneLook look_;
};

}  // namespace game

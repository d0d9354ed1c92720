#pragma once
// MissionHud: what the player sees of a running mission (node "MissionHud" on the HUD layer):
// the objective panel at the top (the title in capitals and the current goal), the dialogue
// line panel in the lower part (the speaker and what is said, or a question with numbered
// options), the interaction hint near the bottom ("E : Parler à Léa") and the result card in the
// middle when a run ends. It listens to the mission service (first node of group "missions")
// and calls it only for `action_hint`, `choose` and `retry`. Keys 1 to 4 pick a choice option;
// Enter and Backspace (the pad's A and B) answer the card. It never takes the mouse, runs while
// paused, and hides while paused, under the death screen and in captures.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/io/json_file.h"
#include "engine/ui/canvas_types.h"
#include "engine/ui/ui_layer.h"
#include "src/ui/invite_line.h"

namespace engine::ui {
class Control;
class Label;
}  // namespace engine::ui

namespace game {

namespace missions {
class MissionEngine;
class MissionRun;
}  // namespace missions

class MissionHud : public engine::ui::UiLayer {
public:
    static constexpr const char* NODE_NAME = "MissionHud";
    static constexpr int LAYER = 10;  // the HUD's

    // --- timing
    static constexpr double INTRO_S = 4.0;
    static constexpr double RESULT_S = 8.0;      // success card
    static constexpr double FAIL_S = 20.0;       // failure card
    static constexpr int64_t ABANDON_MS = 2500;  // abandon card
    static constexpr double HINT_PERIOD = 0.2;   // s between hint refreshes

    // --- look, px (not scaled)
    static constexpr float RESULT_W = 580;  // the card body's least width
    static constexpr float CARD_W = 620;    // the card's least width
    static constexpr float LINE_W = 760;    // the dialogue text's least width
    static constexpr float HINT_FROM_BOTTOM = 180;
    static constexpr float LINE_TOP_SHARE = 0.7f;  // of the screen height
    static constexpr engine::ui::Color PANEL{0.075f, 0.082f, 0.096f, 0.82f};
    static constexpr engine::ui::Color ACCENT{0.96f, 0.76f, 0.19f, 1.0f};
    static constexpr engine::ui::Color BODY{0.95f, 0.94f, 0.9f, 1.0f};
    static constexpr engine::ui::Color KEYS{0.7f, 0.72f, 0.75f, 1.0f};

    static constexpr const char* SUCCESS_KEYS = "Entrée : continuer";
    static constexpr const char* FAILURE_KEYS = "Entrée : réessayer   ·   Retour arrière : abandonner";

    MissionHud();
    ~MissionHud() override;

    // --- the service
    // Listens to `service` (none binds nothing), and no longer to the one bound before.
    void bind_service(missions::MissionEngine* service);
    [[nodiscard]] missions::MissionEngine* service() const;

    // --- what shows
    // The goal shown, "" while the objective panel is hidden.
    [[nodiscard]] std::string objective_text() const;
    [[nodiscard]] bool result_visible() const;
    // 1 while a success card shows, -1 a failure card, 0 no card or one without keys (abandon).
    [[nodiscard]] int result_choice() const;
    // The line panel's speaker and text, "" while hidden.
    [[nodiscard]] std::string line_who() const;
    [[nodiscard]] std::string line_text() const;
    // The hint, "" while hidden.
    [[nodiscard]] std::string hint_text() const;
    // The card's texts (kept after it hides) and its place at the last layout.
    [[nodiscard]] std::string result_title() const;
    [[nodiscard]] std::string result_body() const;
    [[nodiscard]] std::string result_keys() const;
    [[nodiscard]] engine::ui::Rect card_rect() const;
    [[nodiscard]] bool built() const { return root_ != nullptr; }

    // The body lines of a success card: the title with its pay, the bonuses, the stars, the
    // total and the missions unlocked; a replay's title, stars and no reward.
    [[nodiscard]] static std::vector<std::string> success_lines(const engine::io::Json& result);
    // Shows the card of a finished run (the mission's `mission_finished`).
    void show_result(const engine::io::Json& result);

    // -1 never shown, else shown when the game allows it (the wallet panel's rule, read on
    // entering the scene).
    int forced = 0;
    // The real-time clock, ms (tests set their own).
    void set_clock(std::function<int64_t()> now_ms) { now_ms_ = std::move(now_ms); }

    // The key and pad presses it answers; true when consumed.
    bool handle_input(const engine::input::InputEvent& event);

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void build();
    void on_started(missions::MissionRun& run);
    void show_objective(const std::string& text);
    void show_line(const std::string& who, const std::string& text);
    void show_choice(const std::string& who, const std::string& question, const std::vector<std::string>& options);
    void refresh_hint();
    [[nodiscard]] bool allowed() const;
    [[nodiscard]] bool child_wording() const;
    bool choice_key(const engine::input::InputEvent& event);
    bool card_key(const engine::input::InputEvent& event);
    void hide_card();

    engine::ObjectRef<missions::MissionEngine> service_;
    std::vector<std::function<void()>> disconnects_;  // the bound service's connections
    std::function<int64_t()> now_ms_;
    int input_handler_ = 0;

    engine::ui::Control* root_ = nullptr;
    engine::ui::Control* objective_ = nullptr;
    engine::ui::Label* title_ = nullptr;
    engine::ui::Label* goal_ = nullptr;
    engine::ui::Control* line_ = nullptr;
    engine::ui::Label* speaker_ = nullptr;
    engine::ui::Label* said_ = nullptr;
    engine::ui::Label* hint_ = nullptr;
    engine::ui::Control* card_ = nullptr;
    engine::ui::Label* card_title_ = nullptr;
    engine::ui::Label* card_body_ = nullptr;
    engine::ui::Label* card_keys_ = nullptr;

    bool success_ = false;
    int64_t card_until_ms_ = 0;
    int64_t intro_until_ms_ = 0;  // 0: no intro
    std::string intro_;
    double hint_countdown_ = 0.0;  // s
    InviteLine invite_;
    std::string hint_buf_;
    bool relayout_ = true;  // a text changed: lay out twice at the next draw
};

}  // namespace game

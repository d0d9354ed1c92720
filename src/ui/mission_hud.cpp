/*
 * Shows a mission's title and goal, its spoken lines or numbered choices, an action hint and a
 * result card. Signals from the bound mission engine fill the labels, while the per-frame step
 * ends timed texts and refreshes the hint. The controls are created at first need, so their
 * pointers are null until build() has run, and code that writes to them must call it or check
 * first. Changes of text or visibility set a flag that makes the next draw lay everything out
 * again.
 */
#include "src/ui/mission_hud.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/os/user_args.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui_input.h"
#include "src/missions/contracts/mission_service.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/mission_values.h"
#include "src/player/contracts/player_character.h"
#include "src/services/key_bindings.h"
#include "src/ui/death_screen.h"
#include "src/ui/key_tokens.h"
#include "src/ui/minimap_math.h"
#include "src/ui/wallet_hud.h"

namespace game {
namespace {

using engine::io::Json;
namespace ui = engine::ui;

Json rgba(ui::Color c) { return Json::array({c.r, c.g, c.b, c.a}); }

// The HUD's own looks over the base types: dark rounded panels, the body text, and the label
// variations of each element.
std::shared_ptr<const ui::Theme> hud_theme() {
    // Built once, on the first call, and shared from then on. The variation names must match those
    // build() gives its labels.
    static const std::shared_ptr<const ui::Theme> theme = [] {
        const auto label = [](float size, ui::Color c) { return Json{{"base", "Label"}, {"font_size", size}, {"font_color", rgba(c)}}; };
        Json hint = label(24, {1, 1, 1, 1});
        hint["outline_size"] = 6;
        hint["font_outline_color"] = rgba({0.03f, 0.035f, 0.04f, 0.92f});
        const Json doc{
            {"types",
             {{"Label", {{"font_size", 28}, {"font_color", rgba(MissionHud::BODY)}}},
              {"PanelContainer", {{"panel", {{"bg", rgba(MissionHud::PANEL)}, {"radius", 6}, {"padding", {22, 12, 22, 14}}}}}},
              {"VBoxContainer", {{"separation", 4}}}}},
            {"variations",
             {{"MissionTitle", label(20, MissionHud::ACCENT)},
              {"MissionSpeaker", label(22, MissionHud::ACCENT)},
              {"MissionHint", hint},
              {"MissionCardTitle", label(44, MissionHud::ACCENT)},
              {"MissionKeys", label(22, MissionHud::KEYS)}}}};
        return std::shared_ptr<const ui::Theme>(ui::Theme::from_json(doc, "MissionHud"));
    }();
    return theme;
}

// Places the four elements at their sizes: the objective under the top margin, the line at
// 70 % of the height, the hint 180 px above the bottom, the card in the middle.
class HudRoot : public ui::Control {
public:
    // The root covers the whole layer, so it has to ignore the mouse or it would stand between the
    // pointer and whatever lies beneath.
    HudRoot() : ui::Control("Root") {
        set_full_rect();
        set_mouse_filter(ui::MouseFilter::ignore);
    }
    // build() sets these four; place() skips one that is still null.
    ui::Control* objective = nullptr;
    ui::Control* line = nullptr;
    ui::Control* hint = nullptr;
    ui::Control* card = nullptr;

protected:
    void arrange_children() override {
        const ui::Rect& r = rect();
        // On a 1920 × 1080 screen this is 0.03 × 1080 = 32.4, rounded to 32 px.
        const float margin = std::round(static_cast<float>(std::min(r.width, r.height) * MinimapMath::MARGIN_SHARE));
        place(objective, r.y + margin, false);
        place(line, r.y + r.height * MissionHud::LINE_TOP_SHARE, false);
        place(hint, r.y + r.height - MissionHud::HINT_FROM_BOTTOM, false);
        place(card, 0.0f, true);
    }

private:
    // A hidden element keeps its old rectangle, so showing one must be followed by a new layout.
    // Positions are rounded to whole pixels; the `top` value is ignored when `centred` is set.
    void place(ui::Control* c, float top, bool centred) {
        if (!c || !c->is_visible()) return;
        const glm::vec2 size = c->minimum_size();
        const ui::Rect& r = rect();
        const float y = centred ? r.y + std::round((r.height - size.y) * 0.5f) : std::round(top);
        c->set_rect({r.x + std::round((r.width - size.x) * 0.5f), y, size.x, size.y});
    }
};

// A null style leaves the label with the theme's plain Label look.
ui::Label* add_label(ui::Control& parent, const char* name, const char* style) {
    auto* l = parent.emplace_child<ui::Label>("", name);
    if (style) l->set_theme_type_variation(style);
    return l;
}

// The panel starts hidden so that no empty frame shows before it has text. `box` receives the
// column inside it, to which the caller adds the labels.
ui::Control* add_panel(ui::Control& parent, const char* name, ui::Control** box) {
    auto* panel = parent.emplace_child<ui::PanelContainer>(name);
    panel->set_mouse_filter(ui::MouseFilter::ignore);
    panel->set_visible(false);
    auto* v = panel->emplace_child<ui::BoxContainer>(true, "Box");
    v->set_mouse_filter(ui::MouseFilter::ignore);
    *box = v;
    return panel;
}

}  // namespace

MissionHud::MissionHud() : UiLayer(NODE_NAME, LAYER) {
    // Processing must go on while the tree is paused, since it is _process that notices the pause
    // and hides the HUD.
    set_process_mode(engine::ProcessMode::always);
    set_theme(hud_theme());
    // Every deadline in this class is compared with this clock, so it must be set from the same
    // one.
    now_ms_ = [] { return engine::os::Clock::msec_since_launch(); };
}

// Both the input handler and the signal connections capture `this`, so they have to go before the
// object does.
MissionHud::~MissionHud() {
    engine::ui::UiInput::remove_handler(input_handler_);
    bind_service(nullptr);
}

void MissionHud::_enter_tree() {
    UiLayer::_enter_tree();
    // A value of -1 keeps the HUD hidden; see allowed().
    forced = WalletHud::forced_state(engine::os::UserArgs::current().all());
    input_handler_ = engine::ui::UiInput::add_input_handler([this](const engine::input::InputEvent& e) { return handle_input(e); });
    // The service joins its group on entering the scene too: bind once every node is in.
    tree()->call_deferred(this, [this] {
        // A service bound by hand before this deferred call runs is kept.
        if (!service_) bind_service(tree()->first_in_group<missions::MissionEngine>(game::MissionService::GROUP));
    });
    set_process(true);
}

// Only the input handler is dropped here. The service stays bound, so coming back into the tree
// needs no new connection.
void MissionHud::_exit_tree() {
    engine::ui::UiInput::remove_handler(input_handler_);
    input_handler_ = 0;
    UiLayer::_exit_tree();
}

void MissionHud::bind_service(missions::MissionEngine* service) {
    // Only the one bound last speaks to the HUD: a stand-in bound for a check and the real
    // service set back must not both show their lines.
    if (service_) {
        // Each undo holds a reference to a signal that lives inside the service, so it may run
        // only while that service still exists.
        for (const auto& undo : disconnects_) undo();
    }
    // Emptied even if the old service is gone, or its undo functions would run at the next
    // binding.
    disconnects_.clear();
    service_ = engine::ObjectRef<missions::MissionEngine>(service);
    if (!service) return;
    // The signals differ in type, so each connection is wrapped in a plain function that remembers
    // its signal and id.
    const auto keep = [this](auto& signal, engine::ConnectionId id) {
        disconnects_.push_back([&signal, id] { signal.disconnect(id); });
    };
    keep(service->mission_started, service->mission_started.connect(this, [this](missions::MissionRun& run) { on_started(run); }));
    // No build() here: progress that arrives before the controls exist is ignored by
    // show_objective, and on_started reads the current text itself.
    keep(service->objective_progress,
         service->objective_progress.connect(this, [this](const std::string& text) { show_objective(text); }));
    // build() comes first because show_line uses the labels without checking them.
    keep(service->line_changed, service->line_changed.connect(this, [this](const std::string& who, const std::string& text) {
        build();
        show_line(who, text);
    }));
    keep(service->choice_changed,
         service->choice_changed.connect(
             this, [this](const std::string& who, const std::string& question, const std::vector<std::string>& options) {
                 build();
                 show_choice(who, question, options);
             }));
    keep(service->mission_finished, service->mission_finished.connect(this, [this](const Json& result) { show_result(result); }));
}

// Later calls return at once, so any handler may call this freely. `box` is reused: each add_panel
// redirects it, so a panel's labels must be added before the next panel is made.
void MissionHud::build() {
    if (root_) return;
    auto* root = emplace_child<HudRoot>();
    root_ = root;
    ui::Control* box = nullptr;
    objective_ = root->objective = add_panel(*root, "Objective", &box);
    title_ = add_label(*box, "Title", "MissionTitle");
    title_->set_uppercase(true);
    goal_ = add_label(*box, "Goal", nullptr);

    line_ = root->line = add_panel(*root, "Line", &box);
    speaker_ = add_label(*box, "Speaker", "MissionSpeaker");
    said_ = add_label(*box, "Text", nullptr);
    said_->set_wrap(true);
    // The fixed width gives the wrapping something to wrap to; the zero height lets the panel grow
    // with its text.
    said_->set_custom_minimum_size({LINE_W, 0});

    hint_ = add_label(*root, "Hint", "MissionHint");
    hint_->set_visible(false);
    root->hint = hint_;

    card_ = root->card = add_panel(*root, "Result", &box);
    card_->set_custom_minimum_size({CARD_W, 0});
    card_title_ = add_label(*box, "Title", "MissionCardTitle");
    card_body_ = add_label(*box, "Body", nullptr);
    card_body_->set_wrap(true);
    card_body_->set_custom_minimum_size({RESULT_W, 0});
    card_keys_ = add_label(*box, "Keys", "MissionKeys");
    for (ui::Label* l : {card_title_, card_body_, card_keys_}) l->set_align(ui::TextAlign::centre);
    relayout_ = true;
}

// The order matters: the previous result card is removed, then the intro and its deadline are set,
// and only then is the goal shown, because show_objective looks at the deadline to decide whether
// to put the intro above it.
void MissionHud::on_started(missions::MissionRun& run) {
    build();
    hide_card();
    title_->set_text(run.title());
    const Json* intro = missions::find_key(missions::dict_of(run.def, "textes"), "intro");
    intro_ = intro ? run.text(*intro) : std::string();
    // Zero means that no intro is pending.
    intro_until_ms_ = intro_.empty() ? 0 : now_ms_() + static_cast<int64_t>(INTRO_S * 1000.0);
    show_objective(service_ ? service_->progress_text() : std::string());
}

void MissionHud::show_objective(const std::string& text) {
    if (!root_) return;
    const std::string filled = KeyTokens::fill(text);
    if (intro_until_ms_ > 0) {
        goal_->set_text(filled.empty() ? intro_ : intro_ + "\n" + filled);
    } else {
        goal_->set_text(filled);
    }
    // Text alone does not show the panel: a service must be bound and have a mission running.
    objective_->set_visible(service_ && service_->running() && !goal_->text().empty());
    relayout_ = true;
}

// Needs build() to have run. An empty text hides the whole panel, an empty `who` only the
// speaker's label.
void MissionHud::show_line(const std::string& who, const std::string& text) {
    speaker_->set_text(who);
    speaker_->set_visible(!who.empty());
    said_->set_text(KeyTokens::fill(text));
    line_->set_visible(!text.empty());
    relayout_ = true;
}

// Choices share the panel of spoken lines. The question "Go?" with the options "Yes" and "No"
// becomes three lines: "Go?", "1. Yes", "2. No". An empty question leaves no blank line on top,
// and an empty list of options clears the panel.
void MissionHud::show_choice(const std::string& who, const std::string& question, const std::vector<std::string>& options) {
    if (options.empty()) {
        show_line("", "");
        return;
    }
    std::string text = question;
    for (size_t i = 0; i < options.size(); ++i) {
        if (!text.empty()) text += '\n';
        text += engine::format("%d. %s", static_cast<int>(i + 1), options[i].c_str());
    }
    show_line(who, text);
}

// Hidden when forced off, outside the tree, during a pause, or while the death screen is visible.
bool MissionHud::allowed() const {
    if (forced == -1 || !tree() || tree()->is_paused()) return false;
    const auto* death = tree()->first_in_group<engine::CanvasItem>(DeathScreen::GROUP);
    return !(death && death->is_visible());
}

void MissionHud::_process(double delta) {
    const bool shown = allowed();
    if (shown != is_visible()) set_visible(shown);
    // Deadlines are absolute times, so a card or intro that ran out while the HUD was hidden goes
    // on the first frame it is shown again. The hint countdown, by contrast, stands still
    // meanwhile.
    if (!shown) return;
    const int64_t now = now_ms_();
    if (root_) {
        if (card_->is_visible() && now >= card_until_ms_) hide_card();
        if (intro_until_ms_ > 0 && now >= intro_until_ms_) {
            // Cleared before the call, or show_objective would put the intro back above the goal.
            intro_until_ms_ = 0;
            show_objective(service_ ? service_->progress_text() : std::string());
        }
    }
    // The hint is looked up once per HINT_PERIOD rather than each frame.
    hint_countdown_ -= delta;
    if (hint_countdown_ <= 0.0) {
        hint_countdown_ = HINT_PERIOD;
        refresh_hint();
    }
}

// The buffer stays empty without a service or player, while driving, or when the service has no
// action to offer at this spot.
void MissionHud::refresh_hint() {
    hint_buf_.clear();
    missions::MissionEngine* service = service_.get();
    const auto* player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    if (service && player && !player->is_driving()) {
        const glm::dvec3 at = player->world_origin();
        const std::string what = service->action_hint({at.x, at.z});
        if (!what.empty()) {
            // With "E" as the key and "Talk" as the action the hint reads "E : Talk"; without a
            // key for "interact" the placeholder for an unassigned key stands in.
            hint_buf_ = KeyTokens::key_of("interact").value_or(std::string(KeyBindings::UNASSIGNED_KEY));
            hint_buf_ += " : ";
            hint_buf_ += what;
        }
    }
    // The elements wait for their first need: a mission's, or a giver's invite.
    if (!root_ && hint_buf_.empty()) return;
    build();
    const bool show = invite_.shown(hint_buf_, InviteLine::capsules(*tree()), now_ms_());
    // An unchanged hint returns here, which spares a layout at every refresh.
    if (show == hint_->is_visible() && hint_->text() == hint_buf_) return;
    hint_->set_text(hint_buf_);
    hint_->set_visible(show);
    relayout_ = true;
}

void MissionHud::_draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) {
    // A wrapped text measures its height at the width the last layout gave it: lay out once
    // more after a change so that the panels fit the new text from its first frame.
    if (relayout_) {
        // Cleared before the layout, so that a change flagged during it is kept for the next
        // frame.
        relayout_ = false;
        layout(screen_size);
    }
    UiLayer::_draw(canvas, screen_size);
}

// ---------------------------------------------------------------- queries

missions::MissionEngine* MissionHud::service() const { return service_.get(); }

// Returns what the player can see: a goal set in a hidden panel gives an empty string, as does a
// call before build().
std::string MissionHud::objective_text() const { return objective_ && objective_->is_visible() ? goal_->text() : ""; }

bool MissionHud::result_visible() const { return card_ && card_->is_visible(); }

// 0 means that no card is up or that it shows no keys; otherwise 1 after a success and -1 after a
// failure.
int MissionHud::result_choice() const {
    if (!result_visible() || card_keys_->text().empty()) return 0;
    return success_ ? 1 : -1;
}

std::string MissionHud::line_who() const { return line_ && line_->is_visible() && speaker_->is_visible() ? speaker_->text() : ""; }

std::string MissionHud::line_text() const { return line_ && line_->is_visible() ? said_->text() : ""; }

std::string MissionHud::hint_text() const { return hint_ && hint_->is_visible() ? hint_->text() : ""; }

// Unlike the line and hint queries, this and the two below return the card's text even while the
// card is hidden.
std::string MissionHud::result_title() const { return card_title_ ? card_title_->text() : ""; }

std::string MissionHud::result_body() const { return card_body_ ? card_body_->text() : ""; }

std::string MissionHud::result_keys() const { return card_keys_ ? card_keys_->text() : ""; }

engine::ui::Rect MissionHud::card_rect() const { return card_ ? card_->rect() : engine::ui::Rect{}; }

}  // namespace game

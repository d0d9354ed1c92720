#pragma once
// LoadingPresentation: what the loading screen shows while the city loads. Posters behind a
// dark shade, and at the bottom the game's title and subtitle, the current stage with its
// percentage, the bar with its running figure, and a line of tips. Laid out for a screen
// 1080 units high and scaled to the window.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/ui/canvas_types.h"
#include "src/ui/loading_posters.h"
#include "src/ui/loading_runner.h"
#include "src/ui/loading_tips.h"

namespace engine::ui {
class Canvas;
}

namespace game {

class LoadingProgress;

// The bottom block's rows, in layout units (1080 high), top edges.
struct LoadingLayout {
    float scale = 1;          // window px per unit
    glm::vec2 size{0.0f};     // units
    engine::ui::Rect block;   // the bottom block
    float title_baseline = 0;
    float accent_top = 0;
    float subtitle_baseline = 0;
    float stage_baseline = 0;
    engine::ui::Rect bar;
    engine::ui::Rect runner_box;
    float tip_top = 0;
};

class LoadingPresentation {
public:
    static constexpr float REF_H = 1080;
    static constexpr float RUNNER_LANE = 30;
    static constexpr engine::ui::Color ACCENT{0.96f, 0.76f, 0.19f, 1.0f};
    static constexpr engine::ui::Color GRAPHITE{0.043f, 0.047f, 0.055f, 1.0f};
    static constexpr const char* SUBTITLE = "Nantes, à pied, en tram, en voiture";

    [[nodiscard]] static LoadingLayout layout(glm::vec2 screen);
    // "%d %%" of the whole part of total × 100.
    [[nodiscard]] static std::string percent_text(double total);
    // The current stage's label and "…", or "Prêt" once every stage is complete.
    [[nodiscard]] static std::string stage_text(const LoadingProgress& progress);

    // Posters in loading order (none in a preview), read from `index`.
    void start(std::vector<engine::io::Json> posters, const std::filesystem::path& index,
               const std::filesystem::path& fallback);
    // Once per frame of the loading, with the frame's duration.
    void refresh(double delta, const LoadingProgress& progress);
    // The figure's run-off at the end of the loading.
    void finish_runner() { runner_.finish(); }
    [[nodiscard]] bool runner_gone() const { return runner_.gone; }

    void draw(engine::ui::Canvas& canvas, glm::vec2 screen, float alpha, int64_t now_usec);

    [[nodiscard]] const LoadingPosters& posters() const { return posters_; }
    [[nodiscard]] LoadingPosters& posters() { return posters_; }
    [[nodiscard]] const LoadingTips& tips() const { return tips_; }
    [[nodiscard]] const LoadingRunner& runner() const { return runner_; }
    [[nodiscard]] const std::string& stage_label() const { return stage_; }
    [[nodiscard]] const std::string& percent() const { return percent_; }
    [[nodiscard]] double bar_value() const { return bar_; }

private:
    void draw_tip(engine::ui::Canvas& canvas, glm::vec2 origin, float alpha);

    LoadingPosters posters_;
    LoadingTips tips_;
    LoadingRunner runner_;
    std::vector<TipPart> tip_parts_;
    int tip_parsed_ = -1;
    std::string title_;
    std::string stage_ = "Lecture des données";
    std::string percent_ = "0 %";
    int shown_percent_ = 0;
    std::string_view shown_stage_;  // the stage id the label shows (ids are static)
    double bar_ = 0.0;
};

}  // namespace game

#pragma once
// FramePerf: measures every frame of an automated run and files it under a named phase, so that
// the run can report, per phase, the frame-time distribution, the game time lost to the cap on
// physics ticks per frame, the labelled work of the slow frames (StartupProfile's frame work),
// the eight worst frames with their timeline and the mean make-up of the long frames.
//
// The scenario runner adds it at the root ("FramePerf") when requested(); the streaming
// measurement sets its phases and prints its reports. It owns a FrameTimeline child. Wall-clock
// figures: reported, never a verdict.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/os/user_args.h"
#include "src/temps/frame_timeline.h"

namespace game {

class FramePerf : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "FramePerf";
    static constexpr std::string_view FLAG = "--frame-perf";
    static constexpr std::string_view STREAMING = "streaming";
    static constexpr double LIMIT_MS = 33.0;       // a frame above it is long
    static constexpr double TARGET_MS = 20.0;      // the frame-time target
    static constexpr size_t WORST = 8;             // worst frames kept per phase
    static constexpr int64_t REPORTED_LABEL_USEC = 2000;  // labels reported from this much in one frame
    static constexpr int TICKS_PER_SECOND = 60;

    struct Summary {
        int frames = 0;
        double seconds = 0.0;
        double worst = 0.0;  // ms
        double p99 = 0.0;
        double p95 = 0.0;
        double p50 = 0.0;
        int over_limit = 0;   // frames above LIMIT_MS
        int over_target = 0;  // frames above TARGET_MS
    };

    // Labelled work of one frame: label and microseconds (views valid for the call).
    using Work = std::vector<std::pair<std::string_view, int64_t>>;

    // One ended frame, as it is filed.
    struct Frame {
        double ms = 0.0;
        const Work* work = nullptr;
        double render_cpu_ms = 0.0;
        double render_gpu_ms = 0.0;
        int steps = 0;               // physics ticks run in it
        double tick_ms = 0.0;        // the platform's measured physics tick time
        const FrameSegments* segments = nullptr;  // null or unmeasured: no timeline
    };

    // "--frame-perf", or a "--scenario=" list that names "streaming".
    [[nodiscard]] static bool requested(const engine::os::UserArgs& args);
    [[nodiscard]] static bool requested();

    FramePerf();
    ~FramePerf() override;

    // The phase the frames that begin from now on are filed under; "" for the automatic one.
    std::string phase;

    [[nodiscard]] std::optional<Summary> summary(std::string_view p) const;
    [[nodiscard]] std::string report(std::string_view p) const;
    void clear(std::string_view p);
    // The phases that have frames, in the order they first had one.
    [[nodiscard]] std::vector<std::string> phases() const;
    // The automatic phase now: "démarrage", "après jouable", "arrière-plan" or "libre".
    [[nodiscard]] std::string_view startup_phase() const;

    // Files one frame under phase `p` with the cap on physics ticks per frame `cap`.
    void file(std::string_view p, const Frame& frame, int cap);
    // Measures the frame that just ended and starts the next (at the start of each frame's
    // per-frame update; public for tests that drive frames by hand).
    void frame_start(int64_t now_usec);
    [[nodiscard]] FrameTimeline* timeline() const { return timeline_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    struct WorstFrame {
        double ms = 0.0;
        std::vector<std::pair<std::string, int64_t>> work;
        double render_cpu_ms = 0.0;
        double render_gpu_ms = 0.0;
        int steps = 0;
        double tick_ms = 0.0;
        FrameSegments segments;
    };
    struct LabelStat {
        int64_t total = 0;  // µs
        int64_t most = 0;   // µs, largest in one frame
    };
    struct LongSums {
        int n = 0;
        std::array<double, 5> segments{};
        double labelled = 0.0;  // ms
        double steps = 0.0;
        std::vector<double> branches;
        std::vector<double> physics_branches;
        double physics_scripts = 0.0;
        double physics_engine = 0.0;
    };
    struct PhaseRecord {
        std::string name;
        std::vector<float> durations;
        std::vector<WorstFrame> worst;
        std::map<std::string, LabelStat, std::less<>> labels;
        double lost_ms = 0.0;
        LongSums long_sums;
        uint64_t first_seen = 0;
    };

    [[nodiscard]] const PhaseRecord* find(std::string_view p) const;
    PhaseRecord& record(std::string_view p);
    void keep_worst(PhaseRecord& r, const Frame& frame);
    [[nodiscard]] std::span<const std::string> branch_keys() const;

    std::vector<std::unique_ptr<PhaseRecord>> records_;
    uint64_t phase_order_ = 0;
    FrameTimeline* timeline_ = nullptr;
    Work work_;
    int64_t frame_start_ = -1;
    uint64_t ticks_at_start_ = 0;
    PhaseRecord* frame_phase_ = nullptr;
    engine::ConnectionId frame_connection_ = 0;
};

}  // namespace game

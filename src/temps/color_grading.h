#pragma once
// ColorGrading: the colour look of the whole picture by the hour and the weather. Four look-up
// tables, one per ambiance ("jour" a clear day, "couvert" an overcast one, "crepuscule" dusk and
// dawn, "nuit" the night), are weighed by the sun's elevation and the cloud cover; the two
// heaviest are mixed in sixteen steps into the world environment's 3D colour-correction table.
// A new mix is spread over frames, a few tiles of the table each, and replaces the table on
// screen only once whole. The main scene adds the node, named "ColorGrading", as its child.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/os/user_args.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/light3d.h"

namespace game {

// A mix of two tables: the first towards the second by step / 16. Ambiances are indices into
// ColorGrading::AMBIANCES, the pair always in that order.
struct GradingTarget {
    int first = 0;
    int second = 0;
    int step = 0;  // 0 .. 15

    [[nodiscard]] bool operator==(const GradingTarget&) const = default;
    // "first/second/step", for example "jour/couvert/5".
    [[nodiscard]] std::string key() const;
};

class ColorGrading : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "ColorGrading";
    static constexpr std::array<std::string_view, 4> AMBIANCES = {"jour", "couvert", "crepuscule", "nuit"};
    static constexpr std::string_view LUT_DIR = "assets/textures/lut";  // under the data folder
    static constexpr int SIZE = 32;               // cells of a side of the 3D table
    static constexpr int STEPS = 16;              // mix steps between two tables
    static constexpr int SLICES_PER_FRAME = 4;    // tiles mixed per frame
    static constexpr int LOW_CPU_SLICES = 1;      // on "tres_bas", "mobile" and "bas"
    static constexpr double POLL = 0.25;          // s between two looks at the target
    static constexpr double NIGHT_FROM = -6.5;    // degrees where the night weight starts
    static constexpr double NIGHT_FULL = -10.0;   // degrees where it is whole
    static constexpr int TILE_BYTES = SIZE * SIZE * 4;     // one depth layer, RGBA8
    static constexpr int TABLE_BYTES = TILE_BYTES * SIZE;  // the whole table

    using Weights = std::array<double, 4>;  // by ambiance, in AMBIANCES order

    // The four weights for a sun elevation (degrees) and a cover (0 .. 1); they add up to 1.
    [[nodiscard]] static Weights weights(double sun_elevation, double cover);
    // The two heaviest ambiances and the step between them.
    [[nodiscard]] static GradingTarget blend_pair(const Weights& weights);
    // The value of the first "--etalonnage=", or "".
    [[nodiscard]] static std::string from_args(const engine::os::UserArgs& args);
    // The table of an ambiance as 32 tiles of 32 x 32 RGBA8, the strip's rows top first;
    // nothing when the file is missing (silently) or unreadable (with a warning).
    [[nodiscard]] static std::optional<std::vector<uint8_t>> load_lut(std::string_view ambiance);
    // Tile b of the mix of two tables at t (0 .. 1) into `out`; the first alone when t is 0 or
    // the second table is not of the same size.
    static void blend_slice(std::span<const uint8_t> first, std::span<const uint8_t> second, double t, int b,
                            std::span<uint8_t, TILE_BYTES> out);

    ColorGrading();
    ~ColorGrading() override;

    // Switches the grading; on only while a table is loaded.
    void set_enabled(bool on);
    [[nodiscard]] bool enabled() const { return enabled_; }
    // Aims the mix at the current target; `immediate` mixes the whole table at once.
    void update(bool immediate = false);
    // The target of the hour and weather now, or the forced ambiance alone.
    [[nodiscard]] GradingTarget target_pair() const;
    // The key of the table on screen; "" before the first.
    [[nodiscard]] std::string current_key() const;
    // Whether a mix is under way.
    [[nodiscard]] bool blending() const { return pending_.has_value(); }
    // The 3D table the grading builds; none before the first mix completes.
    [[nodiscard]] engine::render::TextureId texture() const { return texture_; }
    // The ambiance "--etalonnage=" forces, or "".
    [[nodiscard]] std::string_view forced() const;

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    struct Blend {
        GradingTarget target;
        int next_tile = 0;
    };

    void load_tables();
    void find_environment();
    void advance(int tiles);
    void finish_blend();
    [[nodiscard]] bool any_table() const;

    std::array<std::vector<uint8_t>, 4> tables_;  // empty: not loaded
    std::vector<uint8_t> mix_;                    // the table being mixed, TABLE_BYTES
    engine::render::TextureId texture_;
    std::optional<GradingTarget> shown_;
    std::optional<Blend> pending_;
    double poll_ = POLL;
    bool enabled_ = true;
    int forced_ = -1;  // AMBIANCES index, -1: automatic
    int slices_per_frame_ = SLICES_PER_FRAME;
    engine::ObjectRef<engine::WorldEnvironment> environment_;
};

}  // namespace game

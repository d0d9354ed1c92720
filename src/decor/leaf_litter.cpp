/*
 * Stamps one soft disc per tree foot into a square mask and hands it to the ground shaders as a
 * texture plus a placement vector. update_around drives the cycle: it uploads a finished job,
 * scans for feet, then starts a new job if the window must move or trees near it changed.
 * start_build gathers the feet on the calling thread, and the pool task works on its own Job
 * alone, so the shared State needs no lock. Apart from the synchronous build, every mask reaches
 * the GPU through collect and upload. State holds at most one job; a newer one waits for it and
 * takes its place.
 */
#include "src/decor/leaf_litter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/png_output.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

constexpr int BLOB = 17;  // 2 × ceil(RADIUS / PIXEL) + 1
constexpr double FAR_AWAY = std::numeric_limits<double>::infinity();

using Blob = std::array<float, BLOB * BLOB>;

// The weights of one foot's disc, computed on first use. C++ initialises the static once even if
// several threads arrive together, which matters because both the pool task and a direct build
// call read it.
const Blob& blob() {
    static const Blob b = [] {
        Blob out{};
        const int half = BLOB / 2;
        for (int y = 0; y < BLOB; ++y)
            for (int x = 0; x < BLOB; ++x) {
                const double d = std::hypot(x - half, y - half) / 8.0;
                double a = 0.0;
                if (d <= 0.15) a = LeafLitter::PEAK;
                else if (d < 1.0) {
                    // Smoothstep from PEAK at d = 0.15 down to 0 at d = 1. Four pixels from the
                    // middle, d = 0.5 gives s = 0.588 and a weight of about 0.38.
                    const double s = (1.0 - d) / 0.85;
                    a = LeafLitter::PEAK * s * s * (3.0 - 2.0 * s);
                }
                out[static_cast<size_t>(y * BLOB + x)] = static_cast<float>(a);
            }
        return out;
    }();
    return b;
}

// What one drawing task reads and writes. center and feet are filled before the submit; the other
// fields are read back only once the task is done.
struct Job {
    glm::dvec2 center{0.0};
    std::vector<TreeFeet::Foot> feet;
    std::vector<uint8_t> mask;
    int trees = 0;
    double ms = 0.0;
};

struct State {
    bool enabled = true;
    glm::dvec2 center{FAR_AWAY};
    bool pending = false;
    double last_build = -1e300;
    std::function<double()> clock;
    engine::render::TextureId texture;
    // The server that created the texture. The handle is updated only through that same server;
    // with another one, upload creates a new texture.
    engine::render::RenderServer* texture_server = nullptr;
    int builds = 0;
    int last_trees = 0;
    double last_ms = 0.0;
    std::shared_ptr<Job> job;
    engine::jobs::TaskHandle task;
};

State& state() {
    static State s;
    return s;
}

double now_ms() {
    const State& s = state();
    if (s.clock) return s.clock();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

engine::render::RenderServer* server() { return engine::World3D::current().render; }

FootRect window(glm::dvec2 center) {
    return {center - LeafLitter::SIZE / 2.0, glm::dvec2(LeafLitter::SIZE)};
}

bool meets(const FootRect& a, const FootRect& b) {
    return a.position.x < b.end().x && b.position.x < a.end().x && a.position.y < b.end().y && b.position.y < a.end().y;
}

// Returns the number of feet with a positive w, including those whose disc falls wholly outside
// the mask.
int draw(std::vector<uint8_t>& mask, glm::dvec2 center, std::span<const TreeFeet::Foot> feet) {
    std::vector<float> v(static_cast<size_t>(LeafLitter::PIXELS * LeafLitter::PIXELS), 0.0F);
    const glm::dvec2 origin = center - LeafLitter::SIZE / 2.0;
    const Blob& b = blob();
    int count = 0;
    for (const TreeFeet::Foot& f : feet) {
        if (!(f.w > 0.0F)) continue;
        // Gives the disc's first pixel so that its middle lands on the pixel holding the foot. A
        // foot at the window's centre is 512 m from the origin: 512 / 2 - 8.5 = 247.5, so px = 248
        // and the middle is pixel 256.
        const glm::dvec2 at = (glm::dvec2(f.x, f.z) - origin) / LeafLitter::PIXEL - 8.5;
        const int px = static_cast<int>(std::floor(at.x + 0.5));
        const int py = static_cast<int>(std::floor(at.y + 0.5));
        ++count;
        for (int y = 0; y < BLOB; ++y) {
            const int iy = py + y;
            if (iy < 0 || iy >= LeafLitter::PIXELS) continue;
            for (int x = 0; x < BLOB; ++x) {
                const int ix = px + x;
                if (ix < 0 || ix >= LeafLitter::PIXELS) continue;
                const float a = b[static_cast<size_t>(y * BLOB + x)];
                float& p = v[static_cast<size_t>(iy * LeafLitter::PIXELS + ix)];
                // Overlapping discs build up without passing 1: two peaks of 0.6 give 0.6 + 0.6 ×
                // 0.4 = 0.84. Apart from rounding, the order of the feet does not matter.
                p = a + p * (1.0F - a);
            }
        }
    }
    mask.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        mask[i] = static_cast<uint8_t>(std::lround(std::clamp(v[i], 0.0F, 1.0F) * 255.0F));
    return count;
}

// The search reaches RADIUS beyond each side of the window, since a tree just outside still lights
// pixels along the edge.
std::vector<TreeFeet::Foot> feet_near(glm::dvec2 center) {
    const FootRect w = window(center);
    return TreeFeet::in_rect({w.position - LeafLitter::RADIUS, w.size + 2.0 * LeafLitter::RADIUS});
}

void set_rect(glm::dvec2 origin, float strength) {
    if (engine::render::RenderServer* r = server())
        r->global_shader_parameter_set(
            "leaf_litter_rect", glm::vec4(static_cast<float>(origin.x), static_cast<float>(origin.y),
                                          static_cast<float>(1.0 / LeafLitter::SIZE), strength));
}

// Uploads a finished mask and points the ground at it.
void upload(State& s, const Job& job) {
    s.last_trees = job.trees;
    s.last_ms = job.ms;
    engine::render::RenderServer* r = server();
    if (r == nullptr) return;
    engine::render::TextureData data;
    data.width = LeafLitter::PIXELS;
    data.height = LeafLitter::PIXELS;
    data.format = engine::render::TextureFormat::r8;
    data.pixels = job.mask;
    data.srgb = false;
    data.mipmaps = false;
    data.repeat = false;
    if (!s.texture.is_valid() || s.texture_server != r || !r->texture_update(s.texture, data)) {
        s.texture = r->texture_create(data);
        s.texture_server = r;
    }
    r->global_shader_parameter_set("leaf_litter", s.texture);
    set_rect(job.center - LeafLitter::SIZE / 2.0, 1.0F);
    if (!engine::os::UserArgs::current().has_flag("--debug-feuilles")) return;
    engine::log::info(engine::format("LeafLitter : %d arbres, %.1f ms, centre (%.0f, %.0f)", job.trees, job.ms,
                                     job.center.x, job.center.y));
    engine::render::Image image;
    image.width = LeafLitter::PIXELS;
    image.height = LeafLitter::PIXELS;
    image.rgba.reserve(job.mask.size() * 4);
    for (uint8_t m : job.mask) image.rgba.insert(image.rgba.end(), {m, m, m, 255});
    const std::string name = engine::format("feuilles_%d_%d.png", static_cast<int>(job.center.x), static_cast<int>(job.center.y));
    (void)engine::render::save_png(image, engine::os::Folders::user_dir() / name);
}

// Without wait this only polls, so a frame is not held up by a mask still being drawn. The job and
// its handle leave the state before the upload, so a mask is uploaded once.
void collect(State& s, bool wait) {
    if (!s.job) return;
    if (wait) s.task.wait();
    if (!s.task.is_done()) return;
    const std::shared_ptr<Job> job = std::move(s.job);
    s.job.reset();
    s.task = {};
    upload(s, *job);
}

void start_build(State& s) {
    s.pending = false;
    s.last_build = now_ms();
    ++s.builds;
    auto job = std::make_shared<Job>();
    job->center = s.center;
    job->feet = feet_near(s.center);
    // A newer window replaces the one being drawn: wait for it first, its result is dropped.
    if (s.job) s.task.wait();
    s.job = job;
    // The lambda holds its own reference to the job, which keeps the buffers alive for the task
    // even if the state lets go of them.
    s.task = engine::jobs::WorkerPool::shared().submit("LeafLitter", [job] {
        const auto t0 = std::chrono::steady_clock::now();
        job->trees = draw(job->mask, job->center, job->feet);
        job->ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    });
}

}  // namespace

// Window centres on this grid keep the mask's pixels on the same world positions from one window
// to the next, as SNAP is a whole number of pixels. With halves going up, 24 becomes 32 and -24
// becomes -16.
double LeafLitter::snap(double v) { return std::floor(v / SNAP + 0.5) * SNAP; }

void LeafLitter::update_around(glm::dvec2 world, engine::SceneTree& tree, bool force) {
    State& s = state();
    if (!s.enabled) return;
    collect(s, false);
    (void)TreeFeet::scan(tree);
    // An infinite centre, as at the start or after set_enabled, fails the "<" test and so forces a
    // build.
    if (force || !(glm::distance(world, s.center) < MOVE)) {
        s.center = {snap(world.x), snap(world.y)};
        (void)TreeFeet::take_changed();
        start_build(s);
        return;
    }
    // Returning before take_changed leaves the changes with TreeFeet, to be taken once the delay
    // has passed.
    if (now_ms() - s.last_build < REBUILD_MS) return;
    const FootRect changed = TreeFeet::take_changed();
    // A changed tree alters pixels up to RADIUS away, so the area is grown before it is tested
    // against the window.
    const FootRect grown{changed.position - RADIUS, changed.size + 2.0 * RADIUS};
    s.pending = s.pending || (!changed.is_null() && meets(grown, window(s.center)));
    if (!s.pending) return;
    start_build(s);
}

// Either value forgets the centre, so the next update while enabled starts a fresh build.
// Switching off sets the strength to 0 at once; switching on leaves it there until a mask is
// uploaded.
void LeafLitter::set_enabled(bool on) {
    State& s = state();
    s.enabled = on;
    s.center = glm::dvec2(FAR_AWAY);
    if (!on) set_rect(glm::dvec2(0.0), 0.0F);
}

bool LeafLitter::enabled() { return state().enabled; }

std::vector<uint8_t> LeafLitter::build(glm::dvec2 center, std::optional<std::span<const TreeFeet::Foot>> feet) {
    std::vector<uint8_t> mask;
    if (feet) {
        (void)draw(mask, center, *feet);
    } else {
        const std::vector<TreeFeet::Foot> found = feet_near(center);
        (void)draw(mask, center, found);
    }
    return mask;
}

glm::dvec2 LeafLitter::center() { return state().center; }
int LeafLitter::builds() { return state().builds; }
int LeafLitter::last_trees() { return state().last_trees; }
double LeafLitter::last_build_ms() { return state().last_ms; }

void LeafLitter::finish() { collect(state(), true); }

void LeafLitter::set_clock(std::function<double()> now) { state().clock = std::move(now); }

// Waits for a running task but drops its mask without uploading it. The reset also removes a clock
// given to set_clock and turns the litter back on.
void LeafLitter::clear() {
    State& s = state();
    if (s.job) s.task.wait();
    s = State{};
}

}  // namespace game

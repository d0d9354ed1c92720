/*
 * Paints pools of light into a CPU image by alpha blending and uploads it as a texture that
 * shaders read through two global parameters. Pools are computed once per look as premultiplied
 * blobs and cached, so a build is mostly blending. update_around decides whether the image is
 * stale; build then clears it, lays down the lamps and puts what colored_in kept on top.
 * Everything shares one static state without a lock, so the calls belong on one thread. An empty
 * centre in that state makes the next active update rebuild.
 */
#include "src/decor/lamp_light_map.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <unordered_map>

#include <glm/geometric.hpp>

#include "engine/core/easing.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/os/clock.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/lamp_models.h"
#include "src/systems/illuminated_sign.h"

namespace game {
namespace {

// A light pool ready to lay over the image. Per pixel, the colour already times its opacity
// a (0 .. 255) in two 16-bit lanes (red and blue; green and an opaque alpha) and 255 − a, so
// that two channels blend in one integer operation; per row, the span of pixels that show.
struct Blob {
    // Must be set before the first call of set, which sizes the arrays from it.
    int size = 0;                         // pixels a side
    std::vector<uint32_t> rb;
    std::vector<uint32_t> ga;
    // The weight left to the image below; 255 marks a pixel without light, which is what finish
    // tests.
    std::vector<uint16_t> rest;
    std::vector<std::pair<int, int>> rows;  // first and past-the-last pixel with some opacity

    void set(int x, int y, glm::vec3 color, double opacity);
    void finish();
};

// The first call makes all pixels transparent, so one that is never set leaves the image alone. x
// and y must lie within 0 .. size − 1.
void Blob::set(int x, int y, glm::vec3 color, double opacity) {
    const size_t i = static_cast<size_t>(y) * size + static_cast<size_t>(x);
    if (rb.empty()) {
        const size_t n = static_cast<size_t>(size) * size;
        rb.assign(n, 0);
        ga.assign(n, 0);
        rest.assign(n, 255);
    }
    // Opacity becomes a whole number first, so that a and rest add up to exactly 255. At a lamp's
    // foot 0.95 gives 242.25, so a is 242 and rest 13.
    const unsigned a = static_cast<unsigned>(std::clamp(std::round(opacity * 255.0), 0.0, 255.0));
    const auto channel = [](float c) { return static_cast<unsigned>(std::clamp(std::round(c * 255.0F), 0.0F, 255.0F)); };
    // A product is at most 255 × 255 = 65025 and fits its 16 bits, so red cannot spill into blue.
    rb[i] = channel(color.r) * a | (channel(color.b) * a) << 16;
    // The upper lane treats alpha as a channel of value 255, so blending over an opaque image
    // gives 255 again.
    ga[i] = channel(color.g) * a | (255U * a) << 16;
    rest[i] = static_cast<uint16_t>(255U - a);
}

// Call it after the last set, as it reads rest. A span may enclose unlit pixels, which composite
// leaves unchanged; an unlit row gets the empty span 0, 0.
void Blob::finish() {
    rows.assign(static_cast<size_t>(size), {0, 0});
    for (int y = 0; y < size; ++y) {
        int first = size;
        int last = 0;
        for (int x = 0; x < size; ++x) {
            if (rest[static_cast<size_t>(y) * size + static_cast<size_t>(x)] == 255) continue;
            first = std::min(first, x);
            last = x + 1;
        }
        rows[static_cast<size_t>(y)] = first < last ? std::pair{first, last} : std::pair{0, 0};
    }
}

struct MapState {
    bool enabled = true;
    // Empty means out of date: the next update that is not switched off recentres and rebuilds.
    std::optional<glm::vec2> center;
    double last_time_ms = 0.0;
    // No lamp count can equal −1, so the first comparison sees a change.
    int last_count = -1;
    engine::render::TextureData image;
    engine::render::TextureId texture;
    std::array<std::optional<Blob>, 3> lamp_blobs;        // by light kind
    std::unordered_map<uint64_t, Blob> colored_blobs;     // by the source's rounded look
    LampLightMap::Provider provider;
    uint64_t signs_seen = 0;
    bool warned = false;
    double last_build_ms = 0.0;
    int last_lamps = 0;
    int last_colored = 0;
    int builds = 0;
    std::vector<ColoredSource> raw;          // the provider's answer, reused
    std::vector<ColoredBlobSource> kept;     // what is drawn, reused
    std::vector<SignSource> signs;           // the lit signs' answer, reused
    std::vector<std::pair<float, size_t>> order;  // distance and place of each kept source, reused
    std::vector<ColoredBlobSource> nearest;  // the kept sources, nearest first, reused
};

MapState& state() {
    static MapState s;
    return s;
}

double round_away(double v) { return std::round(v); }

uint8_t byte_of(double v) { return static_cast<uint8_t>(std::clamp(round_away(v * 255.0), 0.0, 255.0)); }

// The third value scales metres to 0 .. 1 across the image; callers pass level 0 for no light.
// Without a render server nothing is sent.
void set_rect(float x0, float z0, float level) {
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (server) server->global_shader_parameter_set("lamp_light_rect", glm::vec4(x0, z0, 1.0F / LampLightMap::SIZE, level));
}

const Blob& lamp_blob(int kind) {
    kind = std::clamp(kind, 0, 2);
    std::optional<Blob>& cached = state().lamp_blobs[static_cast<size_t>(kind)];
    if (cached) return *cached;
    // Rounded up to cover the whole reach: 17 / 1.25 = 13.6 gives 14 pixels, hence an odd side of
    // 29 with the light in the middle pixel.
    const int r = static_cast<int>(std::ceil(LampLightMap::RADIUS / LampLightMap::PIXEL));
    Blob blob;
    blob.size = 2 * r + 1;
    const glm::vec3 color = LampModels::light_color(kind);
    for (int y = 0; y < blob.size; ++y) {
        for (int x = 0; x < blob.size; ++x) {
            const double d = std::hypot(x - r, y - r) * LampLightMap::PIXEL;
            blob.set(x, y, color, LampLightMap::PEAK * LampLightMap::falloff(d));
        }
    }
    blob.finish();
    cached = std::move(blob);
    return *cached;
}

// The cache key of a coloured source: its colour and its look rounded as the blob is made.
uint64_t colored_key(const ColoredBlobSource& s) {
    const uint64_t rgb = (uint64_t{byte_of(s.color.r)} << 16) | (uint64_t{byte_of(s.color.g)} << 8) | byte_of(s.color.b);
    // Clamps to the field's width so that no value runs into its neighbour. The fields hold the
    // largest clamped looks: intensity 20 of 31, reach 80 of 127, half length 40 of 63, yaw 12 of
    // 15. A wider limit in the header needs a wider field here.
    const auto part = [](double v, int bits) { return static_cast<uint64_t>(std::clamp(round_away(v), 0.0, double((1 << bits) - 1))); };
    return rgb | part(s.intensity * 20.0, 5) << 24 | part(s.reach * 2.0, 7) << 29 | part(s.half_length * 2.0, 6) << 36 |
           part(s.yaw / LampLightMap::YAW_STEP, 4) << 42;
}

// The first source with a key shapes the blob that later ones with that key receive: reaches of
// 17.1 and 17.2 both round to 34 half metres. The reference stays valid as the map grows, since
// unordered_map does not move its elements.
const Blob& colored_blob(const ColoredBlobSource& s) {
    auto [it, fresh] = state().colored_blobs.try_emplace(colored_key(s));
    Blob& blob = it->second;
    if (!fresh) return blob;
    const int r = static_cast<int>(std::ceil((s.reach + s.half_length) / LampLightMap::PIXEL));
    blob.size = 2 * r + 1;
    // Half the line as a vector: yaw 0 gives (0, −half_length), north, and a quarter turn gives
    // (half_length, 0), east.
    const glm::vec2 axis = glm::vec2(std::sin(s.yaw), -std::cos(s.yaw)) * s.half_length;
    for (int y = 0; y < blob.size; ++y) {
        for (int x = 0; x < blob.size; ++x) {
            const glm::vec2 q(static_cast<float>(x - r) * LampLightMap::PIXEL, static_cast<float>(y - r) * LampLightMap::PIXEL);
            // Distance to the segment from −axis to +axis (the centre for a point source).
            const float len2 = glm::dot(axis, axis);
            // Place of the nearest point on the segment, 0 at −axis and 1 at +axis; the clamp
            // gives the line round ends. A point source would divide by zero, so it takes 0.5,
            // which lands on the centre.
            const float k = len2 > 0.0F ? std::clamp(glm::dot(q + axis, 2.0F * axis) / (4.0F * len2), 0.0F, 1.0F) : 0.5F;
            const double d = glm::length(q - (-axis + 2.0F * axis * k));
            blob.set(x, y, s.color, s.intensity * LampLightMap::colored_falloff(d, s.reach));
        }
    }
    blob.finish();
    return blob;
}

// Lays a blob "over" the image with its top-left pixel at (left, top), clipped to the image:
// each channel becomes (colour × a + below × (255 − a)) / 255, rounded, two channels at a time.
void composite(std::vector<uint8_t>& image, const Blob& blob, int left, int top) {
    // A pixel read as one word holds red and blue in its even bytes, green and alpha in its odd.
    static_assert(std::endian::native == std::endian::little);
    constexpr uint32_t LANES = 0x00FF00FFU;
    const int n = LampLightMap::IMAGE;
    const int y0 = std::max(top, 0);
    const int y1 = std::min(top + blob.size, n);
    for (int y = y0; y < y1; ++y) {
        const auto [first, end] = blob.rows[static_cast<size_t>(y - top)];
        // Clipping both ends lets a blob hang over an edge; if it misses the image, x0 is not
        // below x1 and the loop does not run.
        const int x0 = std::max(left + first, 0);
        const int x1 = std::min(left + end, n);
        const size_t from = static_cast<size_t>(y - top) * blob.size;
        uint8_t* row = image.data() + static_cast<size_t>(y) * n * 4;
        for (int x = x0; x < x1; ++x) {
            const size_t i = from + static_cast<size_t>(x - left);
            uint32_t below;
            std::memcpy(&below, row + static_cast<size_t>(x) * 4, 4);
            const uint32_t rest = blob.rest[i];
            // The added 128 per lane makes the division below round to nearest. A lane peaks at
            // 65025 + 128 + 254 = 65407, so it never carries into the next one.
            uint32_t rb = blob.rb[i] + (below & LANES) * rest + 0x00800080U;
            uint32_t ga = blob.ga[i] + ((below >> 8) & LANES) * rest + 0x00800080U;
            // Divides both lanes by 255 with shifts. Full red at a = 242 over black: 61710 + 128 =
            // 61838, plus its high byte 241 is 62079, and 62079 / 256 gives 242.
            rb = ((rb + ((rb >> 8) & LANES)) >> 8) & LANES;
            ga = ((ga + ((ga >> 8) & LANES)) >> 8) & LANES;
            const uint32_t out = rb | (ga << 8);
            std::memcpy(row + static_cast<size_t>(x) * 4, &out, 4);
        }
    }
}

// The top-left pixel of a blob centred on a world point.
glm::ivec2 corner_of(glm::vec2 point, glm::vec2 origin, int size) {
    // A 29 pixel blob at the map's centre: 320 / 1.25 − 14.5 = 241.5, rounded to 242, so its
    // middle pixel is 242 + 14 = 256. The result may be negative; composite clips it.
    const glm::vec2 p = (point - origin) / LampLightMap::PIXEL - glm::vec2(static_cast<float>(size) * 0.5F);
    return {static_cast<int>(round_away(p.x)), static_cast<int>(round_away(p.y))};
}

// Boxes are (min x, min z, max x, max z), and touching edges count as meeting.
bool meets(const glm::vec4& a, const glm::vec4& b) { return a.x <= b.z && b.x <= a.z && a.y <= b.w && b.y <= a.w; }

bool contains(const glm::vec4& area, glm::vec2 p) { return p.x >= area.x && p.x <= area.z && p.y >= area.y && p.y <= area.w; }

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The lit signs' sources, taken as coloured sources.
void signs_provider(const glm::vec4& area, std::vector<ColoredSource>& out) {
    std::vector<SignSource>& signs = state().signs;
    IlluminatedSign::sources_in(area, signs);
    for (const SignSource& s : signs) out.push_back({s.pos, s.color, s.intensity, s.reach, s.half_length, s.yaw});
}

// The lit signs take the provider when none is set; their coming and going redraws the map.
void follow_signs() {
    MapState& s = state();
    const uint64_t version = IlluminatedSign::version();
    if (version == s.signs_seen) return;
    s.signs_seen = version;
    // A provider that is already set stays, yet the map is still redrawn for it when the signs
    // change.
    if (!s.provider) s.provider = signs_provider;
    s.center.reset();
}

}  // namespace

double LampLightMap::falloff(double d) {
    // The power law halves the base at 6 m, giving 0.5^1.8 ≈ 0.29. The smoothstep edges run
    // backwards, so the factor is 1 up to 10.2 m and fades to 0 at 17 m, leaving no visible rim.
    return std::pow(1.0 + (d / LAMP_HEIGHT) * (d / LAMP_HEIGHT), -1.8) * engine::smoothstep(RADIUS, 0.6 * RADIUS, d);
}

double LampLightMap::colored_falloff(double d, double reach) {
    // Scales the lamp height with the reach, so the curve keeps its shape: reach 17 gives the
    // lamps' own law, reach 34 stretches it twofold.
    const double k = LAMP_HEIGHT * reach / RADIUS;
    return std::pow(1.0 + (d / k) * (d / k), -1.8) * engine::smoothstep(reach, 0.6 * reach, d);
}

void LampLightMap::update_around(glm::vec2 world, const std::vector<LampRegistration>& sources, double level) {
    update_around(world, sources, level, static_cast<double>(engine::os::Clock::now_usec()) / 1000.0);
}

void LampLightMap::update_around(glm::vec2 world, const std::vector<LampRegistration>& sources, double level,
                                 double now_ms) {
    MapState& s = state();
    if (!s.enabled || level <= 0.01) {
        // Only the shader's level drops; centre and image stay, so when the level rises again near
        // the same place nothing need be redrawn.
        set_rect(0.0F, 0.0F, 0.0F);
        return;
    }
    // Has to precede the test of the centre, which it may clear.
    follow_signs();
    int count = 0;
    // Counts the points of all registrations, near or far, so a lamp added outside the map also
    // leads to a rebuild.
    for (const LampRegistration& r : sources) count += static_cast<int>(r.group.points.size());
    const bool moved = !s.center || glm::distance(world, *s.center) >= MOVE;
    if (moved || (count != s.last_count && now_ms - s.last_time_ms >= REBUILD_MS)) {
        // World x 1234 becomes 1230. Ten metres are 8 whole pixels, so the pixel grid stays put in
        // the world when the map moves. A rebuild for a new lamp count keeps the old centre.
        if (moved) s.center = glm::vec2(round_away(world.x / SNAP) * SNAP, round_away(world.y / SNAP) * SNAP);
        s.last_count = count;
        s.last_time_ms = now_ms;
        const int64_t start = engine::os::Clock::now_usec();
        const engine::render::TextureData& image = build(*s.center, sources);
        if (engine::render::RenderServer* server = engine::World3D::current().render) {
            // A texture is created the first time, and again if the server refuses the update.
            if (!s.texture.is_valid() || !server->texture_update(s.texture, image)) s.texture = server->texture_create(image);
            server->global_shader_parameter_set("lamp_light", s.texture);
        }
        s.last_build_ms = static_cast<double>(engine::os::Clock::now_usec() - start) / 1000.0;
    }
    // Sent even without a rebuild, since the level may change alone. The centre has a value here:
    // an empty one counted as moved and was filled above.
    set_rect(s.center->x - SIZE * 0.5F, s.center->y - SIZE * 0.5F, static_cast<float>(level));
}

// Returns the state's own buffer, which the next build overwrites.
const engine::render::TextureData& LampLightMap::build(glm::vec2 center, const std::vector<LampRegistration>& sources) {
    MapState& s = state();
    engine::render::TextureData& image = s.image;
    image.width = image.height = IMAGE;
    image.format = engine::render::TextureFormat::rgba8;
    image.mipmaps = false;
    image.repeat = false;
    image.pixels.resize(static_cast<size_t>(IMAGE) * IMAGE * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = 0;
        image.pixels[i + 3] = 255;
    }
    const glm::vec2 origin = center - glm::vec2(SIZE * 0.5F);
    // Lamps just outside the square still light its border.
    const glm::vec4 area(origin.x - RADIUS, origin.y - RADIUS, origin.x + SIZE + RADIUS, origin.y + SIZE + RADIUS);
    int lamps = 0;
    for (const LampRegistration& r : sources) {
        const LampGroup& g = r.group;
        // The slack can only let a group through; each lamp is still tested by itself.
        const glm::vec4 bounds = g.bounds + glm::vec4(-0.01F, -0.01F, 0.01F, 0.01F);
        if (!meets(bounds, area)) continue;
        for (size_t i = 0; i < g.points.size(); ++i) {
            const glm::vec2 p(g.points[i].x, g.points[i].z);
            if (!contains(area, p)) continue;
            // A lamp without an entry in the list of kinds counts as LED.
            const Blob& blob = lamp_blob(i < g.sodium.size() ? g.sodium[i] : LampModels::LED);
            const glm::ivec2 at = corner_of(p, origin, blob.size);
            composite(image.pixels, blob, at.x, at.y);
            ++lamps;
        }
    }
    // Drawn after the lamps because "over" blending depends on order: later blobs cover earlier
    // ones.
    const std::vector<ColoredBlobSource>& colored = colored_in(area);
    for (const ColoredBlobSource& c : colored) {
        const Blob& blob = colored_blob(c);
        const glm::ivec2 at = corner_of(c.pos, origin, blob.size);
        composite(image.pixels, blob, at.x, at.y);
    }
    s.last_lamps = lamps;
    s.last_colored = static_cast<int>(colored.size());
    ++s.builds;
    return image;
}

// The area is expected to include the RADIUS margin that build adds. The result is a shared
// buffer, valid until the next call.
const std::vector<ColoredBlobSource>& LampLightMap::colored_in(const glm::vec4& area) {
    MapState& s = state();
    s.kept.clear();
    if (!s.provider) return s.kept;
    s.raw.clear();
    s.provider(area, s.raw);
    for (const ColoredSource& c : s.raw) {
        if (!finite(c.pos) || !finite(c.color)) continue;
        ColoredBlobSource k;
        k.pos = c.pos;
        k.color = c.color;
        k.intensity = std::clamp(c.intensity.value_or(0.95F), 0.0F, 1.0F);
        k.reach = std::clamp(c.reach.value_or(RADIUS), COLORED_REACH_MIN, COLORED_REACH_MAX);
        k.half_length = std::clamp(c.half_length.value_or(0.0F), 0.0F, COLORED_HALF_LENGTH_MAX);
        // Checked after the clamps: they turn an infinity into a limit but let NaN through.
        if (!std::isfinite(k.intensity) || !std::isfinite(k.reach) || !std::isfinite(k.half_length)) continue;
        // Replaces the RADIUS margin by the source's own extent. Reach 2.5 gives −14.5 and narrows
        // the area; reach 40 with half length 20 gives 43 and widens it.
        const float grow = k.reach + k.half_length - RADIUS;
        if (!contains(area + glm::vec4(-grow, -grow, grow, grow), k.pos)) continue;
        if (k.half_length > 0.0F) {
            const double pi = 3.14159265358979323846;
            // A line looks the same after half a turn, so −45° becomes 135°, step 9. Rounding can
            // still yield π itself, step 12.
            double yaw = std::fmod(static_cast<double>(c.yaw.value_or(0.0F)), pi);
            if (!std::isfinite(yaw)) yaw = 0.0;
            if (yaw < 0.0) yaw += pi;
            k.yaw = static_cast<float>(round_away(yaw / YAW_STEP) * YAW_STEP);
        }
        s.kept.push_back(k);
    }
    if (s.kept.size() > static_cast<size_t>(COLORED_MAX)) {
        const glm::vec2 mid((area.x + area.z) * 0.5F, (area.y + area.w) * 0.5F);
        // Nearest first, ties in the provider's order; the buffers are kept from build to build.
        s.order.clear();
        // The index as second member breaks ties and leads back to the source after sorting.
        for (size_t i = 0; i < s.kept.size(); ++i) s.order.emplace_back(glm::distance(s.kept[i].pos, mid), i);
        std::sort(s.order.begin(), s.order.end());
        s.nearest.clear();
        for (size_t i = 0; i < static_cast<size_t>(COLORED_MAX); ++i) s.nearest.push_back(s.kept[s.order[i].second]);
        s.kept.swap(s.nearest);
        if (!s.warned) {
            s.warned = true;
            engine::log::warning("LampLightMap", engine::format("plus de %d sources colorées dans la carte, les plus "
                                                                "lointaines sont ignorées", COLORED_MAX));
        }
    }
    return s.kept;
}

void LampLightMap::invalidate() { state().center.reset(); }

// Clearing the centre both ways makes the first update after switching on rebuild.
void LampLightMap::set_enabled(bool on) {
    MapState& s = state();
    s.enabled = on;
    s.center.reset();
    if (!on) set_rect(0.0F, 0.0F, 0.0F);
}

bool LampLightMap::enabled() { return state().enabled; }

void LampLightMap::set_colored_provider(Provider provider) {
    // Does not touch the centre, so a new provider shows at the next build; invalidate brings that
    // forward.
    state().provider = std::move(provider);
}

bool LampLightMap::has_colored_provider() { return static_cast<bool>(state().provider); }

std::optional<glm::vec2> LampLightMap::center() { return state().center; }
engine::render::TextureId LampLightMap::texture() { return state().texture; }
double LampLightMap::last_build_ms() { return state().last_build_ms; }
int LampLightMap::last_lamps() { return state().last_lamps; }
int LampLightMap::last_colored() { return state().last_colored; }
int LampLightMap::builds() { return state().builds; }

void LampLightMap::reset() {
    MapState& s = state();
    s.enabled = true;
    s.center.reset();
    s.last_time_ms = 0.0;
    s.last_count = -1;
    s.texture = {};
    s.provider = nullptr;
    // Taking the current version keeps follow_signs from installing the signs' provider until the
    // signs next change.
    s.signs_seen = IlluminatedSign::version();
    s.warned = false;
    s.last_build_ms = 0.0;
    s.last_lamps = s.last_colored = s.builds = 0;
}

}  // namespace game

#include "tools/citygen/skate_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/geom/triangulate.h"
#include "engine/io/json_file.h"
#include "tools/citygen/model_mesh.h"

namespace citygen {
namespace {

const glm::vec4 WHITE{1.0F};

// A solid of four corners at the bottom and four on top (each counter-clockwise from above).
void solid(Part& p, const std::array<glm::vec3, 4>& bottom, const std::array<glm::vec3, 4>& top) {
    glm::vec3 inside(0.0F);
    for (int i = 0; i < 4; ++i) inside += bottom[i] + top[i];
    inside /= 8.0F;
    p.quad(bottom[0], bottom[1], bottom[2], bottom[3], inside, WHITE);
    p.quad(top[0], top[1], top[2], top[3], inside, WHITE);
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        p.quad(bottom[i], bottom[j], top[j], top[i], inside, WHITE);
    }
}

// A box whose top may slope: heights h0 at x = x0 and h1 at x = x1, across z0..z1.
void ramp(Part& p, float x0, float x1, float z0, float z1, float h0, float h1) {
    const float b = 0.0F;
    solid(p, {{{x0, b, z0}, {x1, b, z0}, {x1, b, z1}, {x0, b, z1}}},
          {{{x0, std::max(h0, 0.02F), z0}, {x1, std::max(h1, 0.02F), z0}, {x1, std::max(h1, 0.02F), z1},
            {x0, std::max(h0, 0.02F), z1}}});
}

void block(Part& p, glm::vec3 lo, glm::vec3 hi) { ramp(p, lo.x, hi.x, lo.z, hi.z, hi.y, hi.y); }

// A frustum: the bottom ±half, the top ±top_half at height h.
void frustum(Part& p, glm::vec2 half, glm::vec2 top_half, float h) {
    solid(p, {{{-half.x, 0, -half.y}, {half.x, 0, -half.y}, {half.x, 0, half.y}, {-half.x, 0, half.y}}},
          {{{-top_half.x, h, -top_half.y}, {top_half.x, h, -top_half.y}, {top_half.x, h, top_half.y},
            {-top_half.x, h, top_half.y}}});
}

struct Module {
    const char* name;
    void (*build)(Part&);
};

const Module MODULES[] = {
    // Footprint 2.7 × 4 centred 0.1 m behind the origin; it climbs toward −x.
    {"skate_quarter", [](Part& p) { ramp(p, -1.45F, 1.25F, -2.0F, 2.0F, 1.2F, 0.0F); }},
    {"skate_bank", [](Part& p) { ramp(p, -1.5F, 1.5F, -2.0F, 2.0F, 0.8F, 0.0F); }},
    {"skate_funbox", [](Part& p) {
         ramp(p, -3.0F, -1.5F, -1.5F, 1.5F, 0.0F, 0.6F);
         block(p, {-1.5F, 0.0F, -1.5F}, {1.5F, 0.6F, 1.5F});
         ramp(p, 1.5F, 3.0F, -1.5F, 1.5F, 0.6F, 0.0F);
     }},
    {"skate_pyramid", [](Part& p) { frustum(p, {2.5F, 2.5F}, {0.9F, 0.9F}, 0.8F); }},
    {"skate_minirampe", [](Part& p) {
         ramp(p, -3.7F, -1.7F, -2.0F, 2.0F, 1.5F, 0.0F);
         ramp(p, 1.7F, 3.7F, -2.0F, 2.0F, 0.0F, 1.5F);
     }},
    // The bowl's rim: a low coping wall round its 9 × 7 m footprint.
    {"skate_bowl", [](Part& p) {
         block(p, {-4.5F, 0.0F, -3.5F}, {4.5F, 0.3F, -3.1F});
         block(p, {-4.5F, 0.0F, 3.1F}, {4.5F, 0.3F, 3.5F});
         block(p, {-4.5F, 0.0F, -3.1F}, {-4.1F, 0.3F, 3.1F});
         block(p, {4.1F, 0.0F, -3.1F}, {4.5F, 0.3F, 3.1F});
     }},
    {"skate_ledge", [](Part& p) { block(p, {-2.0F, 0.0F, -0.275F}, {2.0F, 0.45F, 0.275F}); }},
    {"skate_rail", [](Part& p) {
         block(p, {-2.0F, 0.3F, -0.05F}, {2.0F, 0.35F, 0.05F});
         block(p, {-1.8F, 0.0F, -0.03F}, {-1.74F, 0.3F, 0.03F});
         block(p, {1.74F, 0.0F, -0.03F}, {1.8F, 0.3F, 0.03F});
     }},
    {"skate_curb", [](Part& p) { block(p, {-1.5F, 0.0F, -0.2F}, {1.5F, 0.3F, 0.2F}); }},
};

using engine::io::Json;

constexpr const char* LOG = "CityGen";

bool numbers(const Json& j, std::size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    return std::all_of(j.begin(), j.end(), [](const Json& v) { return v.is_number(); });
}

float number(const Json& m, const char* key, float fallback) {
    const auto it = m.find(key);
    return it != m.end() && it->is_number() ? it->get<float>() : fallback;
}

std::string text(const Json& m, const char* key) {
    const auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// [u_min, v_min, u_max, v_max], ordered.
std::optional<std::array<float, 4>> rect_of(const Json& m) {
    const auto it = m.find("rect");
    if (it == m.end() || !numbers(*it, 4)) return std::nullopt;
    const Json& r = *it;
    return std::array<float, 4>{std::min(r[0].get<float>(), r[2].get<float>()), std::min(r[1].get<float>(), r[3].get<float>()),
                                std::max(r[0].get<float>(), r[2].get<float>()), std::max(r[1].get<float>(), r[3].get<float>())};
}

// A flat-topped solid over a footprint of park points (u, v): its top at h, its walls down to
// the slab. Park u is the model's x, park v its z.
bool prism(Part& p, const Json& m) {
    const auto poly = m.find("poly");
    if (poly == m.end() || !poly->is_array() || poly->size() < 3) return false;
    std::vector<glm::vec2> points;
    for (const Json& q : *poly) {
        if (!numbers(q, 2)) return false;
        points.push_back({q[0].get<float>(), q[1].get<float>()});
    }
    const float h = std::max(number(m, "h", 0.0F), 0.02F);
    glm::vec2 middle(0.0F);
    for (const glm::vec2& q : points) middle += q;
    middle /= static_cast<float>(points.size());
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> scratch;
    engine::geom::triangulate(points, 0, triangles, scratch);
    const glm::vec3 below{middle.x, -1.0F, middle.y};
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const glm::vec2 a = points[triangles[t]];
        const glm::vec2 b = points[triangles[t + 1]];
        const glm::vec2 c = points[triangles[t + 2]];
        p.tri({a.x, h, a.y}, {b.x, h, b.y}, {c.x, h, c.y}, below, WHITE);
    }
    // Each wall faces away from the footprint, whatever the polygon's winding.
    const float turn = engine::geom::signed_area2(points) > 0.0F ? 1.0F : -1.0F;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const glm::vec2 a = points[i];
        const glm::vec2 b = points[(i + 1) % points.size()];
        const glm::vec2 along = b - a;
        const glm::vec2 in = glm::vec2(-along.y, along.x) * turn;
        const glm::vec2 inside = (a + b) * 0.5F + in;
        p.quad({a.x, 0.0F, a.y}, {b.x, 0.0F, b.y}, {b.x, h, b.y}, {a.x, h, a.y}, {inside.x, h * 0.5F, inside.y}, WHITE);
    }
    return true;
}

// The heights at the low and the high coordinate of a climb "u+", "u-", "v+" or "v-" across
// a rect: ramp() takes them along u, so a climb along v is built turned.
bool wedge(Part& p, const Json& m) {
    const auto r = rect_of(m);
    if (!r) return false;
    const std::string rise = text(m, "rise");
    const float h0 = number(m, "h0", 0.0F);
    const float h1 = number(m, "h1", 0.0F);
    const bool along_u = rise == "u+" || rise == "u-";
    const bool up = rise == "u+" || rise == "v+";
    const float low = up ? h0 : h1;   // at the rect's low coordinate
    const float high = up ? h1 : h0;  // at its high one
    const auto [u0, v0, u1, v1] = *r;
    const auto lift = [](float h) { return std::max(h, 0.02F); };
    if (along_u) {
        ramp(p, u0, u1, v0, v1, low, high);
    } else {
        solid(p, {{{u0, 0, v0}, {u1, 0, v0}, {u1, 0, v1}, {u0, 0, v1}}},
              {{{u0, lift(low), v0}, {u1, lift(low), v0}, {u1, lift(high), v1}, {u0, lift(high), v1}}});
    }
    return true;
}

// A flight of n steps cut into n − 1 treads along the axis it falls along.
bool stairs(Part& p, const Json& m) {
    const auto r = rect_of(m);
    if (!r) return false;
    const float h = number(m, "h", 0.0F);
    const int n = std::max(static_cast<int>(number(m, "steps", 2.0F)), 2);
    const std::string fall = text(m, "fall");
    const bool along_u = !fall.empty() && fall[0] == 'u';
    const bool plus = !fall.empty() && fall.back() == '+';
    const auto [u0, v0, u1, v1] = *r;
    const float from = along_u ? u0 : v0;
    const float step = ((along_u ? u1 : v1) - from) / static_cast<float>(n - 1);
    for (int i = 0; i < n - 1; ++i) {
        const float top = plus ? h * static_cast<float>(n - 1 - i) / static_cast<float>(n) : h * static_cast<float>(i + 1) / static_cast<float>(n);
        const float a = from + step * static_cast<float>(i);
        const float b = a + step;
        if (along_u) block(p, {a, 0.0F, v0}, {b, top, v1});
        else block(p, {u0, 0.0F, a}, {u1, top, b});
    }
    return true;
}

// A hollow in the slab: a flat bottom `depth` down, its sides sloping over `slope` metres in
// from the rect's edges, every face turned to the hollow.
bool pit(Part& p, const Json& m) {
    const auto r = rect_of(m);
    if (!r) return false;
    const float depth = std::max(number(m, "depth", 0.0F), 0.02F);
    const auto [u0, v0, u1, v1] = *r;
    const float widest = std::max(std::min(u1 - u0, v1 - v0) * 0.5F - 0.01F, 0.0F);
    const float slope = std::clamp(number(m, "slope", 0.0F), 0.0F, widest);
    const float d = -depth;
    const std::array<glm::vec3, 4> rim{{{u0, 0, v0}, {u1, 0, v0}, {u1, 0, v1}, {u0, 0, v1}}};
    const std::array<glm::vec3, 4> floor{{{u0 + slope, d, v0 + slope}, {u1 - slope, d, v0 + slope}, {u1 - slope, d, v1 - slope},
                                          {u0 + slope, d, v1 - slope}}};
    const glm::vec3 earth{(u0 + u1) * 0.5F, d - 10.0F, (v0 + v1) * 0.5F};
    p.quad(floor[0], floor[1], floor[2], floor[3], earth, WHITE);
    // Each side's ground lies out past its rim edge and down.
    const std::array<glm::vec3, 4> outward{{{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}}};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const glm::vec3 ground = (rim[i] + rim[j]) * 0.5F + outward[i] + glm::vec3(0.0F, d * 0.5F, 0.0F);
        p.quad(rim[i], rim[j], floor[j], floor[i], ground, WHITE);
    }
    return true;
}

// A round-ish bar whose top runs from `from` to `to`, on a post at each end.
bool rail(Part& p, const Json& m) {
    const auto f = m.find("from");
    const auto t = m.find("to");
    if (f == m.end() || t == m.end() || !numbers(*f, 3) || !numbers(*t, 3)) return false;
    const glm::vec3 a{(*f)[0].get<float>(), (*f)[2].get<float>(), (*f)[1].get<float>()};
    const glm::vec3 b{(*t)[0].get<float>(), (*t)[2].get<float>(), (*t)[1].get<float>()};
    glm::vec2 along{b.x - a.x, b.z - a.z};
    const float length = glm::length(along);
    if (length < 0.1F) return false;
    along /= length;
    const glm::vec3 side = glm::vec3(-along.y, 0.0F, along.x) * 0.03F;
    const glm::vec3 bar{0.0F, 0.05F, 0.0F};
    const glm::vec3 inside = (a + b) * 0.5F - bar * 0.5F;
    p.quad(a + side, b + side, b - side, a - side, inside, WHITE);
    p.quad(a + side - bar, b + side - bar, b - side - bar, a - side - bar, inside, WHITE);
    p.quad(a + side, b + side, b + side - bar, a + side - bar, inside, WHITE);
    p.quad(a - side, b - side, b - side - bar, a - side - bar, inside, WHITE);
    // The posts stand a little in from each end.
    const glm::vec3 in{along.x * 0.2F, 0.0F, along.y * 0.2F};
    for (const glm::vec3& end : {a + in, b - in}) {
        const float top = std::max(end.y - 0.05F, 0.05F);
        block(p, {end.x - 0.03F, 0.0F, end.z - 0.03F}, {end.x + 0.03F, top, end.z + 0.03F});
    }
    return true;
}

bool add_module(Part& p, const Json& m) {
    const std::string type = text(m, "type");
    if (type == "prism") return prism(p, m);
    if (type == "wedge") return wedge(p, m);
    if (type == "stairs") return stairs(p, m);
    if (type == "pit") return pit(p, m);
    if (type == "rail") return rail(p, m);
    return false;
}

bool write_model(const std::filesystem::path& data_dir, const std::string& name, const Part& part) {
    SceneBuild scene({{"skate", aiColor4D(0.6F, 0.59F, 0.56F, 1.0F)}});
    const std::array<std::string, 3> nodes{name + "_lod0", name + "_lod1", name + "_collision"};
    for (const std::string& n : nodes) scene.node(n, glm::vec3(0.0F), {scene.mesh(part.mesh, n, 0)});
    const std::string relative = std::string(PITCH_MODEL_DIR) + "/" + name + ".glb";
    if (!export_glb(*scene.finish(), data_dir, relative)) return false;
    const std::array<const char*, 3> names{nodes[0].c_str(), nodes[1].c_str(), nodes[2].c_str()};
    return model_reads_back(data_dir, relative, names);
}

}  // namespace

std::filesystem::path default_skateparks_file() { return std::filesystem::path(CITYGEN_GAME_DATA) / "skateparks.json"; }

bool write_surveyed_skateparks(const std::filesystem::path& data_dir, const std::filesystem::path& table) {
    const std::optional<Json> doc = engine::io::read_json(table, LOG);
    if (!doc || !doc->is_object()) {
        engine::log::warning(LOG, "skateparks : table illisible, aucun modèle relevé écrit");
        return true;
    }
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        const Json& entry = it.value();
        if (!entry.is_object()) continue;
        std::string name = text(entry, "model");
        if (name.empty()) name = "skate_" + it.key();
        // A model name becomes a file name: only plain names are written.
        if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            engine::log::warning(LOG, "skateparks : nom de modèle refusé « " + name + " »");
            continue;
        }
        const auto modules = entry.find("modules");
        if (modules == entry.end() || !modules->is_array()) continue;
        Part part;
        for (const Json& m : *modules) {
            if (!m.is_object() || !add_module(part, m)) {
                engine::log::warning(LOG, "skateparks : module ignoré dans " + it.key() + " (« " + (m.is_object() ? text(m, "name") : "") + " »)");
            }
        }
        if (part.mesh.positions.empty()) continue;
        if (!write_model(data_dir, name, part)) return false;
    }
    return true;
}

bool write_skate_models(const std::filesystem::path& data_dir) {
    for (const Module& m : MODULES) {
        Part part;
        m.build(part);
        if (!write_model(data_dir, m.name, part)) return false;
    }
    return write_surveyed_skateparks(data_dir, default_skateparks_file());
}

}  // namespace citygen

#include "tools/citygen/landmark_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "tools/citygen/chateau_atlas.h"
#include "tools/citygen/model_mesh.h"
#include "tools/citygen/solid_shapes.h"

namespace citygen {

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

enum class Kind { CRANE, CASTLE, TOWER, HALL, OPEN_HALL, CHURCH, CAROUSEL, ELEPHANT, RINGS, SQUARE, MALL, MIRROR, COLUMN, GATE, STATUE };

// One landmark's massing: its main block `w` east by `d` north and `h` high, turned `turn`
// degrees counter-clockwise, and its materials (the first the walls, the second the roof).
struct LandmarkMassing {
    const char* id;
    const char* file;  // under LANDMARK_MODEL_DIR
    Kind kind;
    float w, d, h, turn;
    std::vector<const char*> materials;
};

const std::vector<LandmarkMassing>& massings() {
    static const std::vector<LandmarkMassing> table = {
        {"grue_titan_jaune", "grue_titan/grue_titan_jaune.glb", Kind::CRANE, 56, 8, 48, 0, {"grue_peinture_jaune", "acier"}},
        {"grue_titan_grise", "grue_titan/grue_titan_grise.glb", Kind::CRANE, 56, 8, 48, 0, {"grue_peinture_grise", "acier"}},
        {"chateau_ducs", "chateau_ducs/chateau.glb", Kind::CASTLE, 0, 0, 16, 0, {"granit", "ardoise", "tuffeau"}},
        {"tour_bretagne", "tour_bretagne/tour_bretagne.glb", Kind::TOWER, 32, 26, 144, 80, {"beton", "vitrage"}},
        {"lieu_unique", "lieu_unique/lieu_unique.glb", Kind::HALL, 80, 30, 15, 65, {"stone", "blue", "pink", "cream", "gold", "lucarne"}},
        {"nefs", "nefs/nefs.glb", Kind::OPEN_HALL, 140, 40, 20, 15, {"acier", "roof", "vitrage"}},
        {"carrousel", "carrousel/carrousel.glb", Kind::CAROUSEL, 25, 25, 25, 0, {"acier", "bois", "roof"}},
        {"grand_elephant", "grand_elephant/grand_elephant.glb", Kind::ELEPHANT, 8, 21, 12, 0, {"wood", "wood_dark", "gold", "lantern"}},
        {"gare_nantes", "gare_nantes/gare_nantes.glb", Kind::HALL, 150, 18, 14, 5, {"pierre", "ardoise", "vitrage"}},
        {"cathedrale", "cathedrale/cathedrale.glb", Kind::CHURCH, 100, 34, 37, 25, {"tuffeau", "ardoise", "tuffeau_old"}},
        {"hangar_bananes", "hangar_bananes/hangar_bananes.glb", Kind::HALL, 100, 20, 8, 45, {"beton", "toiture", "enseigne"}},
        {"anneaux_pelmor", "anneaux_pelmor/anneaux_pelmor.glb", Kind::RINGS, 4, 4, 4, 0, {"acier"}},
        {"saint_nicolas", "saint_nicolas/saint_nicolas.glb", Kind::CHURCH, 62, 22, 30, 10, {"tuffeau", "spire_stone", "granite"}},
        {"sainte_croix", "sainte_croix/sainte_croix.glb", Kind::CHURCH, 46, 20, 18, 0, {"tuffeau", "ardoise", "clock", "angel", "gold"}},
        {"theatre_graslin", "theatre_graslin/theatre_graslin.glb", Kind::HALL, 40, 30, 22, 15, {"tuffeau", "granite", "column", "carved", "statue", "cream", "gold"}},
        {"place_royale", "place_royale/place_royale.glb", Kind::SQUARE, 80, 66, 0, 10, {"pavage", "granite", "bronze"}},
        {"palais_bourse", "palais_bourse/palais_bourse.glb", Kind::HALL, 42, 22, 20, 10, {"tuffeau", "ardoise", "tuffeau_clair", "tuffeau_ombre", "statue", "granite"}},
        {"palais_justice", "palais_justice/palais_justice.glb", Kind::HALL, 110, 44, 26, 10, {"noir", "vitrage"}},
        {"memorial_abolition", "memorial_abolition/memorial_abolition.glb", Kind::SQUARE, 90, 12, 0, 8, {"beton", "verre"}},
        {"passage_pommeraye", "passage_pommeraye/passage_pommeraye.glb", Kind::HALL, 12, 68, 14, 0, {"tuffeau", "verriere", "boiseries"}},
        {"musee_arts", "musee_arts/musee_arts.glb", Kind::HALL, 70, 44, 20, 90, {"tuffeau", "verriere", "beton"}},
        {"halles_alstom", "halles_alstom/halles_alstom.glb", Kind::HALL, 110, 55, 15, 10, {"acier", "toiture", "vitrage"}},
        {"miroir_eau", "miroir_eau/miroir_eau.glb", Kind::MIRROR, 100, 36, 0, 0, {"miroir_dalle", "miroir_buse"}},
        {"centre_beaulieu", "centre_beaulieu/centre_beaulieu.glb", Kind::MALL, 185, 101, MALL_ROOF, 0, {"facade", "toiture", "parking", "galerie"}},
        {"saint_clement", "eglises/saint_clement.glb", Kind::CHURCH, 46, 18, 22, 10, {"pierre", "ardoise"}},
        {"saint_similien", "eglises/saint_similien.glb", Kind::CHURCH, 50, 20, 25, 20, {"pierre", "ardoise"}},
        {"saint_donatien", "eglises/saint_donatien.glb", Kind::CHURCH, 70, 24, 24, 45, {"pierre", "ardoise"}},
        {"bon_port", "eglises/bon_port.glb", Kind::TOWER, 34, 34, 30, 60, {"pierre", "ardoise"}},
        {"saint_jacques", "eglises/saint_jacques.glb", Kind::CHURCH, 40, 16, 20, 10, {"pierre", "ardoise"}},
        {"colonne_louis_xvi", "lieux/colonne_louis_xvi.glb", Kind::COLUMN, 4, 4, 28, 0, {"pierre", "bronze"}},
        {"porte_saint_pierre", "lieux/porte_saint_pierre.glb", Kind::GATE, 14, 7, 12, 0, {"pierre", "ardoise"}},
        {"statue_anne_de_bretagne", "lieux/statue_anne_de_bretagne.glb", Kind::STATUE, 3, 3, 6, 0, {"pierre", "bronze"}},
    };
    return table;
}

constexpr vec4 WHITE{1, 1, 1, 1};

// The model point of the plan point (x, y) at height h.
vec3 at(vec2 p, float h) { return {p.x, h, -p.y}; }

vec2 turned(vec2 p, float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
}

// The corners of a block w by d about centre c, turned, counter-clockwise in the plan.
std::vector<vec2> block(vec2 c, float w, float d, float turn) {
    std::vector<vec2> out;
    for (const vec2 k : {vec2{-0.5f, -0.5f}, vec2{0.5f, -0.5f}, vec2{0.5f, 0.5f}, vec2{-0.5f, 0.5f}}) {
        out.push_back(c + turned({k.x * w, k.y * d}, turn));
    }
    return out;
}

// An upright prism over a convex plan polygon, closed top and bottom.
void prism(Part& p, const std::vector<vec2>& poly, float z0, float z1) {
    vec2 mid{0, 0};
    for (const vec2 q : poly) mid += q;
    mid /= static_cast<float>(poly.size());
    const vec3 inside = at(mid, 0.5f * (z0 + z1));
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        p.quad(at(a, z0), at(b, z0), at(b, z1), at(a, z1), inside, WHITE);
        p.tri(at(mid, z1), at(a, z1), at(b, z1), inside, WHITE);
        p.tri(at(mid, z0), at(a, z0), at(b, z0), inside, WHITE);
    }
}

// A gable roof over a block w by d (ridge along the longer side) from height z to z + rise.
void gable(Part& p, vec2 c, float w, float d, float turn, float z, float rise) {
    const bool along_x = w >= d;
    const float l = 0.5f * (along_x ? w : d), s = 0.5f * (along_x ? d : w);
    auto pt = [&](float u, float v) { return c + turned(along_x ? vec2{u, v} : vec2{v, u}, turn); };
    const vec3 inside = at(c, z + 0.3f * rise);
    const vec3 r0 = at(pt(-l, 0), z + rise), r1 = at(pt(l, 0), z + rise);
    p.quad(at(pt(-l, -s), z), at(pt(l, -s), z), r1, r0, inside, WHITE);
    p.quad(at(pt(-l, s), z), at(pt(l, s), z), r1, r0, inside, WHITE);
    p.tri(at(pt(-l, -s), z), at(pt(-l, s), z), r0, inside, WHITE);
    p.tri(at(pt(l, -s), z), at(pt(l, s), z), r1, inside, WHITE);
    p.quad(at(pt(-l, -s), z), at(pt(l, -s), z), at(pt(l, s), z), at(pt(-l, s), z), inside + vec3(0, rise, 0), WHITE);
}

std::vector<vec2> ring(vec2 c, float r, int sides) {
    std::vector<vec2> out;
    for (int i = 0; i < sides; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(sides);
        out.push_back(c + vec2{r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

// A run of wall from a to b, `thick` wide, from z0 to z1.
void wall(Part& p, vec2 a, vec2 b, float thick, float z0, float z1) {
    const vec2 along = glm::normalize(b - a);
    const vec2 side = vec2{-along.y, along.x} * (0.5f * thick);
    prism(p, {a - side, b - side, b + side, a + side}, z0, z1);
}

// The near massing: one part per material the landmark names.
void near_massing(const LandmarkMassing& s, std::vector<Part>& m) {
    const std::size_t n = m.size();
    Part& walls = m[0];
    Part& roof = m[std::min<std::size_t>(1, n - 1)];
    auto detail = [&](std::size_t k) -> Part& { return m[std::min(k, n - 1)]; };
    const vec2 o{0, 0};
    switch (s.kind) {
    case Kind::CRANE: {
        // A portal on four legs, a lattice mast, the jib east and the counter-jib west.
        for (const vec2 leg : {vec2{-5, -5}, vec2{5, -5}, vec2{5, 5}, vec2{-5, 5}}) prism(walls, block(leg, 1.2f, 1.2f, 0), 0, 12);
        prism(walls, block(o, 12, 12, 0), 12, 14);
        prism(walls, block(o, 4, 4, 0), 14, s.h - 6);
        prism(walls, block(o, 7, 7, 0), s.h - 6, s.h - 2);
        prism(walls, block({s.w * 0.5f - 12, 0}, s.w - 24 + 12, 3, 0), s.h - 2, s.h);
        prism(detail(1), block({-14, 0}, 10, 6, 0), s.h - 6, s.h - 2);
        prism(detail(1), block({4, 0}, 4, 3, 0), s.h - 5, s.h - 2);
        break;
    }
    case Kind::CASTLE: {
        // Curtain walls round the courtyard with a tower at each turn, and the Grand Logis.
        const std::vector<vec2> corners = {{-62, -48}, {58, -56}, {70, 40}, {10, 66}, {-58, 44}};
        for (std::size_t i = 0; i < corners.size(); ++i) {
            wall(walls, corners[i], corners[(i + 1) % corners.size()], 4.0f, 0, s.h);
            prism(walls, ring(corners[i], 7.0f, 12), 0, s.h + 4);
            frustum(roof, at(corners[i], s.h + 4), 7.2f, 0.0f, 8.0f, 12, WHITE);
        }
        prism(detail(2), block({-10, 30}, 50, 14, 8), 0, 20);
        gable(roof, {-10, 30}, 50, 14, 8, 20, 9);
        break;
    }
    case Kind::TOWER: {
        prism(walls, block(o, s.w, s.d, s.turn), 0, s.h);
        if (s.id == std::string_view("bon_port")) {
            // The dome on its drum.
            prism(walls, ring(o, 12, 16), s.h, s.h + 8);
            frustum(roof, at(o, s.h + 8), 12.5f, 3.0f, 14.0f, 16, WHITE);
            frustum(roof, at(o, s.h + 22), 2.0f, 0.0f, 6.0f, 8, WHITE);
        } else {
            prism(roof, block(o, s.w - 2, s.d - 2, s.turn), s.h, s.h + 4);
        }
        break;
    }
    case Kind::HALL: {
        prism(walls, block(o, s.w, s.d, s.turn), 0, s.h);
        gable(roof, o, s.w, s.d, s.turn, s.h, std::min(s.w, s.d) * 0.25f);
        // A cornice, then small pieces of each further material along the front.
        prism(detail(2), block(o, s.w + 1, s.d + 1, s.turn), s.h - 1.2f, s.h - 0.6f);
        for (std::size_t k = 3; k < n; ++k) {
            const float x = -0.4f * s.w + 0.8f * s.w * static_cast<float>(k - 3) / static_cast<float>(std::max<std::size_t>(1, n - 3));
            const vec2 c = turned({x, -0.5f * s.d - 0.4f}, s.turn);
            prism(m[k], block(c, 2.0f, 0.8f, s.turn), 0.5f * s.h, 0.5f * s.h + 2.5f);
        }
        if (s.id == std::string_view("lieu_unique")) {
            // The LU tower and its lantern, north of the factory.
            const vec2 t{30.3f, 100.1f};
            prism(walls, block(t, 12, 12, s.turn), 0, 38);
            frustum(detail(4), at(t, 38), 5.0f, 1.0f, 8.0f, 12, WHITE);
        }
        break;
    }
    case Kind::OPEN_HALL: {
        // A roof on steel posts, open on every side: what stands under it is seen from the street.
        const int along = 8, across = 3;
        for (int i = 0; i < along; ++i) {
            for (int j = 0; j < across; ++j) {
                const vec2 post{-0.5f * s.w + s.w * static_cast<float>(i) / static_cast<float>(along - 1),
                                -0.5f * s.d + s.d * static_cast<float>(j) / static_cast<float>(across - 1)};
                prism(walls, block(turned(post, s.turn), 0.8f, 0.8f, s.turn), 0, s.h);
            }
        }
        prism(walls, block(o, s.w, s.d, s.turn), s.h - 1.0f, s.h);
        gable(roof, o, s.w, s.d, s.turn, s.h, std::min(s.w, s.d) * 0.25f);
        // The glazed strip along the ridge.
        if (n > 2) prism(detail(2), block(o, s.w - 2.0f, 2.0f, s.turn), s.h + std::min(s.w, s.d) * 0.25f, s.h + std::min(s.w, s.d) * 0.25f + 0.4f);
        break;
    }
    case Kind::CHURCH: {
        // The nave with its roof, the choir's apse east and the west front's towers.
        prism(walls, block(o, s.w, s.d, s.turn), 0, s.h);
        gable(roof, o, s.w, s.d, s.turn, s.h, 0.45f * s.d);
        prism(walls, ring(turned({0.5f * s.w, 0}, s.turn), 0.45f * s.d, 10), 0, 0.8f * s.h);
        const bool two = s.id == std::string_view("cathedrale");
        // The cathedral's west front stands apart, on its own block.
        const vec2 front = two ? vec2{-90.8f, -44.5f} : turned({-0.5f * s.w - 5, 0}, s.turn);
        if (two) prism(walls, block(front, 22, 40, s.turn), 0, 0.8f * s.h);
        for (const float side : two ? std::vector<float>{-12.0f, 12.0f} : std::vector<float>{0.0f}) {
            const vec2 t = front + turned({0, side}, s.turn);
            const float tower = two ? 63.0f : 2.2f * s.h;
            prism(walls, block(t, 10, 10, s.turn), 0, tower);
            if (!two) frustum(roof, at(t, tower), 5.5f, 0.0f, 0.9f * s.h, 8, WHITE);
        }
        for (std::size_t k = 2; k < n; ++k) {
            const vec2 c = front + turned({-5.6f, 0}, s.turn);
            prism(m[k], block(c, 2.0f, 2.0f, s.turn), 8.0f + 3.0f * static_cast<float>(k), 10.0f + 3.0f * static_cast<float>(k));
        }
        break;
    }
    case Kind::CAROUSEL: {
        frustum(walls, at(o, 0), 12.5f, 12.5f, 1.0f, 24, WHITE);
        frustum(detail(1), at(o, 1), 11.0f, 11.0f, 7.0f, 24, WHITE);
        frustum(detail(1), at(o, 8), 9.0f, 9.0f, 7.0f, 20, WHITE);
        frustum(walls, at(o, 15), 10.0f, 10.0f, 1.0f, 24, WHITE);
        frustum(detail(2), at(o, 16), 10.0f, 1.0f, 9.0f, 24, WHITE);
        break;
    }
    case Kind::ELEPHANT: {
        // Four legs, the body, the head and trunk north, the howdah with its lanterns.
        for (const vec2 leg : {vec2{-2.5f, -6}, vec2{2.5f, -6}, vec2{2.5f, 5}, vec2{-2.5f, 5}}) frustum(walls, at(leg, 0), 1.3f, 1.1f, 6.0f, 10, WHITE);
        blob(walls, at({0, -0.5f}, 7.5f), {4.0f, 3.0f, 8.5f}, 6, 12, WHITE);
        blob(detail(1), at({0, 8.5f}, 8.5f), {2.6f, 2.6f, 2.6f}, 5, 10, WHITE);
        strut(detail(1), at({0, 10.5f}, 8.0f), at({0, 12.5f}, 2.5f), 0.8f, 0.4f, 8, WHITE);
        prism(detail(2), block({0, -1}, 6, 9, 0), 10.4f, 11.0f);
        for (const vec2 c : {vec2{-2.6f, -5}, vec2{2.6f, -5}, vec2{-2.6f, 3}, vec2{2.6f, 3}}) prism(detail(3), block(c, 0.4f, 0.4f, 0), 11.0f, 11.6f);
        break;
    }
    case Kind::RINGS: {
        // Three rings on the quay, standing north-south.
        for (const float x : {-6.0f, 0.0f, 6.0f}) {
            const int sides = 16;
            for (int i = 0; i < sides; ++i) {
                const float a0 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(sides);
                const float a1 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i + 1) / static_cast<float>(sides);
                const vec3 p0{x, 2.0f + 1.9f * std::sin(a0), 1.9f * std::cos(a0)}, p1{x, 2.0f + 1.9f * std::sin(a1), 1.9f * std::cos(a1)};
                strut(walls, p0, p1, 0.12f, 0.12f, 6, WHITE);
            }
        }
        break;
    }
    case Kind::SQUARE: {
        // The paving, low enough to follow the ground, and a fountain or the memorial's glass blades.
        prism(walls, block(o, s.w, s.d, s.turn), -0.3f, 0.05f);
        if (s.id == std::string_view("place_royale")) {
            prism(detail(1), ring(o, 7.5f, 16), 0.05f, 0.6f);
            frustum(detail(1), at(o, 0.6f), 2.5f, 1.5f, 3.0f, 12, WHITE);
            frustum(detail(2), at(o, 3.6f), 0.8f, 0.5f, 3.0f, 8, WHITE);
        } else {
            for (int i = 0; i < 8; ++i) {
                const vec2 c = turned({-40.0f + 11.0f * static_cast<float>(i), 4.5f}, s.turn);
                prism(detail(1), block(c, 0.1f, 2.6f, s.turn + 20.0f), 0.05f, 2.4f);
            }
        }
        break;
    }
    case Kind::MIRROR:
    case Kind::MALL:
        break;  // built by their own functions
    case Kind::COLUMN: {
        prism(walls, block(o, 6, 6, 0), 0, 3);
        frustum(walls, at(o, 3), 1.3f, 1.1f, 22.0f, 16, WHITE);
        prism(walls, block(o, 3, 3, 0), 25, 26);
        frustum(detail(1), at(o, 26), 0.8f, 0.5f, 3.0f, 8, WHITE);
        break;
    }
    case Kind::GATE: {
        prism(walls, block({-4.5f, 0}, 5, s.d, 0), 0, s.h);
        prism(walls, block({4.5f, 0}, 5, s.d, 0), 0, s.h);
        prism(walls, block(o, s.w, s.d, 0), 7.5f, s.h);
        gable(roof, o, s.w, s.d, 0, s.h, 4);
        break;
    }
    case Kind::STATUE: {
        prism(walls, block(o, s.w, s.d, 0), 0, 2.5f);
        frustum(detail(1), at(o, 2.5f), 0.6f, 0.35f, 2.2f, 10, WHITE);
        blob(detail(1), at(o, 5.0f), {0.3f, 0.35f, 0.3f}, 4, 8, WHITE);
        break;
    }
    }
}

// The far block: the main mass under one material.
void far_massing(const LandmarkMassing& s, Part& p) {
    switch (s.kind) {
    case Kind::CRANE:
        prism(p, block({0, 0}, 8, 8, 0), 0, s.h - 2);
        prism(p, block({s.w * 0.5f - 12, 0}, s.w - 12, 3, 0), s.h - 2, s.h);
        break;
    case Kind::CASTLE:
        prism(p, {{-62, -48}, {58, -56}, {70, 40}, {10, 66}, {-58, 44}}, 0, s.h);
        break;
    case Kind::CAROUSEL: frustum(p, at({0, 0}, 0), 12.5f, 8.0f, s.h, 12, WHITE); break;
    case Kind::OPEN_HALL: prism(p, block({0, 0}, s.w, s.d, s.turn), s.h - 1.0f, s.h + 0.25f * std::min(s.w, s.d)); break;
    case Kind::ELEPHANT: prism(p, block({0, 0}, s.w, s.d, 0), 0, s.h); break;
    case Kind::RINGS: prism(p, block({0, 0}, 14, 4, 0), 0, 4); break;
    case Kind::SQUARE: prism(p, block({0, 0}, s.w, s.d, s.turn), -0.3f, 0.05f); break;
    case Kind::COLUMN: frustum(p, at({0, 0}, 0), 1.5f, 1.0f, s.h, 8, WHITE); break;
    case Kind::STATUE: prism(p, block({0, 0}, s.w, s.d, 0), 0, s.h); break;
    default:
        prism(p, block({0, 0}, s.w, s.d, s.turn), 0, s.h + (s.kind == Kind::CHURCH ? 0.3f * s.d : 0.0f));
        break;
    }
}

// The base colour of a landmark material by its name: the stone, slate, paint or metal it
// stands for, kept below white so that the sunlit model shows its colour. Names not listed
// take a mid grey.
vec4 colour_of(std::string_view name) {
    static const struct {
        const char* name;
        vec4 colour;
    } table[] = {
        {"grue_peinture_jaune", {0.80f, 0.60f, 0.08f, 1}}, {"grue_peinture_grise", {0.42f, 0.44f, 0.46f, 1}},
        {"acier", {0.36f, 0.38f, 0.40f, 1}}, {"granit", {0.50f, 0.48f, 0.45f, 1}}, {"granite", {0.50f, 0.48f, 0.45f, 1}},
        {"ardoise", {0.24f, 0.26f, 0.30f, 1}}, {"toiture", {0.30f, 0.30f, 0.32f, 1}}, {"roof", {0.32f, 0.33f, 0.35f, 1}},
        {"tuffeau", {0.72f, 0.67f, 0.56f, 1}}, {"tuffeau_old", {0.62f, 0.58f, 0.49f, 1}}, {"tuffeau_clair", {0.76f, 0.71f, 0.60f, 1}},
        {"tuffeau_ombre", {0.55f, 0.51f, 0.43f, 1}}, {"pierre", {0.64f, 0.61f, 0.54f, 1}}, {"stone", {0.64f, 0.61f, 0.54f, 1}},
        {"spire_stone", {0.58f, 0.56f, 0.51f, 1}}, {"beton", {0.55f, 0.55f, 0.53f, 1}}, {"vitrage", {0.28f, 0.36f, 0.42f, 1}},
        {"verre", {0.30f, 0.40f, 0.45f, 1}}, {"verriere", {0.40f, 0.48f, 0.52f, 1}}, {"wood", {0.45f, 0.31f, 0.18f, 1}},
        {"wood_dark", {0.30f, 0.20f, 0.12f, 1}}, {"bois", {0.45f, 0.31f, 0.18f, 1}}, {"boiseries", {0.40f, 0.28f, 0.17f, 1}},
        {"gold", {0.72f, 0.56f, 0.20f, 1}}, {"bronze", {0.40f, 0.30f, 0.18f, 1}}, {"lantern", {0.85f, 0.70f, 0.40f, 1}},
        {"blue", {0.22f, 0.35f, 0.60f, 1}}, {"pink", {0.75f, 0.50f, 0.52f, 1}}, {"cream", {0.78f, 0.72f, 0.58f, 1}},
        {"noir", {0.12f, 0.12f, 0.13f, 1}}, {"pavage", {0.52f, 0.50f, 0.46f, 1}},
    };
    for (const auto& t : table) {
        if (name == t.name) return t.colour;
    }
    return {0.55f, 0.53f, 0.50f, 1};
}

std::vector<NamedMaterial> materials_of(const LandmarkMassing& s) {
    std::vector<NamedMaterial> out;
    for (const char* m : s.materials) {
        const vec4 c = colour_of(m);
        out.push_back({m, {c.r, c.g, c.b, c.a}});
    }
    return out;
}

// The château's meshes sample its atlas ("chateau_atlas"), each in its material's band.
void chateau_uvs(SceneBuild& b, unsigned mesh, const Part& part, std::string_view material) {
    std::vector<vec2> uvs;
    uvs.reserve(part.mesh.positions.size());
    for (const vec3& p : part.mesh.positions) uvs.push_back(chateau_atlas_uv(chateau_band(material), p));
    b.set_image_uvs(mesh, uvs);
}

void add_levels(const LandmarkMassing& s, SceneBuild& b, std::vector<std::string>& names) {
    std::vector<Part> parts(s.materials.size());
    near_massing(s, parts);
    std::vector<unsigned> meshes;
    const std::string near = std::string(s.id) + "_lod0", far = std::string(s.id) + "_lod1";
    const bool atlas = s.kind == Kind::CASTLE;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].mesh.empty()) continue;
        meshes.push_back(b.mesh(parts[k].mesh, near + "_" + s.materials[k], static_cast<unsigned>(k), parts[k].colors));
        if (atlas) chateau_uvs(b, meshes.back(), parts[k], s.materials[k]);
    }
    b.node(near, {0, 0, 0}, meshes);
    Part block_part;
    far_massing(s, block_part);
    const unsigned block = b.mesh(block_part.mesh, far, 0, block_part.colors);
    if (atlas) chateau_uvs(b, block, block_part, s.materials[0]);
    b.node(far, {0, 0, 0}, {block});
    names.push_back(near);
    names.push_back(far);
}

// A slab over the plan quad q (counter-clockwise) whose top stands at top[i] over corner i, thick
// `thick` below it: a ramp when the tops differ.
void sloped_slab(Part& p, const std::array<vec2, 4>& q, const std::array<float, 4>& top, float thick) {
    vec2 mid{0, 0};
    float mean = 0;
    for (int i = 0; i < 4; ++i) {
        mid += 0.25f * q[i];
        mean += 0.25f * top[i];
    }
    const vec3 inside = at(mid, mean - 0.5f * thick);
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        p.quad(at(q[i], top[i] - thick), at(q[j], top[j] - thick), at(q[j], top[j]), at(q[i], top[i]), inside, WHITE);
    }
    p.quad(at(q[0], top[0]), at(q[1], top[1]), at(q[2], top[2]), at(q[3], top[3]), inside, WHITE);
    p.quad(at(q[0], top[0] - thick), at(q[1], top[1] - thick), at(q[2], top[2] - thick), at(q[3], top[3] - thick), inside, WHITE);
}

// The ramps from the west and south halls up to the gallery: each rises along x (west) or y
// (south) from the car-park floor to the gallery floor through an opening in the slab.
struct MallRamp {
    float x0, x1, y0, y1;  // plan extent
    bool along_x;          // rises toward x1 (else toward y1)
    float open_from;       // where the slab's opening over it starts, along its rise
};
constexpr std::array<MallRamp, 2> MALL_RAMPS{{{-71.5f, -47.0f, -20.5f, -10.5f, true, -60.0f}, {1.5f, 10.5f, -32.5f, -13.5f, false, -24.0f}}};

bool under_ramp(vec2 p, float margin) {
    for (const MallRamp& r : MALL_RAMPS) {
        if (p.x > r.x0 - margin && p.x < r.x1 + margin && p.y > r.y0 - margin && p.y < r.y1 + margin) return true;
    }
    return false;
}

// The block of the car park's stall rows and their aisles, from the north door to the west
// aisle, in the turned grid the stalls of data/interieurs/centre_beaulieu.json are laid on: the
// square pillar grid would stand in its stalls and aisles, so it has no pillar there.
bool in_stall_rows(vec2 p) {
    constexpr vec2 origin{-159.18f, -6.29f}, u_axis{0.8746597f, 0.4847374f}, v_axis{0.4847374f, -0.8746597f};
    const vec2 d = p - origin;
    const float u = glm::dot(d, u_axis), v = glm::dot(d, v_axis);
    return u > 98.0f && u < 183.0f && v > -2.0f && v < 54.0f;
}

void add_ramps(Part& p) {
    for (const MallRamp& r : MALL_RAMPS) {
        const std::array<vec2, 4> q{vec2{r.x0, r.y0}, vec2{r.x1, r.y0}, vec2{r.x1, r.y1}, vec2{r.x0, r.y1}};
        // The foot starts just under the car-park floor so that it rises out of it without a lip.
        const float low = -0.05f, high = MALL_SLAB_TOP;
        const std::array<float, 4> top = r.along_x ? std::array<float, 4>{low, high, high, low} : std::array<float, 4>{low, low, high, high};
        sloped_slab(p, q, top, 0.25f);
    }
}

// The gallery slab, from z0 to z1, over the bands y0..y1 of the plan between x -85 and 100,
// open over the ramps' upper parts.
void slab_band(Part& p, float y0, float y1, float z0, float z1) {
    std::vector<float> cuts{y0, y1};
    for (const MallRamp& r : MALL_RAMPS) {
        const float oy0 = r.along_x ? r.y0 : r.open_from, oy1 = r.y1;
        for (const float y : {oy0, oy1}) {
            if (y > y0 && y < y1) cuts.push_back(y);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const float a = cuts[k], b = cuts[k + 1], mid = 0.5f * (a + b);
        float x = -85.0f;
        std::vector<std::pair<float, float>> holes;
        for (const MallRamp& r : MALL_RAMPS) {
            const float ox0 = r.along_x ? r.open_from : r.x0, oy0 = r.along_x ? r.y0 : r.open_from;
            if (mid > oy0 && mid < r.y1) holes.emplace_back(ox0, r.x1);
        }
        std::sort(holes.begin(), holes.end());
        holes.emplace_back(100.0f, 100.0f);
        for (const auto& h : holes) {
            if (h.first > x) prism(p, {{x, a}, {h.first, a}, {h.first, b}, {x, b}}, z0, z1);
            x = std::max(x, h.second);
        }
    }
}

// Adds the triangles of `from` to `to`.
void append(Part& to, const Part& from) {
    const auto base = static_cast<unsigned>(to.mesh.positions.size());
    to.mesh.positions.insert(to.mesh.positions.end(), from.mesh.positions.begin(), from.mesh.positions.end());
    to.mesh.normals.insert(to.mesh.normals.end(), from.mesh.normals.begin(), from.mesh.normals.end());
    for (const unsigned i : from.mesh.indices) to.mesh.indices.push_back(base + i);
    to.colors.insert(to.colors.end(), from.colors.begin(), from.colors.end());
}

// The gallery slab from z0 to z1, open over the escalator's incline and the ramps' tops; the
// escalator's upper landing rests on it.
void mall_slab(Part& p, float z0, float z1) {
    prism(p, {{-85, -45}, {92, -45}, {100, -37}, {-85, -37}}, z0, z1);
    slab_band(p, -37, -4, z0, z1);
    prism(p, {{-85, 8}, {100, 8}, {100, 56}, {-85, 56}}, z0, z1);
    prism(p, {{-85, -4}, {-1, -4}, {-1, 8}, {-85, 8}}, z0, z1);
    prism(p, {{MALL_WELL_END, -4}, {100, -4}, {100, 8}, {MALL_WELL_END, 8}}, z0, z1);
}

// The mall: the car park under the gallery slab, the walls and the roof.
void add_mall(const LandmarkMassing& s, SceneBuild& b, std::vector<std::string>& names) {
    const std::vector<vec2> outline = {{-85, -45}, {92, -45}, {100, -37}, {100, 56}, {-85, 56}};
    Part floor, pillars, ceiling, gallery, ramps, walls, roof;
    // The car-park floor sits low so that it follows the ground and the sloped cut.
    prism(floor, outline, -0.4f, 0.02f);
    for (float x = -75; x <= 90; x += 15) {
        for (float y = -35; y <= 50; y += 11) {
            if (!under_ramp({x, y}, 0.5f) && !in_stall_rows({x, y})) prism(pillars, block({x, y}, 0.6f, 0.6f, 0), 0.02f, MALL_SLAB_BOTTOM);
        }
    }
    // The car-park ceiling under the slab has the slab's openings.
    mall_slab(ceiling, MALL_SLAB_BOTTOM - 0.05f, MALL_SLAB_BOTTOM);
    mall_slab(gallery, MALL_SLAB_BOTTOM, MALL_SLAB_TOP);
    add_ramps(ramps);
    // The upper walls (the car park stays open at the ground) and the roof.
    for (std::size_t i = 0; i < outline.size(); ++i) wall(walls, outline[i], outline[(i + 1) % outline.size()], 0.4f, MALL_SLAB_BOTTOM, MALL_ROOF - 0.5f);
    prism(roof, outline, MALL_ROOF - 0.5f, MALL_ROOF);
    // What walkers and cars meet: everything but the far version, which would close the gallery,
    // and the floor, whose few corners cannot follow the cut (the ground under it carries them).
    Part solid;
    for (const Part* piece : {&pillars, &gallery, &ramps, &walls, &roof}) append(solid, *piece);
    const std::string id = s.id;
    const struct {
        const char* name;
        Part* part;
        unsigned material;
    } pieces[] = {{"CentreBeaulieu_parking_sol", &floor, 2}, {"CentreBeaulieu_parking_piliers", &pillars, 2},
                  {"CentreBeaulieu_parking_plafond", &ceiling, 2}, {"CentreBeaulieu_galerie", &gallery, 3}, {"CentreBeaulieu_rampes", &ramps, 3},
                  {"centre_beaulieu_facade_lod0", &walls, 0}, {"centre_beaulieu_toiture_lod0", &roof, 1}};
    for (const auto& piece : pieces) {
        b.node(piece.name, {0, 0, 0}, {b.mesh(piece.part->mesh, piece.name, piece.material, piece.part->colors)});
        names.emplace_back(piece.name);
    }
    Part far;
    prism(far, outline, MALL_SLAB_BOTTOM, MALL_ROOF);
    b.node(id + "_lod1", {0, 0, 0}, {b.mesh(far.mesh, id + "_lod1", 1, far.colors)});
    names.push_back(id + "_lod1");
    b.node(id + "_collision", {0, 0, 0}, {b.mesh(solid.mesh, id + "_collision", 0, solid.colors)});
    names.push_back(id + "_collision");
}

// The water mirror: its paved slab over the outline and its nozzles flush with it.
void add_mirror(SceneBuild& b, std::vector<std::string>& names) {
    Part slab, nozzles;
    prism(slab, {{-50, -22}, {50, -22}, {50, 14}, {-50, 14}}, -0.15f, 0.0f);
    for (const auto& j : MIRROR_JETS) frustum(nozzles, at({j[0], j[1]}, -0.02f), 0.12f, 0.12f, 0.03f, 8, WHITE);
    b.node("miroir_dalle", {0, 0, 0}, {b.mesh(slab.mesh, "miroir_dalle", 0, slab.colors)});
    b.node("miroir_buse", {0, 0, 0}, {b.mesh(nozzles.mesh, "miroir_buse", 1, nozzles.colors)});
    names.emplace_back("miroir_dalle");
    names.emplace_back("miroir_buse");
}

}  // namespace

std::vector<std::string_view> landmark_model_files() {
    std::vector<std::string_view> out;
    for (const LandmarkMassing& s : massings()) out.emplace_back(s.file);
    return out;
}

bool write_landmark_models(const std::filesystem::path& data_dir) {
    for (const LandmarkMassing& s : massings()) {
        SceneBuild b(materials_of(s));
        std::vector<std::string> names;
        if (s.kind == Kind::MALL) add_mall(s, b, names);
        else if (s.kind == Kind::MIRROR) add_mirror(b, names);
        else add_levels(s, b, names);
        std::vector<const char*> nodes;
        for (const std::string& n : names) nodes.push_back(n.c_str());
        const std::string file = std::string(LANDMARK_MODEL_DIR) + "/" + s.file;
        if (!export_glb(*b.finish(), data_dir, file) || !model_reads_back(data_dir, file, nodes)) return false;
    }
    return write_chateau_material(data_dir);
}

}  // namespace citygen

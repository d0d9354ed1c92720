/*
 * Builds a flat sign from four child nodes, a panel, a coloured badge, a number and a destination
 * text, and fills them with the route to show. The first show_route call creates the nodes; later
 * calls only change texts and colours, then refit the destination to the room right of the badge.
 * Signs share one brightness gain, their font and their cached meshes and materials. set_night
 * changes that gain and recolours the destination of the signs now in the scene tree.
 */
#include "src/tram/destination_sign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/os/folders.h"
#include "engine/ui/font.h"
#include "src/systems/furniture_quality.h"

namespace game {

namespace {

// The depths rise from badge to destination to number, so each layer stands in front of the panel
// and the number in front of its badge, without coplanar faces flickering.
constexpr float BADGE_DEPTH = 0.004f;        // m toward the sign's face
constexpr float NUMBER_DEPTH = 0.008f;
constexpr float DESTINATION_DEPTH = 0.006f;
constexpr float LIGHT_NUMBER = 0.6f;         // luminance above which the number is black

// Materials and meshes are held weakly, so they live only as long as something else uses them,
// while the font stays loaded until clear(). The raw pointers in in_scene rely on each sign adding
// itself on entering the tree and removing itself on leaving.
struct Shared {
    float gain = DestinationSign::DAY_GAIN;
    std::vector<DestinationSign*> in_scene;
    std::map<std::string, std::weak_ptr<engine::Material>, std::less<>> materials;
    std::weak_ptr<engine::Mesh> panel_mesh, badge_mesh;
    std::shared_ptr<const engine::ui::Font> font;
};

Shared& shared() {
    static Shared s;
    return s;
}

const std::shared_ptr<const engine::ui::Font>& sign_font() {
    Shared& s = shared();
    if (!s.font) {
        const auto path = engine::os::Folders::data_path(DestinationSign::FONT);
        // A missing face leaves the font invalid with its own warning: the labels stay empty.
        s.font = std::make_shared<const engine::ui::Font>(path ? path->string() : std::string(DestinationSign::FONT));
    }
    return s.font;
}

std::shared_ptr<engine::Mesh> quad_mesh(std::weak_ptr<engine::Mesh>& cache, glm::vec2 size) {
    if (auto m = cache.lock()) return m;
    auto m = std::make_shared<engine::Mesh>();
    m->add_surface(engine::Label3D::quad(size));
    cache = m;
    return m;
}

void dress(engine::MeshInstance3D& part) {
    part.set_cast_shadows(engine::render::ShadowCasting::off);
    // The range scale is read once, when the part is built.
    part.set_visibility_range({0.0f, DestinationSign::VISIBLE_RANGE * static_cast<float>(FurnitureQuality::range_scale()), 0.0f, 0.0f});
}

float luminance(glm::vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

glm::vec4 amber(float gain) { return glm::vec4(DestinationSign::AMBER, 1.0f) * gain; }

}  // namespace

DestinationSign::DestinationSign(std::string name, const Settings& settings)
    : Node3D(std::move(name)), settings_(settings) {}

void DestinationSign::_enter_tree() {
    Node3D::_enter_tree();
    shared().in_scene.push_back(this);
}

void DestinationSign::_exit_tree() {
    auto& list = shared().in_scene;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Node3D::_exit_tree();
}

float DestinationSign::badge_x() const {
    if (!settings_.front) return 0.0f;
    return -settings_.size.x / 2 + 0.09f * settings_.size.y + badge_side() / 2;
}

// Returns the left and right limits of the text along x, not a width and height.
glm::vec2 DestinationSign::destination_room() const {
    const float h = settings_.size.y;
    return {badge_x() + badge_side() / 2 + 0.15f * h, settings_.size.x / 2 - 0.12f * h};
}

void DestinationSign::build() {
    Shared& s = shared();
    const float h = settings_.size.y;
    const float b = badge_side();

    panel_ = emplace_child<engine::MeshInstance3D>("Panneau", quad_mesh(s.panel_mesh, settings_.size));
    panel_->set_material_override(flat_material(glm::vec4(PANEL_COLOUR, 1.0f), true));
    dress(*panel_);

    badge_ = emplace_child<engine::MeshInstance3D>("Pastille", quad_mesh(s.badge_mesh, {b, b}));
    badge_material_ = flat_material(glm::vec4(1.0f), false);
    badge_->set_material_override(badge_material_);
    badge_->set_position({badge_x(), 0.0f, BADGE_DEPTH});
    dress(*badge_);

    // The font's 64 px em maps to the wanted letter height.
    const float number_height = 0.8f * b;
    number_ = emplace_child<engine::Label3D>(
        "Numero", sign_font(), engine::Label3DSettings{FONT_SIZE, number_height / FONT_SIZE, glm::vec4(1.0f), 0.5f});
    number_->set_position({badge_x(), 0.0f, NUMBER_DEPTH});
    dress(*number_);

    const float letter = h * settings_.text_scale;
    destination_ = emplace_child<engine::Label3D>(
        "Destination", sign_font(), engine::Label3DSettings{FONT_SIZE, letter / FONT_SIZE, amber(s.gain), 0.5f});
    const glm::vec2 room = destination_room();
    destination_->set_position({(room.x + room.y) / 2, 0.0f, DESTINATION_DEPTH});
    dress(*destination_);
}

void DestinationSign::show_route(std::string_view number, glm::vec4 colour, std::string_view destination) {
    if (!built()) build();
    number_->set_text(number);
    // Pure yellow has luminance 0.93 and gets a black number; pure red has 0.21 and gets a white
    // one.
    number_->set_modulate(luminance(colour) > LIGHT_NUMBER ? glm::vec4(0, 0, 0, 1) : glm::vec4(1.0f));
    // The material is swapped rather than edited, because other signs of the same colour share it.
    badge_material_ = flat_material(colour, false);
    badge_->set_material_override(badge_material_);
    badge_->set_visible(!number.empty());
    destination_->set_text(settings_.front ? destination : std::string_view{});
    fit_destination();
}

std::string DestinationSign::displayed() const { return destination_ ? destination_->text() : std::string(); }

// The x scale is room / wide whenever the text is too wide. Height stays full until the squeeze
// would fall below MIN_SQUEEZE, then both axes shrink. With a minimum of 0.7, a text of 2 m in 1 m
// of room gets squeeze 0.7 and shrink 0.714, so the scale is (0.5, 0.714).
glm::vec2 DestinationSign::fit_scale(float wide, float room) {
    if (wide <= room || wide <= 0.0f) return {1.0f, 1.0f};
    const float squeeze = std::max(room / wide, MIN_SQUEEZE);
    const float shrink = room / (wide * squeeze);
    return {squeeze * shrink, shrink};
}

void DestinationSign::fit_destination() {
    engine::Transform3D t = destination_->transform();
    // Starting again from the identity drops the previous text's scale and keeps the position.
    t.basis = glm::mat3(1.0f);
    if (!destination_->text().empty()) {
        const glm::vec2 room = destination_room();
        const glm::vec2 scale = fit_scale(destination_->measure_width(destination_->text()), room.y - room.x);
        t.basis = glm::mat3(glm::vec3(scale.x, 0, 0), glm::vec3(0, scale.y, 0), glm::vec3(0, 0, 1));
    }
    destination_->set_transform(t);
}

void DestinationSign::set_night(float level) {
    Shared& s = shared();
    const float g = DAY_GAIN + (NIGHT_GAIN - DAY_GAIN) * std::clamp(level, 0.0f, 1.0f);
    // Compares with the last gain applied, so slow changes add up until they pass the threshold.
    if (std::abs(g - s.gain) < 0.01f) return;
    s.gain = g;
    for (DestinationSign* sign : s.in_scene) {
        // A sign in the tree but not yet built has no label; build() gives it the current gain.
        if (sign->destination_) sign->destination_->set_modulate(amber(g));
    }
}

float DestinationSign::gain() { return shared().gain; }

std::string DestinationSign::html(glm::vec4 c) {
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // Eight hex digits and the terminator; the clamp keeps every channel to two digits.
    char text[9];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return text;
}

std::shared_ptr<engine::Material> DestinationSign::flat_material(glm::vec4 colour, bool lit) {
    // The suffix keeps lit and unshaded materials of one colour apart.
    const std::string key = html(colour) + (lit ? "l" : "");
    auto& slot = shared().materials[key];
    if (auto m = slot.lock()) return m;
    engine::render::StandardMaterial s;
    s.albedo_color = colour;
    s.unshaded = !lit;
    if (lit) s.roughness = PANEL_ROUGHNESS;
    auto m = std::make_shared<engine::Material>(s);
    slot = m;
    return m;
}

void DestinationSign::clear() {
    // in_scene is left alone, since signs still in the tree remove themselves on exit.
    Shared& s = shared();
    s.gain = DAY_GAIN;
    s.materials.clear();
    s.panel_mesh.reset();
    s.badge_mesh.reset();
    s.font.reset();
}

}  // namespace game

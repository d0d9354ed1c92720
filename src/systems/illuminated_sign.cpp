/*
 * Builds lit text signs from JSON entries and keeps one shared list of the light they throw on the
 * ground. A sign whose entry has a "light" adds its source on entering the tree and withdraws it
 * on leaving or destruction; other objects can do the same through register_source(). Both routes
 * pass through source_of(), which places the pool of light ahead of the face. Readers fetch
 * sources by area and watch the version to know when the list has changed. No lock guards the
 * list, so these calls belong on one thread.
 */
#include "src/systems/illuminated_sign.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/os/folders.h"
#include "engine/ui/font.h"
#include "src/systems/landmark_registry.h"

namespace game {
namespace {

// The owner is held through an ObjectRef, so a freed one can be recognised and dropped instead of
// dangling.
struct Registered {
    engine::ObjectRef<engine::Object> owner;
    SignSource source;
};

// Holds at most one entry per owner. Any change to the list must also move the version, or readers
// keep showing the old light.
struct Signs {
    std::vector<Registered> list;
    uint64_t version = 0;
};

Signs& signs() {
    static Signs s;
    return s;
}

SignSource source_of(const SignLight& light) {
    // The face looks along the heading: the pool stands a third of its reach in front of it.
    const glm::vec2 ahead(std::sin(light.heading), -std::cos(light.heading));
    SignSource s;
    // With heading 0 (north, −z) and a reach of 10 m, the pool's centre lies 3.5 m north of the
    // sign.
    s.pos = glm::vec2(light.position.x, light.position.z) + ahead * (0.35F * light.reach);
    s.color = light.color;
    s.intensity = light.intensity;
    s.reach = light.reach;
    s.half_length = light.half_length;
    s.yaw = light.heading + 1.5707963267948966F;
    return s;
}

using engine::io::Json;

const std::shared_ptr<const engine::ui::Font>& sign_font() {
    // Shared by all signs and loaded with the first one. The pointer is set even when the face is
    // missing, so loading is attempted once.
    static std::shared_ptr<const engine::ui::Font> font;
    if (!font) {
        const auto path = engine::os::Folders::data_path(IlluminatedSign::FONT);
        // A missing face leaves the font invalid with its own warning: the letters stay empty.
        font = std::make_shared<const engine::ui::Font>(path ? path->string() : std::string(IlluminatedSign::FONT));
    }
    return font;
}

double number_in(const Json& o, const char* key, double fallback) {
    if (!o.is_object()) return fallback;
    return LandmarkRegistry::number(o, key).value_or(fallback);
}

engine::Label3DSettings settings_of(const Json& entry) {
    // The clamp keeps a zero or negative height from giving an empty or mirrored scale. The
    // default 0.8 gives 0.8 / (0.7 × 64), about 0.018.
    const double letter = std::clamp(number_in(entry, "letter_m", 0.8), 0.01, 50.0);
    return engine::Label3DSettings{IlluminatedSign::FONT_SIZE, static_cast<float>(letter / (0.7 * IlluminatedSign::FONT_SIZE)),
                                   glm::vec4(IlluminatedSign::color_of(entry) * IlluminatedSign::DAY_ALBEDO, 1.0F), 0.5F};
}

}  // namespace

// The base is built before the members, so settings_of() reads the parameter before it is moved
// from. The colour then reads the member, so entry_ must stay declared ahead of color_.
IlluminatedSign::IlluminatedSign(Json entry)
    : Label3D(NODE_NAME, sign_font(), settings_of(entry)), entry_(std::move(entry)), color_(color_of(entry_)) {
    set_text(entry_.is_object() && entry_.contains("text") && entry_["text"].is_string() ? entry_["text"].get<std::string>() : std::string());
    set_cast_shadows(engine::render::ShadowCasting::off);
}

// Covers a sign destroyed without leaving the tree first; unregistering twice does nothing more.
IlluminatedSign::~IlluminatedSign() { unregister_source(this); }

std::unique_ptr<IlluminatedSign> IlluminatedSign::from_entry(const Json& entry) {
    auto sign = std::make_unique<IlluminatedSign>(entry);
    glm::vec3 pos(0.0F);
    if (const auto it = entry.is_object() ? entry.find("pos") : entry.end(); entry.is_object() && it != entry.end() && it->is_array()) {
        // A missing, non-numeric or non-finite coordinate stays 0: [12, 30] puts the sign at
        // height 0.
        for (size_t k = 0; k < 3 && k < it->size(); ++k) {
            if ((*it)[k].is_number() && std::isfinite((*it)[k].get<double>())) pos[static_cast<int>(k)] = (*it)[k].get<float>();
        }
    }
    engine::Transform3D t;
    // From east, north, up to x, y, z with north at −z: [12, 30, 5] becomes (12, 5, −30).
    t.origin = {pos.x, pos.z, -pos.y};
    // The letters face +z: turned by 180° − cap they look toward the heading.
    t.basis = engine::Transform3D::yaw_basis(glm::radians(180.0F - static_cast<float>(number_in(entry, "cap_deg", 0.0))));
    sign->set_transform(t);
    return sign;
}

glm::vec3 IlluminatedSign::color_of(const Json& entry) {
    if (!entry.is_object() || !entry.contains("color")) return DEFAULT_COLOR;
    const std::optional<glm::vec4> c = LandmarkRegistry::color_of(entry["color"]);
    return c ? glm::vec3(*c) : DEFAULT_COLOR;
}

glm::vec2 IlluminatedSign::facing(double cap_deg) {
    const double a = glm::radians(cap_deg);
    return {static_cast<float>(std::sin(a)), static_cast<float>(-std::cos(a))};
}

SignSource IlluminatedSign::light_source(const Json& entry, glm::vec2 world, double turn_deg) {
    // A "light" that is not an object counts as an empty one, so the sign still shines with the
    // default values.
    const Json light = entry.is_object() && entry.contains("light") && entry["light"].is_object() ? entry["light"] : Json::object();
    SignLight l;
    l.position = {world.x, 0.0F, world.y};
    // Headings grow clockwise from north while yaw grows the other way, hence the subtraction: a
    // cap of 90° on a landmark turned by 30° looks toward 60°.
    l.heading = glm::radians(static_cast<float>(number_in(entry, "cap_deg", 0.0) - turn_deg));
    l.color = color_of(entry);
    l.intensity = static_cast<float>(number_in(light, "intensity", 0.5));
    l.reach = static_cast<float>(number_in(light, "reach", 10.0));
    l.half_length = static_cast<float>(number_in(light, "half_length", 0.0));
    return source_of(l);
}

void IlluminatedSign::_enter_tree() {
    Label3D::_enter_tree();
    if (!entry_.is_object() || !entry_.contains("light")) return;
    const glm::vec3 at = global_position();
    const engine::Node3D* parent = this->parent() ? this->parent()->as_node3d() : nullptr;
    // The parent's yaw is used, not the sign's own, which already contains the cap and would count
    // it twice.
    const double turn = parent ? glm::degrees(static_cast<double>(parent->global_transform().yaw())) : 0.0;
    const SignSource source = light_source(entry_, {at.x, at.z}, turn);
    Signs& s = signs();
    const engine::ObjectRef<engine::Object> ref(this);
    // Entering the tree again replaces the earlier source instead of doubling the light.
    std::erase_if(s.list, [&ref](const Registered& r) { return r.owner == ref; });
    s.list.push_back({ref, source});
    ++s.version;
}

void IlluminatedSign::_exit_tree() {
    unregister_source(this);
    Label3D::_exit_tree();
}

// Level 0 gives the factor 0.72 and level 0.25 gives 0.72 + 0.28 × 0.55 = 0.874. The full colour
// is reached from a level of about 0.45, since ENERGY multiplies it before the clamp.
void IlluminatedSign::set_level(double level) {
    // Unshaded letters: their day colour brightens towards the full light colour at night.
    const float k = DAY_ALBEDO + (1.0F - DAY_ALBEDO) * std::clamp(static_cast<float>(level) * ENERGY, 0.0F, 1.0F);
    set_modulate(glm::vec4(color_ * k, 1.0F));
}

void IlluminatedSign::register_source(const engine::Object* owner, const SignLight& light) {
    if (owner == nullptr) return;
    Signs& s = signs();
    const engine::ObjectRef<engine::Object> ref(owner);
    // Moved ahead of the search, so that replacing a source counts as a change just as adding one
    // does.
    ++s.version;
    for (Registered& r : s.list) {
        if (r.owner == ref) {
            r.source = source_of(light);
            return;
        }
    }
    s.list.push_back({ref, source_of(light)});
}

void IlluminatedSign::unregister_source(const engine::Object* owner) {
    Signs& s = signs();
    const engine::ObjectRef<engine::Object> ref(owner);
    // The version moves only when something was removed, which spares readers a needless redraw.
    if (std::erase_if(s.list, [&ref](const Registered& r) { return r.owner == ref; }) > 0) ++s.version;
}

void IlluminatedSign::sources_in(const glm::vec4& area, std::vector<SignSource>& out) {
    Signs& s = signs();
    // Dropping freed owners can move the version, so it may differ after this call from what it
    // was before.
    if (std::erase_if(s.list, [](const Registered& r) { return !r.owner.alive(); }) > 0) ++s.version;
    out.clear();
    for (const Registered& r : s.list) {
        const SignSource& src = r.source;
        // A reach of 10 m and a half length of 2 m keep a source up to 12 m outside each side. The
        // test is a box, so near the corners it may also return sources whose light falls short of
        // the area.
        const float grow = src.reach + src.half_length;
        if (src.pos.x >= area.x - grow && src.pos.x <= area.z + grow && src.pos.y >= area.y - grow &&
            src.pos.y <= area.w + grow) {
            out.push_back(src);
        }
    }
}

uint64_t IlluminatedSign::version() { return signs().version; }

void IlluminatedSign::clear() {
    signs().list.clear();
    // Counts on rather than restarting at 0, so a reader holding an older number still notices the
    // change.
    ++signs().version;
}

}  // namespace game

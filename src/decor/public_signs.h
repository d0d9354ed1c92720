#pragma once
// PublicSigns: the names of the public places lettered on the city (façade panels, totems,
// emergency canopies, letterings and "AMBULANCES" lane markings, laid out by PublicSignLayout),
// merged into one mesh "Signs_<kx>_<kz>" per 400 m square, drawn with the "public_sign" shader
// from the glyph atlas and faded by the quality preset's distance. Built once, on the first
// frame with a world reference and the terrain loaded; nothing with "--sans-enseignes".
// `place_near` answers which public place the player stands by (within 12 m, never "culte").

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/io/json_file.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"
#include "src/scenes/contracts/quality_listener.h"

namespace engine {
class Mesh;
}

namespace game {

class PublicSigns : public engine::Node3D, public QualityListener {
public:
    static constexpr const char* NAME = "PublicSigns";
    static constexpr const char* GROUP = "public_signs";
    static constexpr const char* QUALITY_GROUP = "graphics_quality";
    static constexpr const char* OFF_FLAG = "--sans-enseignes";
    static constexpr const char* ATLAS = "assets/textures/lieux_publics_glyphes.png";
    static constexpr double VISIBLE_BEYOND = 300.0;  // m past the fade distance

    PublicSigns();
    ~PublicSigns() override;
    PublicSigns(const PublicSigns&) = delete;
    PublicSigns& operator=(const PublicSigns&) = delete;

    void apply_quality(const std::string& preset) override;
    void build();
    [[nodiscard]] bool built() const { return built_; }
    [[nodiscard]] int sign_count() const { return sign_count_; }
    [[nodiscard]] double fade_end() const { return fade_end_; }

    // The fade distance of a quality preset.
    [[nodiscard]] static double range_of(std::string_view preset);
    // The nearest place within 12 m of `position` whose type is not "culte": {"xz", "nom", "id"};
    // empty when none. The proximity label (ui) keeps a PlaceLabelGrid of the places instead.
    [[nodiscard]] static engine::io::Json place_near(const engine::io::Json& places, glm::vec3 position);

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void make_material();

    bool built_ = false;
    bool off_ = false;
    int sign_count_ = 0;
    double fade_end_ = 120.0;
    std::vector<engine::Node3D*> chunks_;
    std::vector<std::shared_ptr<engine::Mesh>> meshes_;
    engine::render::ShaderId shader_;
    engine::render::MaterialId material_;
    engine::render::TextureId atlas_;
};

}  // namespace game

#pragma once
// NpcFade: a pedestrian appearing in view, from fully transparent back to opaque, or (a fade
// out) vanishing. The child "Fondu" gives each mesh drawn with the pedestrians' material or the
// body shader a private blended copy whose alpha follows the fade and hides the other meshes
// (props). A fade in then puts everything back and leaves; a fade out stays, the pedestrian
// unseen, until a fade in starts from there or `end` shows it at once. A second fade restarts
// the running one.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/material_settings.h"

namespace engine {
class Material;
class MeshInstance3D;
class Node3D;
}  // namespace engine

namespace game {

class NPCBase;

class NpcFade : public engine::Node {
public:
    NpcFade() : engine::Node("Fondu") {}

    static void start(NPCBase& npc, double duration);
    // The pedestrian vanishes over `duration` s and stays unseen.
    static void start_out(NPCBase& npc, double duration);
    // Ends a running fade at once: the pedestrian is fully opaque again.
    static void end(NPCBase& npc);
    // 0 transparent to 1 opaque.
    [[nodiscard]] double opacity() const {
        const double t = duration_ > 0.0 ? std::min(elapsed_ / duration_, 1.0) : 1.0;
        return out_ ? 1.0 - t : t;
    }
    // One frame of the fade.
    void step(double delta);

protected:
    void _process(double delta) override { step(delta); }

private:
    static void start(NPCBase& npc, double duration, bool out);
    void begin(NPCBase& npc, double duration);
    void finish();
    void apply();

    struct Faded {
        engine::ObjectRef<engine::MeshInstance3D> mesh;
        std::shared_ptr<engine::Material> shared;   // the material it goes back to (none: the model's)
        std::shared_ptr<engine::Material> copy;
        engine::render::StandardMaterial settings;  // opaque
        int surface = -1;                           // -1: the whole-mesh override
        bool body = false;                          // the body shader's twin: its "fondu" fades
    };
    std::vector<Faded> faded_;
    std::vector<engine::ObjectRef<engine::Node3D>> hidden_;
    double duration_ = 0.0;
    double elapsed_ = 0.0;
    bool out_ = false;
};

}  // namespace game

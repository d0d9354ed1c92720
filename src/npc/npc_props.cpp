#include "src/npc/npc_props.h"

#include <map>
#include <memory>

#include "engine/assets/model_loader.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/services/instance_params.h"

namespace game {

namespace {

struct Meshes {
    bool read = false;
    std::map<std::string, std::shared_ptr<engine::Mesh>, std::less<>> by_name;
};

Meshes& meshes() {
    static Meshes m;
    return m;
}

void collect(const engine::Node& node, Meshes& out) {
    for (size_t i = 0; i < node.child_count(); ++i) {
        const engine::Node* c = node.child(i);
        if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(c); m && m->mesh()) out.by_name.emplace(m->name(), m->mesh());
        collect(*c, out);
    }
}

std::shared_ptr<engine::Mesh> accessory_mesh(const std::string& name) {
    Meshes& m = meshes();
    if (!m.read) {
        m.read = true;
        if (const auto scene = engine::assets::ModelLoader::load_now(NpcProps::ACCESSORIES)) {
            if (const std::unique_ptr<engine::Node3D> tree = scene->instantiate()) collect(*tree, m);
        }
    }
    const auto it = m.by_name.find(name);
    return it == m.by_name.end() ? nullptr : it->second;
}

}  // namespace

std::vector<std::pair<std::string, engine::Node3D*>> NpcProps::attach(engine::Skeleton3D&, NpcArmPose*, engine::Node3D& model,
                                                                       const std::vector<std::pair<std::string, glm::vec4>>& props) {
    std::vector<std::pair<std::string, engine::Node3D*>> out;
    out.reserve(props.size());
    for (const auto& [name, colour] : props) {
        engine::Node3D* node = nullptr;
        if (std::shared_ptr<engine::Mesh> mesh = accessory_mesh(name)) {
            auto* mi = model.emplace_child<engine::MeshInstance3D>(name, std::move(mesh));
            InstanceParams::set_param(*mi, "tint", colour);
            node = mi;
        } else {
            node = model.emplace_child<engine::Node3D>(name);
        }
        out.emplace_back(name, node);
    }
    return out;
}

void NpcProps::clear() { meshes() = Meshes{}; }

}  // namespace game

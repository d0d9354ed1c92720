#include "src/systems/tile_far_watch.h"

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"

namespace game {

namespace {

struct Parked {
    engine::Node* node = nullptr;  // removes itself on leaving its tree, so never dangling here
    const engine::SceneTree* tree = nullptr;
    const engine::Camera3D* camera = nullptr;  // compared, never followed
    glm::vec2 from{0.0f};
    float slack = 0.0f;
};

struct State {
    std::vector<Parked> parked;
    // The tree whose frames the pass follows, by its root (gone with it), and the connection.
    engine::ObjectRef<engine::Node> root;
    engine::ConnectionId connection = 0;
};

State& state() {
    static State s;
    return s;
}

// Takes the parked node at `index` out of the list (the last one fills its place).
engine::Node* take(size_t index) {
    std::vector<Parked>& parked = state().parked;
    engine::Node* node = parked[index].node;
    parked[index] = parked.back();
    parked.pop_back();
    return node;
}

void wake(size_t index) { take(index)->set_process(true); }

// Runs as the frame begins, before the nodes' processing.
void wake_due() {
    std::vector<Parked>& parked = state().parked;
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera) return;
    const glm::vec3 c = camera->global_position();
    const glm::vec2 at{c.x, c.z};
    for (size_t i = 0; i < parked.size();) {
        const Parked& p = parked[i];
        if (p.camera != camera || glm::distance(at, p.from) >= p.slack) {
            wake(i);
        } else {
            ++i;
        }
    }
}

// The pass follows the frames of the tree `node` parks in; nodes parked in another tree that
// still runs are woken, to look (and park) again in theirs.
void follow(const engine::Node& node) {
    State& s = state();
    engine::SceneTree* tree = node.tree();
    if (s.root.get() == tree->root()) return;
    if (engine::Node* old = s.root.get()) old->tree()->process_frame.disconnect(s.connection);
    for (size_t i = s.parked.size(); i-- > 0;) {
        if (s.parked[i].tree != tree) wake(i);
    }
    s.root = engine::ObjectRef<engine::Node>(tree->root());
    s.connection = tree->process_frame.connect(tree->root(), [] { wake_due(); });
}

std::vector<Parked>::iterator find(const engine::Node& node) {
    std::vector<Parked>& parked = state().parked;
    return std::find_if(parked.begin(), parked.end(), [&node](const Parked& p) { return p.node == &node; });
}

}  // namespace

void TileFarWatch::park(engine::Node& node, glm::vec2 from, float slack, const engine::Camera3D* camera) {
    if (!node.is_inside_tree()) return;
    follow(node);
    const Parked mark{&node, node.tree(), camera, from, slack};
    const auto it = find(node);
    if (it != state().parked.end()) {
        *it = mark;
    } else {
        state().parked.push_back(mark);
    }
    node.set_process(false);
}

void TileFarWatch::forget(const engine::Node& node) {
    const auto it = find(node);
    if (it != state().parked.end()) (void)take(static_cast<size_t>(it - state().parked.begin()));
}

bool TileFarWatch::is_parked(const engine::Node& node) { return find(node) != state().parked.end(); }

size_t TileFarWatch::parked_count() { return state().parked.size(); }

void TileFarWatch::clear() {
    State& s = state();
    while (!s.parked.empty()) wake(s.parked.size() - 1);
    if (engine::Node* root = s.root.get()) root->tree()->process_frame.disconnect(s.connection);
    s = State{};
}

}  // namespace game

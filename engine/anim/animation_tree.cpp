/*
 * Owns the named blend nodes, links them by raw pointers and each update runs the output node,
 * which pulls in its inputs. Clips are looked up in the player's libraries while there is a
 * player. The links must stay free of loops, since processing recurses through them.
 */
#include "engine/anim/animation_tree.h"

namespace engine::anim {

AnimationTree::AnimationTree(std::string name) : AnimationMixer(std::move(name)) { set_active(false); }

AnimationTree::~AnimationTree() = default;

// On refusal the node passed in is destroyed here, which is why add_node() then returns null
// instead of its raw pointer.
bool AnimationTree::insert_node(std::string_view name, std::unique_ptr<BlendNode> node) {
    if (name.empty() || this->node(name)) return false;
    nodes_.push_back(Named{std::string(name), std::move(node)});
    return true;
}

BlendNode* AnimationTree::node(std::string_view name) const {
    for (const Named& n : nodes_) {
        if (n.name == name) return n.node.get();
    }
    return nullptr;
}

namespace {

// Whether `node` feeds `into`, directly or through other nodes.
bool feeds(const BlendNode* node, const BlendNode* into) {
    // A node counts as feeding itself, so connecting it to its own input is refused.
    if (node == into) return true;
    for (int i = 0; i < node->input_count(); ++i) {
        if (const BlendNode* in = node->input(i); in && feeds(in, into)) return true;
    }
    return false;
}

}  // namespace

bool AnimationTree::connect(std::string_view node_name, int input, std::string_view source_name) {
    BlendNode* to = node(node_name);
    BlendNode* from = node(source_name);
    if (!to || !from || input < 0 || input >= to->input_count()) return false;
    // A loop would make an update run for ever.
    if (feeds(from, to)) return false;
    to->inputs_[static_cast<size_t>(input)] = from;
    return true;
}

bool AnimationTree::set_output(std::string_view name) {
    BlendNode* n = node(name);
    if (!n) return false;
    output_ = n;
    return true;
}

const AnimationMixer& AnimationTree::source() const {
    // The reference is weak, so once the player is freed the tree falls back to its own libraries.
    const AnimationPlayer* player = player_.get();
    return player ? static_cast<const AnimationMixer&>(*player) : *this;
}

void AnimationTree::_collect(double delta) {
    if (output_) output_->process(*this, delta, 1.0f);
}

}  // namespace engine::anim

#include "src/npc/npc_body_view.h"

#include <memory>
#include <string>

#include "engine/anim/animation_player.h"
#include "src/npc/npc_base.h"

namespace game {

NpcBodyView* NpcBodyView::attach(NPCBase& npc, engine::Node3D* model) {
    if (!model || model->parent() != &npc) return nullptr;
    auto* view = npc.emplace_child<NpcBodyView>();
    std::unique_ptr<engine::Node> taken = npc.remove_child(model);
    view->add_child(std::move(taken));
    return view;
}

void NpcBodyView::play(NPCBase& npc, std::string_view name) {
    engine::anim::AnimationPlayer* player = npc.anim_player;
    if (!player) return;
    // "npc/" and a clip name of at most 16 characters, without allocating.
    char full[24] = "npc/";
    const size_t n = name.copy(full + 4, sizeof full - 5);
    const std::string_view clip(full, 4 + n);
    if (npc.current_animation() == clip || !player->has_animation(clip)) return;
    player->play(clip, BLEND);
    npc.set_current_animation(clip);
}

}  // namespace game

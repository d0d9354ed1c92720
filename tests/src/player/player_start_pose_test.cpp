// The player stood at the start while the loading screen holds it (nothing processes it) shows
// on the first frame the pose the meshes are skinned with: standing on the ground, arms down,
// whichever comes first, the character's files or the placing. Uses the demo character.

#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/player/player.h"
#include "src/player/player_animator.h"
#include "src/player/player_scene.h"
#include "tests/src/player/player_fixture.h"

namespace {

// World position of a bone as the skinned meshes draw it: its rest place moved by its skin
// matrix, or left at rest while the skeleton has none (the meshes then show their bind pose).
glm::vec3 drawn_bone(const engine::Skeleton3D& sk, std::string_view name) {
    const int bone = sk.find_bone(name);
    EXPECT_GE(bone, 0) << name;
    if (bone < 0) return glm::vec3(0.0f);
    const glm::vec3 rest = sk.bone_global_rest(bone).origin;
    const auto skin = sk.skin_matrices();
    const glm::vec3 local = static_cast<size_t>(bone) < skin.size() ? glm::vec3(skin[static_cast<size_t>(bone)] * glm::vec4(rest, 1.0f)) : rest;
    return sk.global_transform().xform(local);
}

TEST(Player, StoodAtTheStartWhileHeldIsPosedOnTheGround) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    for (const bool files_first : {true, false}) {
        SCOPED_TRACE(files_first ? "files before the placing" : "files after the placing");
        test_support::PlayerWorld w;
        auto made = std::make_unique<game::Player>();
        made->await_model_files();
        game::Player* p = w.tree().root()->add(std::move(made));
        // As the start does during loading: the body held, high above the ground.
        p->set_process_mode(engine::ProcessMode::disabled);
        p->set_global_position({0.0f, 30.0f, 0.0f});
        w.ticks(3);
        if (files_first) p->model_files_ready(game::PlayerScene::data_folder_source());
        p->stand_at({0.0, 0.0, 0.0}, 0.7);
        if (!files_first) p->model_files_ready(game::PlayerScene::data_folder_source());
        w.ticks(2);
        const engine::Skeleton3D* sk = p->skeleton();
        if (!sk || !p->animator()) GTEST_SKIP() << "no demo character in " << BRUMALINE_DATA_DIR;

        EXPECT_EQ(p->get_current_state(), "Idle");
        EXPECT_NEAR(p->global_position().y, 0.0f, 0.05f);
        for (const char* foot : {"mixamorig_LeftFoot", "mixamorig_RightFoot"}) {
            const float y = drawn_bone(*sk, foot).y;
            EXPECT_GT(y, -0.05f) << foot;
            EXPECT_LT(y, 0.25f) << foot << " floats above the ground";
        }
        // In the rest pose the arms stand out level with the shoulders; standing, they hang.
        for (const char* side : {"Left", "Right"}) {
            const std::string s = side;
            const float shoulder = drawn_bone(*sk, "mixamorig_" + s + "Arm").y;
            const float hand = drawn_bone(*sk, "mixamorig_" + s + "Hand").y;
            EXPECT_GT(shoulder - hand, 0.3f) << s << " arm still stretched out (rest pose)";
        }
    }
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
}

}  // namespace

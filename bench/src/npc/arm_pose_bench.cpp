// The arm pose and the accessories on the demo city's pedestrians:
// - one arm pose pass per near pedestrian, in each mode that bends arms, with the allocations
//   it makes (none is the goal);
// - the seated pose, computed once when a pedestrian sits;
// - attaching a full set of accessories (worn, held, pushed, the dog and its leash) to a
//   pedestrian at set-up.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/headless_world.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_props.h"
#include "src/npc/pedestrian_scenes.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr double TICK = 1.0 / 60.0;
constexpr int CROWD = 100;

void use_demo_data() {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    game::PedestrianScenes::register_scenes();
}

std::vector<game::NPCBase*> crowd(engine::SceneTree& tree, int count) {
    std::vector<game::NPCBase*> out;
    for (int i = 0; i < count; ++i) {
        const glm::vec3 at(static_cast<float>(i % 10) * 3.0f, 0.0f, static_cast<float>(i / 10) * 3.0f);
        if (game::NPCBase* npc = game::PedestrianScenes::spawn_facing(tree, at, at + glm::vec3(0.0f, 0.0f, 1.0f),
                                                                      game::PedestrianScenes::DEFAULT_SCENE, static_cast<uint64_t>(i))) {
            if (npc->skeleton && npc->ensure_arm_pose()) out.push_back(npc);
        }
    }
    return out;
}

// The pass in `mode` over the crowd; for PUSH and LEASH the hands hold a pram or a leash.
void BM_ArmPosePass(benchmark::State& state) {
    use_demo_data();
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        const auto mode = static_cast<game::NpcArmPose::Mode>(state.range(0));
        std::vector<game::NPCBase*> people = crowd(tree, CROWD);
        for (game::NPCBase* npc : people) {
            game::PedestrianProfile p;
            p.id = "passant";
            p.props = {{"telephone", glm::vec4(1.0f)}, {"cabas", glm::vec4(1.0f)}};
            if (mode == game::NpcArmPose::Mode::PUSH) p.props.push_back({"poussette", glm::vec4(1.0f)});
            if (mode == game::NpcArmPose::Mode::LEASH) {
                p.props.push_back({"chien", glm::vec4(1.0f)});
                p.props.push_back({"laisse", glm::vec4(1.0f)});
            }
            npc->configure(p);
            npc->arm_pose->mode = mode;
            npc->arm_pose->pose(*npc->skeleton, TICK);
        }
        long allocations = 0;
        for (auto _ : state) {
            const long before = test_support::allocation_count();
            for (game::NPCBase* npc : people) npc->arm_pose->pose(*npc->skeleton, TICK);
            allocations += test_support::allocation_count() - before;
        }
        state.counters["pedestrians"] = static_cast<double>(people.size());
        state.counters["us_per_pedestrian"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(people.size()),
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["allocations"] = static_cast<double>(allocations);
    }
}
BENCHMARK(BM_ArmPosePass)
    ->ArgName("mode")
    ->Arg(static_cast<int>(game::NpcArmPose::Mode::NONE))
    ->Arg(static_cast<int>(game::NpcArmPose::Mode::PHONE))
    ->Arg(static_cast<int>(game::NpcArmPose::Mode::PUSH))
    ->Arg(static_cast<int>(game::NpcArmPose::Mode::LEASH))
    ->Arg(static_cast<int>(game::NpcArmPose::Mode::TALK))
    ->Arg(static_cast<int>(game::NpcArmPose::Mode::FIGHT))
    ->Unit(benchmark::kMicrosecond);

// The seated pose: hips, spine, both legs and both arms, once per sitting.
void BM_SeatedPose(benchmark::State& state) {
    use_demo_data();
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        std::vector<game::NPCBase*> people = crowd(tree, CROWD);
        for (game::NPCBase* npc : people) npc->arm_pose->seat = npc->global_transform();
        for (auto _ : state) {
            for (game::NPCBase* npc : people) {
                npc->skeleton->reset_bone_poses();
                npc->arm_pose->_sit(*npc->skeleton);
            }
        }
        state.counters["us_per_pedestrian"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(people.size()),
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}
BENCHMARK(BM_SeatedPose)->Unit(benchmark::kMicrosecond);

// Attaching a backpack, a beanie, a phone, a shopping bag, a pram, a dog and its leash to one
// pedestrian (the accessory meshes already read once).
void BM_PropsAttach(benchmark::State& state) {
    use_demo_data();
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        std::vector<game::NPCBase*> people = crowd(tree, 1);
        if (people.empty()) {
            state.SkipWithError("pas de piéton de démonstration");
            return;
        }
        game::NPCBase& npc = *people.front();
        const std::vector<std::pair<std::string, glm::vec4>> props = {
            {"sac_a_dos", glm::vec4(1.0f)}, {"bonnet", glm::vec4(1.0f)},   {"telephone", glm::vec4(1.0f)}, {"cabas", glm::vec4(1.0f)},
            {"poussette", glm::vec4(1.0f)}, {"chien", glm::vec4(1.0f)},    {"laisse", glm::vec4(1.0f)}};
        (void)game::NpcProps::mesh("bonnet");
        for (auto _ : state) {
            const auto placed = game::NpcProps::attach(*npc.skeleton, npc.arm_pose, *npc.model, props);
            state.PauseTiming();
            for (const auto& entry : placed) {
                engine::Node* node = entry.second;
                if (node->parent() && node->parent()->name().starts_with("att_")) node = node->parent();
                if (node->parent()) node->parent()->remove_child(node).reset();
            }
            npc.arm_pose->held.clear();
            state.ResumeTiming();
        }
        state.counters["props"] = static_cast<double>(props.size());
    }
}
BENCHMARK(BM_PropsAttach)->Unit(benchmark::kMicrosecond);

}  // namespace

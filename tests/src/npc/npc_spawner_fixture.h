#pragma once
// The street population node in a small world: a player on foot, sidewalk lines, a camera, bare
// pedestrian scenes and population files of the test's own, run frame by frame by the tree.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene_registry.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/sidewalk_network.h"
#include "tests/src/npc/npc_data_folder.h"
#include "tests/src/npc/npc_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {

inline constexpr const char* ONE_PROFILE = R"({"profils": [{"id": "cadre", "scene": "scenes/npcs/pnj_cadre"}]})";
// Every cell as busy as can be: no placement is refused for a quiet street.
inline constexpr const char* BUSY = R"({"origin": [-10, 40], "cell": [20, 20], "cells": {"0,0": 1.0}})";

class SpawnerTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        SidewalkNetwork::clear();
        NpcKeepClear::clear();
        for (const char* scene : {"scenes/npcs/pnj_cadre", "scenes/npcs/pnj_mere", "scenes/npcs/pnj_enfant"}) {
            engine::SceneRegistry::add(scene, [] { return std::make_unique<NPCBase>(); });
        }
        TerrainManager::set_reference_position({32484.37, 22993.76});
        player = tree.root()->add(std::make_unique<PlayerStandIn>());
    }
    void TearDown() override {
        if (spawner) tree.root()->remove_child(spawner);
        tree.root()->remove_child(player);
        for (const char* scene : {"scenes/npcs/pnj_cadre", "scenes/npcs/pnj_mere", "scenes/npcs/pnj_enfant"}) {
            engine::SceneRegistry::remove(scene);
        }
        SidewalkNetwork::clear();
        NpcKeepClear::clear();
        data.reset();
        NpcFixture::TearDown();
    }
    // The data folder and the spawner; the affluence file makes every cell busy unless told.
    NPCSpawner& make(std::string_view population = ONE_PROFILE, std::vector<std::string> args = {}, bool busy = true) {
        data.emplace(std::move(args));
        data->write("population.json", population);
        if (busy) data->write("affluence.json", BUSY);
        TerrainManager::set_reference_position({32484.37, 22993.76});
        spawner = tree.root()->add(std::make_unique<NPCSpawner>());
        spawner->rng.seed(11);
        return *spawner;
    }
    void frames(int n) {
        for (int k = 0; k < n; ++k) tree.iteration(TICK);
    }
    engine::Camera3D& camera_at(glm::vec3 at, float yaw = 0.0f) {
        auto* cam = tree.root()->add(std::make_unique<engine::Camera3D>());
        cam->set_global_transform({engine::Transform3D::yaw_basis(yaw), at});
        cam->make_current();
        return *cam;
    }
    std::vector<NPCBase*> owned() const {
        std::vector<NPCBase*> out;
        for (const auto& r : spawner->spawned) {
            if (NPCBase* n = r.get(); n && !n->is_queued_for_deletion()) out.push_back(n);
        }
        return out;
    }

    std::optional<ScopedNpcData> data;
    PlayerStandIn* player = nullptr;
    NPCSpawner* spawner = nullptr;
};

}  // namespace game

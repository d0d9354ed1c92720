// The demo humanoid: its files are written and read back whole and the same on every run,
// and its walking clips plant the feet.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/io/file_system.h"
#include "tools/citygen/humanoid_clips.h"
#include "tools/citygen/humanoid_model.h"
#include "tools/citygen/humanoid_rig.h"

namespace {

namespace fs = std::filesystem;
using citygen::HumanoidRig;

fs::path scratch(const std::string& name) {
    const fs::path p = fs::temp_directory_path() / ("brumaline_humanoid_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(p);
    return p;
}

TEST(HumanoidModel, EveryFileIsWrittenAndTheSameOnASecondRun) {
    const fs::path a = scratch("a");
    const fs::path b = scratch("b");
    ASSERT_TRUE(citygen::write_humanoid_models(a));
    ASSERT_TRUE(citygen::write_humanoid_models(b));
    std::vector<std::string> files = {"player.fbx"};
    for (const citygen::HumanoidClip& c : citygen::humanoid_clips()) files.push_back(c.file);
    EXPECT_EQ(files.size(), 13u);
    for (const std::string& f : files) {
        const auto first = engine::io::read_file(a / citygen::PLAYER_MODEL_DIR / f);
        const auto second = engine::io::read_file(b / citygen::PLAYER_MODEL_DIR / f);
        ASSERT_TRUE(first && second) << f;
        EXPECT_TRUE(*first == *second) << f << " differs between two runs";
    }
    fs::remove_all(a);
    fs::remove_all(b);
}

// The ankle joints the solver gives reach the targets the clip asks for.
TEST(HumanoidModel, LegsReachTheirTargets) {
    const HumanoidRig rig;
    for (const citygen::HumanoidClip& clip : citygen::humanoid_clips()) {
        for (int k = 0; k <= 30; ++k) {
            const double t = clip.length * k / 30;
            const citygen::BodyPose pose = citygen::humanoid_pose(rig, clip.name, t);
            const std::vector<glm::vec3> joints = rig.joint_positions(rig.solve(pose));
            for (int s = 0; s < 2; ++s) {
                const glm::vec3 ankle = joints[static_cast<size_t>(rig.find(s == 0 ? "LeftFoot" : "RightFoot"))];
                EXPECT_LT(glm::length(ankle - pose.ankles[static_cast<size_t>(s)]), 0.001f)
                    << clip.name << " t=" << t << " side " << s;
            }
        }
    }
}

// On the gaits each foot has one stance per cycle, at ankle height, during which it moves
// back at the same steady speed as the other foot does (the speed the body travels at, so
// the foot stays put on the ground), and it swings at least 2 cm clear between stances.
TEST(HumanoidModel, GaitsPlantEachFootOncePerCycle) {
    const HumanoidRig rig;
    for (const std::string name : {"walk", "run", "sprint"}) {
        double length = 0;
        for (const auto& c : citygen::humanoid_clips()) {
            if (c.name == name) length = c.length;
        }
        ASSERT_GT(length, 0) << name;
        constexpr int N = 240;
        const double dt = length / N;
        double speed = std::nan("");
        for (int s = 0; s < 2; ++s) {
            const int foot = rig.find(s == 0 ? "LeftFoot" : "RightFoot");
            std::vector<glm::vec3> at;
            for (int k = 0; k < N; ++k) {
                at.push_back(rig.joint_positions(rig.solve(citygen::humanoid_pose(rig, name, k * dt)))[static_cast<size_t>(foot)]);
            }
            int touchdowns = 0;
            float highest = 0;
            for (int k = 0; k < N; ++k) {
                const glm::vec3& p = at[static_cast<size_t>(k)];
                const glm::vec3& next = at[static_cast<size_t>((k + 1) % N)];
                const glm::vec3& prev = at[static_cast<size_t>((k + N - 1) % N)];
                const bool down = p.y < citygen::HUMANOID_ANKLE + 0.0005f;
                const bool prev_down = prev.y < citygen::HUMANOID_ANKLE + 0.0005f;
                if (down && !prev_down) ++touchdowns;
                highest = std::max(highest, p.y - citygen::HUMANOID_ANKLE);
                if (down && next.y < citygen::HUMANOID_ANKLE + 0.0005f && next.z > p.z) {
                    const double v = (next.z - p.z) / dt;
                    if (std::isnan(speed)) speed = v;
                    EXPECT_NEAR(v, speed, 0.01 * speed) << name << " foot " << s << " slides at k=" << k;
                }
            }
            EXPECT_EQ(touchdowns, 1) << name << " foot " << s;
            EXPECT_GT(highest, 0.02f) << name << " foot " << s;
        }
        EXPECT_GT(speed, 0.5) << name;
    }
}

}  // namespace

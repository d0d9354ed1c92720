// The SDL device: the mixer runs in its callback, and a missing device leaves the game silent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "tests/audio/audio_test_support.h"

namespace engine::audio {
namespace {

// The server is one shared, static state, so each test starts from a cleared one and must leave
// none of its own behind.
class AudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        saved_driver_ = driver ? driver : "";
        AudioServer::clear();
    }
    void TearDown() override {
        // Stopping comes before clearing, so the device callback is no longer mixing when the
        // state goes.
        AudioServer::stop();
        AudioServer::clear();
        if (saved_driver_.empty()) unsetenv("SDL_AUDIODRIVER");
        else setenv("SDL_AUDIODRIVER", saved_driver_.c_str(), 1);
    }
    std::string saved_driver_;
};

TEST_F(AudioDevice, CallbackMixesAndRecordsInRealTime) {
    // SDL's dummy driver calls back at real-time pace without a sound card. It must be chosen
    // before start(), which opens the device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(AudioServer::start());
    ASSERT_TRUE(AudioServer::is_device_open());
    AudioPlayer player({.loop = true});
    player.set_clip(testing::constant_clip(0.25f));
    player.play();
    ASSERT_TRUE(AudioServer::start_recording());
    for (int i = 0; i < 15; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        AudioServer::update();
    }
    const AudioRecording recording = AudioServer::stop_recording();
    // About 0.3 s passes in the loop (15 x 20 ms); the bounds are wide because sleeps and
    // callbacks are not exact.
    EXPECT_GT(recording.length_seconds(), 0.05);
    EXPECT_LT(recording.length_seconds(), 2.0);
    EXPECT_EQ(recording.dropped_frames(), 0u);
    EXPECT_NEAR(testing::rms(recording.samples()), 0.25, 0.01);
    // Offline mixing still works beside the device: it keeps the callback out meanwhile.
    std::vector<float> out(1024);
    AudioServer::mix(out);
    EXPECT_NEAR(out[800], 0.25f, 1e-3);
}

TEST_F(AudioDevice, NoDeviceIsAWarningAndSilence) {
    setenv("SDL_AUDIODRIVER", "pilote_inexistant", 1);
    std::vector<std::string> warnings;
    log::set_sink([&](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    EXPECT_FALSE(AudioServer::start());
    // The sink writes to a local vector, so it is removed before the vector goes.
    log::clear_sink();
    EXPECT_FALSE(AudioServer::is_device_open());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("AudioServer : ", 0), 0u) << warnings[0];
    // Filled with ones first, so a zero proves that mix() wrote silence and did not just leave the
    // buffer alone.
    std::vector<float> out(64, 1.0f);
    AudioServer::mix(out);
    EXPECT_EQ(out[10], 0.0f);
}

}  // namespace
}  // namespace engine::audio

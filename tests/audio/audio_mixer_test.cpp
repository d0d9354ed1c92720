// The mixer run offline: buses, players, clips, generators, 3D attenuation and recording.
#include <gtest/gtest.h>

#include <numbers>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "tests/audio/audio_test_support.h"

namespace engine::audio {
namespace {

using testing::constant_clip;
using testing::rms;

class AudioMixer : public ::testing::Test {
protected:
    void SetUp() override { AudioServer::clear(); }
    void TearDown() override { AudioServer::clear(); }

    static std::vector<float> mix_frames(size_t frames) {
        // Stereo is interleaved, so a frame takes two floats: frame f has its left sample at 2f
        // and its right one at 2f + 1.
        std::vector<float> out(frames * 2);
        AudioServer::mix(out);
        return out;
    }
    // Level once gain ramps have settled (the first block may ramp).
    static double settled_level(int channel = 0) {
        // The first 1024 of 2048 frames are mixed but not measured, which leaves a gain change
        // time to reach its target.
        const std::vector<float> out = mix_frames(2048);
        return rms(out, channel, 1024);
    }
};

// A 440 Hz tone pushed into a generator, played on "Vehicules", recorded at "Master".
double recorded_tone_rms(float bus_db, const std::filesystem::path& wav_path) {
    // The test calls this twice; without the clearing, the second add_bus would be refused as a
    // duplicate.
    AudioServer::clear();
    AudioServer::add_bus("Vehicules");
    AudioServer::set_bus_volume_db("Vehicules", bus_db);
    auto generator = AudioGenerator::make({MIX_RATE, 1.5f});
    std::vector<glm::vec2> tone(MIX_RATE);
    for (size_t i = 0; i < tone.size(); ++i) {
        const float v = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * static_cast<float>(i) / MIX_RATE);
        tone[i] = glm::vec2(v);
    }
    EXPECT_EQ(generator->push_frames(tone), tone.size());
    AudioPlayer player({.bus = "Vehicules"});
    player.set_generator(generator);
    player.play();
    // No mix has run since play(), so the recording starts on the first frame of the tone and the
    // single mix below gives exactly one second.
    EXPECT_TRUE(AudioServer::start_recording("Master"));
    std::vector<float> out(MIX_RATE * 2);
    AudioServer::mix(out);
    const AudioRecording recording = AudioServer::stop_recording();
    EXPECT_EQ(recording.frames(), static_cast<size_t>(MIX_RATE));
    EXPECT_TRUE(recording.save_wav(wav_path));
    const testing::WavFile wav = testing::read_wav(wav_path);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, MIX_RATE);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.samples.size(), static_cast<size_t>(MIX_RATE) * 2);
    return rms(wav.samples);
}

TEST_F(AudioMixer, BusAtMinusSixDecibelsRecordsHalfTheLevel) {
    const std::filesystem::path dir = ::testing::TempDir();
    const double full = recorded_tone_rms(0.0f, dir / "ton_0db.wav");
    const double lowered = recorded_tone_rms(-6.0f, dir / "ton_moins_6db.wav");
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. A gain of -6 dB is
    // 10^(-6/20), about 0.501, so the ratio is near one half but not equal to it.
    EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(lowered / full, 0.5, 0.01);
}

TEST_F(AudioMixer, MutedBusIsSilentWithEverythingUnderIt) {
    // Pluie feeds Ambiance, which feeds Master; Pas goes straight to Master. A parent must exist
    // before its child is added.
    AudioServer::add_bus("Ambiance");
    AudioServer::add_bus("Pluie", "Ambiance");
    AudioServer::add_bus("Pas");
    const auto clip = constant_clip(0.25f);
    AudioPlayer rain({.bus = "Pluie", .loop = true});
    AudioPlayer steps({.bus = "Pas", .loop = true});
    rain.set_clip(clip);
    steps.set_clip(clip);
    rain.play();
    steps.play();
    EXPECT_NEAR(settled_level(), 0.5, 1e-4);

    ASSERT_TRUE(AudioServer::set_bus_mute("Ambiance", true));
    EXPECT_NEAR(settled_level(), 0.25, 1e-4) << "only the steps are left";
    // Ambiance is muted already and Pas is muted next, so Master falls to zero while Pluie itself
    // still carries 0.25.
    ASSERT_TRUE(AudioServer::start_recording("Pluie"));
    AudioServer::set_bus_mute("Pas", true);
    EXPECT_EQ(settled_level(), 0.0);
    EXPECT_NEAR(rms(AudioServer::stop_recording().samples()), 0.25, 1e-3) << "a bus is recorded before its parent";

    AudioServer::set_bus_mute("Ambiance", false);
    EXPECT_NEAR(settled_level(), 0.25, 1e-4);
    EXPECT_FALSE(AudioServer::set_bus_mute("Nulle part", true));
}

TEST_F(AudioMixer, ThreeDimensionalLevelFollowsTheAttenuationModel) {
    constexpr float UNIT = 2.0f;
    struct Case {
        Attenuation model;
        float distance;  // m, straight ahead
        double level;    // of a source that plays 0.25 at the unit distance
    };
    // With r = distance / UNIT, inverse gives 0.25 / r and inverse_square 0.25 / r². At 4 m r is
    // 2: 0.125 and 0.0625. The disabled case at 28 m stays just within max_distance, the last one
    // at 31 m passes it.
    const Case cases[] = {
        {Attenuation::inverse, UNIT, 0.25},
        {Attenuation::inverse, 2 * UNIT, 0.125},
        {Attenuation::inverse, 8 * UNIT, 0.25 / 8},
        {Attenuation::inverse, 0.5f * UNIT, 0.25 * 1.41254},  // +6 dB capped at max_db 3 dB
        {Attenuation::inverse_square, 2 * UNIT, 0.25 / 4},
        {Attenuation::inverse_square, 8 * UNIT, 0.25 / 64},
        // −20·ln(r) dB is the power law r^−ln(10), about r^−2.3.
        {Attenuation::logarithmic, 2 * UNIT, 0.25 * std::pow(2.0, -std::log(10.0))},
        {Attenuation::logarithmic, 8 * UNIT, 0.25 * std::pow(8.0, -std::log(10.0))},
        {Attenuation::disabled, 14 * UNIT, 0.25},
        {Attenuation::inverse, 31.0f, 0.0},                    // beyond max_distance
    };
    AudioPlayer3D source({.player = {.loop = true}, .unit_size = UNIT, .max_distance = 30.0f});
    source.set_clip(constant_clip(0.25f));
    source.play();
    for (const Case& c : cases) {
        source.set_attenuation(c.model);
        source.set_position({0.0f, 0.0f, -c.distance});
        const double tolerance = std::max(1e-4, c.level * 1e-3);
        EXPECT_NEAR(settled_level(0), c.level, tolerance) << static_cast<int>(c.model) << " at " << c.distance;
        EXPECT_NEAR(settled_level(1), c.level, tolerance) << static_cast<int>(c.model) << " at " << c.distance;
    }
}

TEST_F(AudioMixer, ThreeDimensionalSourcesArePannedByTheListener) {
    AudioPlayer3D source({.player = {.loop = true}, .attenuation = Attenuation::disabled});
    source.set_clip(constant_clip(0.3f));
    source.set_position({5.0f, 0.0f, 0.0f});
    source.play();
    AudioServer::set_listener({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});  // facing north, source east
    EXPECT_NEAR(settled_level(0), 0.0, 1e-4);
    EXPECT_NEAR(settled_level(1), 0.3, 1e-4);
    AudioServer::set_listener({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});  // facing it
    EXPECT_NEAR(settled_level(0), 0.3, 1e-4);
    EXPECT_NEAR(settled_level(1), 0.3, 1e-4);
}

TEST_F(AudioMixer, ClipsAreResampledAndEndUnlessLooped) {
    struct Case {
        float pitch;
        bool loop;
        size_t sounding_frames;  // of 1.2 s mixed
    };
    // 0.5 s at 22.05 kHz: 24000 output frames at pitch 1.
    const Case cases[] = {{1.0f, false, 24000}, {2.0f, false, 12000}, {0.5f, false, 48000}, {1.0f, true, 57600}};
    // 11025 frames at 22050 Hz last 0.5 s, or 24000 frames at the mix rate; pitch 2 halves that,
    // pitch 0.5 doubles it. The 57600 frames mixed are longer than each single play, so those end,
    // and the looped one fills them all.
    for (const Case& c : cases) {
        AudioServer::clear();
        AudioPlayer player({.pitch = c.pitch, .loop = c.loop});
        player.set_clip(constant_clip(0.5f, 22050, 11025));
        player.play();
        const std::vector<float> out = mix_frames(57600);
        size_t sounding = 0;
        for (size_t i = 0; i < out.size(); i += 2) sounding += out[i] != 0.0f;
        EXPECT_NEAR(static_cast<double>(sounding), static_cast<double>(c.sounding_frames), 2.0) << c.pitch;
        EXPECT_EQ(player.is_playing(), c.loop) << c.pitch;
    }
}

TEST_F(AudioMixer, StereoClipsKeepTheirSides) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 1000; ++i) {
        samples.push_back(16384);
        samples.push_back(-8192);
    }
    AudioPlayer player({.loop = true});
    player.set_clip(AudioClip::from_pcm16(samples, {2, 44100, 0, 0}));
    player.play();
    const std::vector<float> out = mix_frames(1024);
    // 16384 / 32768 is 0.5 and -8192 / 32768 is -0.25. Index 1000 is the left sample of frame 500,
    // 1001 its right one.
    EXPECT_NEAR(out[1000], 0.5f, 1e-4);
    EXPECT_NEAR(out[1001], -0.25f, 1e-4);
}

TEST_F(AudioMixer, PolyphonyCapsOverlappingPlays) {
    const auto clip = constant_clip(0.1f);
    for (const int cap : {1, 2, 8}) {
        AudioPlayer player({.loop = true, .max_polyphony = cap});
        player.set_clip(clip);
        for (int i = 0; i < 3; ++i) player.play();
        // Three plays overlap: a cap of 1 gives 0.1, 2 gives 0.2, and 8 leaves all three, 0.3.
        EXPECT_NEAR(settled_level(), 0.1 * std::min(cap, 3), 1e-4) << cap;
        player.stop();
        EXPECT_FALSE(player.is_playing());
        EXPECT_EQ(settled_level(), 0.0);
    }
}

TEST_F(AudioMixer, DopplerShiftsThePitchOfAnApproachingSource) {
    // 3 s of sound at 22.05 kHz: after 1 s of mixing the play point shows the pitch.
    AudioPlayer3D source({.player = {}, .attenuation = Attenuation::disabled, .doppler = true});
    source.set_clip(constant_clip(0.2f, 22050, 3 * 22050));
    source.set_position({0.0f, 0.0f, -300.0f});
    source.set_velocity({0.0f, 0.0f, SPEED_OF_SOUND / 10.0f});  // towards the listener
    source.play();
    mix_frames(MIX_RATE);
    // A source closing in at a tenth of the speed of sound is heard 1 / (1 - 0.1) times faster, so
    // one second of mixing uses about 1.11 s of clip.
    EXPECT_NEAR(source.playback_position(), 1.0 / 0.9, 0.01);
    source.set_doppler(false);
    // Playing again starts from the beginning, so the position is 1.0 and not about 2.1.
    source.play();
    mix_frames(MIX_RATE);
    EXPECT_NEAR(source.playback_position(), 1.0, 0.01);
}

TEST(SpatialAudio, DopplerFactor) {
    const glm::vec3 origin(0.0f);
    const glm::vec3 ahead(0.0f, 0.0f, -100.0f);
    const float v = SPEED_OF_SOUND / 10.0f;
    // The arguments are listener position and velocity, then source position and velocity. The
    // expected factor is (c + listener speed towards the source) / (c - source speed towards the
    // listener): 1.1 when the listener closes in at c / 10, 1 / 1.1 when the source leaves at that
    // speed.
    EXPECT_NEAR(doppler_factor(origin, {0, 0, -v}, ahead, {0, 0, 0}), 1.1f, 1e-4) << "listener closing in";
    EXPECT_NEAR(doppler_factor(origin, {0, 0, 0}, ahead, {0, 0, -v}), 1.0f / 1.1f, 1e-4) << "source moving away";
    EXPECT_NEAR(doppler_factor(origin, {v, 0, 0}, ahead, {0, 0, 0}), 1.0f, 1e-6) << "crossing";
    // At ten times the speed of sound the divisor, c - 10c, is negative; the expected factor is
    // the cap of 4.
    EXPECT_NEAR(doppler_factor(origin, {}, ahead, {0, 0, 10 * SPEED_OF_SOUND}), 4.0f, 1e-6) << "capped";
}

TEST_F(AudioMixer, GeneratorThatRunsDryPlaysSilenceAndGoesOn) {
    auto generator = AudioGenerator::make({MIX_RATE, 0.1f});
    EXPECT_EQ(generator->capacity_frames(), 4800u);
    std::vector<glm::vec2> frames(100, glm::vec2(0.5f, -0.5f));
    generator->push_frames(frames);
    AudioPlayer player;
    player.set_generator(generator);
    player.play();
    const std::vector<float> out = mix_frames(400);
    EXPECT_NEAR(out[2 * 50], 0.5f, 1e-6);
    EXPECT_NEAR(out[2 * 50 + 1], -0.5f, 1e-6);
    // Frame 200 lies past the 100 frames pushed. A clip would end here, but a generator's player
    // stays on, ready for more frames.
    EXPECT_EQ(out[2 * 200], 0.0f);
    EXPECT_TRUE(player.is_playing());
    EXPECT_EQ(generator->frames_available(), generator->capacity_frames());
    EXPECT_TRUE(generator->push_frame({0.1f, 0.1f}));
    EXPECT_EQ(generator->buffered_frames(), 1u);
}

TEST_F(AudioMixer, MissingBusPlaysOnMasterUntilItExists) {
    AudioPlayer player({.bus = "Vehicules", .loop = true});
    player.set_clip(constant_clip(0.25f));
    player.play();
    EXPECT_EQ(player.bus(), "Master");
    EXPECT_NEAR(settled_level(), 0.25, 1e-4);
    EXPECT_EQ(AudioServer::add_bus("Vehicules"), 1);
    AudioServer::set_bus_mute("Vehicules", true);
    // The player follows the name it was given: once the bus exists it moves there by itself, and
    // the mute proves that the sound does too.
    EXPECT_EQ(player.bus(), "Vehicules");
    EXPECT_EQ(settled_level(), 0.0);

    // A duplicate name, an unknown parent and an empty name are each refused with -1 and add
    // nothing, hence the count of 2: Master and Vehicules.
    EXPECT_EQ(AudioServer::add_bus("Vehicules"), -1);
    EXPECT_EQ(AudioServer::add_bus("Pas", "Inconnu"), -1);
    EXPECT_EQ(AudioServer::add_bus(""), -1);
    EXPECT_EQ(AudioServer::bus_parent("Vehicules"), "Master");
    EXPECT_EQ(AudioServer::bus_count(), 2);
}

TEST_F(AudioMixer, PlayersWithoutStreamOrAfterStopAreSilent) {
    AudioPlayer empty;
    empty.play();
    EXPECT_FALSE(empty.is_playing());
    AudioPlayer player({.loop = true});
    player.set_clip(constant_clip(0.25f));
    player.play();
    EXPECT_TRUE(player.is_playing());
    {
        // The move hands over the running sound without a break; it ends with moved, at the close
        // of this block. player is not used after it.
        AudioPlayer moved = std::move(player);
        EXPECT_TRUE(moved.is_playing());
        EXPECT_NEAR(settled_level(), 0.25, 1e-4);
    }
    EXPECT_EQ(settled_level(), 0.0) << "a destroyed player stops its sound";
}

TEST(AudioClip, RejectsMalformedPcm) {
    std::vector<std::string> warnings;
    log::set_sink([&](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    // Three channels, an odd sample count for stereo, and a rate of zero are refused in turn, each
    // with one warning. The loop region 50 to 400 passes the end of the 100 frames, but is
    // corrected without a warning, hence three in all.
    EXPECT_EQ(AudioClip::from_pcm16({1, 2, 3}, {3, 22050, 0, 0}), nullptr);
    EXPECT_EQ(AudioClip::from_pcm16({1, 2, 3}, {2, 22050, 0, 0}), nullptr);
    EXPECT_EQ(AudioClip::from_pcm16({1, 2}, {1, 0, 0, 0}), nullptr);
    const auto clip = AudioClip::from_pcm16(std::vector<std::int16_t>(100), {1, 8000, 50, 400});
    log::clear_sink();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->loop_begin(), 0) << "a loop region outside the clip becomes the whole clip";
    EXPECT_EQ(clip->loop_end(), 100);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].rfind("AudioClip : ", 0), 0u);
}

}  // namespace
}  // namespace engine::audio

// The train sounds in the world: the rolling voices of the nearest trains, the horn before level
// crossings and the arrival chime.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/scene_tree.h"
#include "engine/geom/polygon2d.h"
#include "engine/os/machine.h"
#include "engine/scene3d/camera3d.h"
#include "src/player/contracts/player_character.h"
#include "src/services/audio_buses.h"
#include "src/systems/tram_line.h"
#include "src/train/train_sound.h"
#include "src/train/train_vehicle.h"

namespace game {

namespace {

glm::dvec3 part_position(const TrainVehicle& t, int i) { return glm::dvec3(t.part_transform(i).origin); }

// The given range becomes the player's cut-off distance and the reference distance its unit size,
// with inverse attenuation between them, so callers tune a sound through these two numbers alone.
std::unique_ptr<engine::audio::AudioPlayer3D> positional(float max_distance, float reference) {
    engine::audio::AudioPlayer3DSettings s;
    s.player.bus = std::string(AudioBuses::VEHICLES);
    s.max_distance = max_distance;
    s.unit_size = reference;
    s.attenuation = engine::audio::Attenuation::inverse;
    return std::make_unique<engine::audio::AudioPlayer3D>(s);
}

}  // namespace

TrainSound::TrainSound() : engine::Node(NODE_NAME) { set_process(true); }

TrainSound::~TrainSound() = default;

void TrainSound::_enter_tree() {
    // A node that leaves the tree and enters again keeps its players. Headless runs create none,
    // which is why each later use of a player tests for null first.
    if (players_ || engine::os::Machine::is_headless()) return;
    for (int i = 0; i < VOICES; ++i) {
        auto& v = voice_players_[static_cast<size_t>(i)];
        v = positional(static_cast<float>(RANGE), VOICE_REFERENCE);
        v->set_clip(rolling_stream());
        v->set_loop(true);
    }
    horn_ = positional(static_cast<float>(HORN_RANGE), HORN_REFERENCE);
    horn_->set_clip(horn_stream());
    engine::audio::AudioPlayerSettings aboard;
    aboard.bus = std::string(AudioBuses::VEHICLES);
    aboard.volume_db = CHIME_ABOARD_DB;
    chime_aboard_ = std::make_unique<engine::audio::AudioPlayer>(aboard);
    chime_aboard_->set_clip(chime_stream());
    chime_platform_ = positional(static_cast<float>(CHIME_RANGE), CHIME_REFERENCE);
    chime_platform_->set_clip(chime_stream());
    players_ = true;
}

void TrainSound::_process(double delta) { update(delta); }

std::optional<glm::dvec3> TrainSound::listener() const {
    // The override wins even outside the tree, so the choices can be followed without a camera.
    if (listener_override) return listener_override;
    if (!is_inside_tree()) return std::nullopt;
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera) return std::nullopt;
    return glm::dvec3(camera->global_position());
}

const TrainSoundSource* TrainSound::source() const { return dynamic_cast<const TrainSoundSource*>(parent()); }

const TrainVehicle* TrainSound::voiced(int i) const {
    return i >= 0 && i < VOICES ? voices_[static_cast<size_t>(i)] : nullptr;
}

void TrainSound::note(std::string_view kind, glm::dvec3 pos) {
    if (!record_events) return;
    const std::optional<glm::dvec3> ear = listener();
    events.push_back({std::string(kind), pos, ear ? glm::length(pos - *ear) : std::numeric_limits<double>::infinity()});
}

void TrainSound::update(double delta) {
    // With neither players nor a journal the choices would have no effect, so the work is skipped
    // and the timer stands still.
    if (!players_ && !record_events) return;
    const TrainSoundSource* network = source();
    const std::optional<glm::dvec3> ear = listener();
    if (!network || !ear) return;
    since_choice_ += delta;
    if (since_choice_ >= UPDATE) {
        // The overshoot is dropped, not carried over: with frames of 0.125 s the third reaches
        // 0.375 s, a choice is made, and counting restarts from zero.
        since_choice_ = 0.0;
        choose_voices(*ear);
    }
    move_voices(*ear);
}

// Ranks the moving trains by the distance of their heads and gives voice k the k-th nearest. It
// dereferences `source` unchecked, because `update` has already tested it.
void TrainSound::choose_voices(glm::dvec3 ear) {
    const TrainSoundSource& network = *source();
    const engine::Node3D* aboard = nullptr;
    if (const engine::SceneTree* t = tree()) {
        if (const auto* player = t->first_in_group<PlayerCharacter>("player")) aboard = player->riding_tram();
    }
    candidates_.clear();
    for (const TrainVehicle* train : network.sound_trains()) {
        // A train without parts has no head to measure from, so it must be dropped before part 0
        // is read.
        if (!train || train->parked() || train->part_count() == 0) continue;
        const glm::dvec3 head = part_position(*train, 0);
        const double d = glm::length(head - ear);
        // This stands before the range, speed and visibility tests of the voices, since a horn
        // carries farther than the rolling sound; `horn` checks the distance itself.
        whistle(*train, network);
        const engine::Node3D* first = train->part_node(0);
        // The train the player rides counts as seen even while its first part is hidden.
        const bool seen = (first && first->is_visible()) || aboard == train;
        if (d < RANGE && train->speed() > VOICE_SPEED && seen) {
            candidates_.emplace_back(d, train);
            // The journal receives all candidates in range at each choice, not just the ones that
            // win a voice.
            note("rolling", head);
        }
    }
    // Only the distance is compared, and equal distances keep the network's order. Comparing whole
    // pairs would fall back on the trains' addresses, which differ from run to run.
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < VOICES; ++i) {
        const auto k = static_cast<size_t>(i);
        const TrainVehicle* want = k < candidates_.size() ? candidates_[k].second : nullptr;
        // An unchanged voice is left alone so that its loop runs on. When the two nearest trains
        // swap ranks, both slots change and both players get `play` again.
        if (want == voices_[k]) continue;
        // Stored before the player test, so `voiced` answers correctly in a headless run too.
        voices_[k] = want;
        if (!voice_players_[k]) continue;
        if (want) {
            voice_players_[k]->play();
        } else {
            voice_players_[k]->stop();
        }
    }
}

void TrainSound::whistle(const TrainVehicle& train, const TrainSoundSource& network) {
    const TramLine* line = train.guided_line().get();
    if (train.speed() < WHISTLE_SPEED || !line) return;
    const std::map<int, double>* crossings = network.crossings_of(*line);
    if (!crossings) return;
    Whistled& record = whistled_[&train];
    // A train that moves to another line starts with an empty list, because crossing indices mean
    // something only within one line.
    if (record.line != line) record = Whistled{line, {}};
    for (const auto& [index, at] : *crossings) {
        const double gap = at - train.head_distance();
        // With a crossing at 1000 m, a head at 849 m is still too far (gap 151), one at 850 m
        // whistles (gap 150), and one at 1000 m has already reached it (gap 0).
        if (gap <= 0.0 || gap > WHISTLE_AHEAD) continue;
        if (std::find(record.crossings.begin(), record.crossings.end(), index) != record.crossings.end()) continue;
        // Marked as done before `horn` tests the listener's distance, so a crossing whistled out
        // of earshot is not tried again at the next choice.
        record.crossings.push_back(index);
        horn(part_position(train, 0));
    }
}

void TrainSound::move_voices(glm::dvec3 ear) {
    for (int i = 0; i < VOICES; ++i) {
        const auto k = static_cast<size_t>(i);
        const TrainVehicle* train = voices_[k];
        // The voices date from the last choice, up to UPDATE s ago, so a train may have parked or
        // lost its parts since then.
        if (!train || train->parked() || train->part_count() == 0 || !voice_players_[k]) continue;
        const glm::dvec3 head = part_position(*train, 0);
        const glm::dvec3 tail = part_position(*train, train->part_count() - 1);
        const glm::dvec3 along = tail - head;
        // Finds the point of the head-to-tail segment nearest the ear. For a 60 m train and an ear
        // level with its 45 m mark this is 2700 / 3600 = 0.75. The floor of 0.01 avoids dividing
        // by zero when head and tail are the same part.
        const double k_near = std::clamp(glm::dot(ear - head, along) / std::max(glm::dot(along, along), 0.01), 0.0, 1.0);
        const glm::dvec3 at = head + along * k_near + glm::dvec3(0.0, VOICE_LIFT, 0.0);
        voice_players_[k]->set_position(glm::vec3(at));
        const double speed = train->speed();
        // 9 m/s gives 0.95; the upper limit is reached at 20.7 m/s.
        voice_players_[k]->set_pitch(static_cast<float>(std::clamp(0.45 + speed / 18.0, 0.45, 1.6)));
        // 10 m/s and above play at 0 dB, 5 m/s at about -6 dB. The floor of 0.15 holds the volume
        // near -16.5 dB below 1.5 m/s and keeps the logarithm away from zero.
        voice_players_[k]->set_volume_db(static_cast<float>(20.0 * std::log10(std::clamp(speed / 10.0, 0.15, 1.0))));
    }
}

void TrainSound::horn(glm::dvec3 pos) {
    const std::optional<glm::dvec3> ear = listener();
    if (!ear || glm::length(pos - *ear) > HORN_RANGE) return;
    const glm::dvec3 at = pos + glm::dvec3(0.0, HORN_LIFT, 0.0);
    note("horn", at);
    if (!horn_) return;
    horn_->set_position(glm::vec3(at));
    horn_->play();
}

void TrainSound::chime_for(const TrainVehicle& train, std::string_view stop_name, bool riding) {
    if (stop_name.empty() || train.part_count() == 0) return;
    const int seat = std::clamp(train.seat_part(), 0, train.part_count() - 1);
    const glm::dvec3 pos = part_position(train, seat) + glm::dvec3(0.0, CHIME_LIFT, 0.0);
    const std::optional<glm::dvec3> ear = listener();
    if (riding) {
        // Aboard, the chime has no place in the world, so the journal puts it at the ear, at
        // distance 0; without a listener it falls back to the seat section.
        if (ear) note("chime_aboard", *ear);
        else note("chime_aboard", pos);
        if (chime_aboard_) chime_aboard_->play();
        return;
    }
    if (!ear || !on_platform(*ear, train) || glm::length(*ear - pos) > CHIME_RANGE) return;
    note("chime", pos);
    if (!chime_platform_) return;
    chime_platform_->set_position(glm::vec3(pos));
    chime_platform_->play();
}

bool TrainSound::on_platform(glm::dvec3 ear, const TrainVehicle& train) {
    if (train.part_count() == 0) return false;
    // The later tests work in plan, where a platform on another level would look just as near, so
    // height is settled first.
    if (std::abs(ear.y - part_position(train, 0).y) > LEVEL_REACH) return false;
    const glm::dvec2 p(ear.x, ear.z);
    const TramLine* line = train.guided_line().get();
    // A line without platform outlines falls back to closeness to the train's body.
    if (!line || line->platforms.empty()) return train.distance_to_body(glm::vec3(ear)) < PLATFORM_REACH;
    for (const engine::geom::Ring& ring : line->platforms) {
        if (ring.size() >= 3 && engine::geom::point_in_polygon(ring, p)) return true;
        // The closing edge counts only when the list repeats its first point.
        for (size_t j = 0; j + 1 < ring.size(); ++j) {
            if (engine::geom::segment_distance(p, ring[j], ring[j + 1]) <= PLATFORM_REACH) return true;
        }
    }
    return false;
}

}  // namespace game

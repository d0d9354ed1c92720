#pragma once
// Animation: one clip. Its tracks are addressed by path (see TrackPath) and carry keys in time
// order: positions, rotations and scales of a node or a bone, or method calls made on a node
// when playback passes their time. Clips are built by the importer or by code and may be
// edited at run time: tracks copied, removed or re-addressed, keys moved, changed or removed,
// the whole clip re-timed or a time range sliced out into a new clip.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/anim/track_path.h"

namespace engine::anim {

enum class TrackType { position, rotation, scale, method };

enum class LoopMode {
    none,      // plays once and holds the last pose
    linear,    // starts again from the beginning; the last key blends into the first
    pingpong,  // plays forward then backward
};

enum class Interpolation { nearest, linear };

struct MethodCall {
    std::string method;
    nlohmann::ordered_json args = nlohmann::ordered_json::array();
};

class Animation {
public:
    Animation() = default;
    explicit Animation(double length, LoopMode loop = LoopMode::none) : length_(length), loop_(loop) {}

    // --- the clip
    [[nodiscard]] double length() const { return length_; }  // s
    void set_length(double seconds) { length_ = seconds > 0 ? seconds : 0; }
    [[nodiscard]] LoopMode loop_mode() const { return loop_; }
    void set_loop_mode(LoopMode mode) { loop_ = mode; }

    // --- tracks
    // Appends an empty track; returns its index.
    int add_track(TrackType type, std::string_view path);
    // Appends a copy of `from`'s track `track` (path, interpolation, keys); -1 for a bad index.
    int copy_track(const Animation& from, int track);
    void remove_track(int track);
    [[nodiscard]] int track_count() const { return static_cast<int>(tracks_.size()); }
    [[nodiscard]] bool has_track(int track) const { return track >= 0 && track < track_count(); }
    [[nodiscard]] TrackType track_type(int track) const;
    [[nodiscard]] const TrackPath& track_path(int track) const;
    void set_track_path(int track, std::string_view path);
    void set_track_path(int track, TrackPath path);
    // The first track of that type and path, or -1.
    [[nodiscard]] int find_track(std::string_view path, TrackType type) const;
    [[nodiscard]] Interpolation track_interpolation(int track) const;
    void set_track_interpolation(int track, Interpolation mode);

    // --- keys, kept in time order. Inserting at the time of an existing key (within 1 µs)
    // replaces its value. Inserts return the key's index, -1 when the track has another type.
    [[nodiscard]] int key_count(int track) const;
    [[nodiscard]] double key_time(int track, int key) const;
    int insert_position_key(int track, double time, glm::vec3 position);
    int insert_rotation_key(int track, double time, glm::quat rotation);
    int insert_scale_key(int track, double time, glm::vec3 scale);
    int insert_method_key(int track, double time, MethodCall call);
    // Position and scale keys.
    [[nodiscard]] glm::vec3 vector_key(int track, int key) const;
    void set_vector_key(int track, int key, glm::vec3 value);
    [[nodiscard]] glm::quat rotation_key(int track, int key) const;
    void set_rotation_key(int track, int key, glm::quat value);
    [[nodiscard]] const MethodCall& method_key(int track, int key) const;
    void set_method_key(int track, int key, MethodCall call);
    // Moves a key to another time; returns its new index.
    int set_key_time(int track, int key, double time);
    void remove_key(int track, int key);

    // --- sampling at a clip time in [0, length]. Looping clips blend the last key into the
    // first across the end. A track without keys gives no offset (zero position, identity
    // rotation, unit scale).
    [[nodiscard]] glm::vec3 sample_vector(int track, double time) const;
    [[nodiscard]] glm::quat sample_rotation(int track, double time) const;
    // Every track at once, in track order: (x, y, z, 0) for positions and scales, (x, y, z, w)
    // for rotations; entries of method tracks are left as they are. Fills min(out.size(),
    // track_count) entries. Without `unit_rotations`, rotations between close keys may come
    // a little short of unit length (for callers that normalise a sum of them anyway).
    void sample_all(double time, std::span<glm::vec4> out, bool unit_rotations = true) const;
    // Index of the first method key at or after `time` (key_count when none).
    [[nodiscard]] int first_key_at_or_after(int track, double time) const;

    // --- editing the whole clip
    // Every key time and the length are multiplied by `factor` (> 0).
    void retime(double factor);
    // Every key moves by `offset` s; with `wrap`, times wrap into [0, length) and each track
    // is sorted again.
    void offset_keys(double offset, bool wrap);
    // A new clip of length `to` - `from` that does not loop: value tracks get a key at 0 and
    // one at the end holding the values there, with the keys strictly between moved back by
    // `from`; method tracks keep the keys in [from, to). Tracks without keys stay empty.
    [[nodiscard]] Animation slice(double from, double to) const;

    // Changes when a track is added, removed or re-addressed (players then bind it again).
    [[nodiscard]] uint32_t revision() const { return revision_; }
    // Unique to this clip object (a copy gets its own), never reused.
    [[nodiscard]] uint64_t serial() const { return serial_.value; }

private:
    // What sampling reads comes first and fills one cache line; the rest follows.
    struct alignas(64) Track {
        TrackType type = TrackType::position;
        Interpolation interpolation = Interpolation::linear;
        // Worked out after every edit: whether every key holds the same value, the even
        // spacing of the keys (s, 0 when uneven), the first and last key times (s) and the
        // values as (x, y, z, w), each rotation on the same side as the one before.
        bool constant = false;
        double step = 0;
        double first = 0;
        double last = 0;
        std::vector<glm::vec4> packed;
        std::vector<double> times;
        TrackPath path;
        std::vector<glm::vec3> vectors;    // position and scale tracks
        std::vector<glm::quat> rotations;  // rotation tracks
        std::vector<MethodCall> calls;     // method tracks
    };

    [[nodiscard]] const Track* track_at(int track) const;
    [[nodiscard]] Track* track_at(int track);
    int insert_time(Track& t, double time, bool& replaced);
    // Keys a and b around `time` and how far between them (b == a outside the keys).
    struct Span {
        int a = 0;
        int b = 0;
        float f = 0.0f;
    };
    [[nodiscard]] Span span_at(const Track& t, double time) const;
    static void sort_track(Track& t);
    static void refresh_track(Track& t);

    // A fresh number for every clip object, copies included.
    struct Serial {
        Serial();
        Serial(const Serial&) : Serial() {}
        Serial& operator=(const Serial&) { return *this; }
        uint64_t value;
    };

    std::vector<Track> tracks_;
    Serial serial_;
    double length_ = 1.0;
    LoopMode loop_ = LoopMode::none;
    uint32_t revision_ = 0;
};

}  // namespace engine::anim

/*
 * Stores animation clips as tracks of timed keys, edits them and samples them at a given time. A
 * track keeps its times in ascending order, with one value array that runs parallel to them:
 * vectors, rotations or calls. From these, refresh_track derives the packed values, the even step
 * and the constant flag. sample_all reads the packed copy while the single-track samplers read the
 * value arrays, so an edit of times or sampled values must end in refresh_track or the two
 * disagree. revision_ goes up when tracks or their paths change, not when keys do.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

#include <glm/glm.hpp>

namespace engine::anim {
namespace {

constexpr double kSameTime = 1e-6;  // s: keys closer than this share a time
// Returned by reference when a track or key doesn't exist, so callers get an object that outlives
// the call.
const TrackPath kNoPath;
const MethodCall kNoCall;

std::atomic<uint64_t> g_next_serial{1};

// Keys closer than about 25 degrees mix linearly (indistinguishable, and much cheaper);
// wider ones turn at an even rate.
glm::quat mix_rotations(glm::quat a, glm::quat b, float f) {
    // q and -q are the same rotation. Flipping b when the dot product is negative makes the mix
    // take the shorter way round.
    float d = glm::dot(a, b);
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    // The dot product is the cosine of half the angle between the rotations: acos(0.976) is about
    // 12.6 degrees, hence a turn of about 25.
    if (d < 0.976f) return glm::normalize(glm::slerp(a, b, f));
    return glm::normalize(glm::quat(a.w + (b.w - a.w) * f, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f,
                                    a.z + (b.z - a.z) * f));
}

}  // namespace

// The atomic counter gives each Serial built this way its own number, even when clips are created
// on several threads.
Animation::Serial::Serial() : value(g_next_serial.fetch_add(1)) {}

// The pointer leads into tracks_, so adding or removing a track can invalidate it.
const Animation::Track* Animation::track_at(int track) const {
    return has_track(track) ? &tracks_[static_cast<size_t>(track)] : nullptr;
}

Animation::Track* Animation::track_at(int track) {
    return has_track(track) ? &tracks_[static_cast<size_t>(track)] : nullptr;
}

// Finds the keys a and b around a time and the fraction f of the way from a to b. The track must
// have at least one key, since front() and back() are read at once; the samplers test for empty
// values before calling.
inline Animation::Span Animation::span_at(const Track& t, double time) const {
    const int n = static_cast<int>(t.times.size());
    const double first = t.times.front();
    const double last = t.times.back();
    const bool wrap = loop_ == LoopMode::linear && length_ > 0 && n > 1;
    if (time <= first || time >= last) {
        // Without a loop, times outside the keys hold the nearest end key, with no extrapolation.
        if (!wrap) return time <= first ? Span{0, 0, 0.0f} : Span{n - 1, n - 1, 0.0f};
        // Across the loop's end: from the last key to the first one a length later.
        const double gap = first + length_ - last;
        // Example: length 2 with keys from 0.5 to 1.5 leaves a gap of 1. Time 1.75 is 0.25 into
        // it, and time 0.25 is 0.25 + 2 - 1.5 = 0.75 into it, so the mix runs on smoothly through
        // the loop point.
        const double into = time >= last ? time - last : time + length_ - last;
        // With no gap (a key at 0 and one at the end) the first key holds from time 0 on.
        const float at_gap = time >= last ? 0.0f : 1.0f;
        const float f = gap > kSameTime ? static_cast<float>(std::clamp(into / gap, 0.0, 1.0)) : at_gap;
        return Span{n - 1, 0, f};
    }
    if (t.step > 0) {
        const double x = (time - first) / t.step;
        // Keys at 0, 0.5 and 1 with time 0.75 give x = 1.5, so a = 1 and f = 0.5. The cap at n - 2
        // keeps a + 1 a valid key if rounding lifts x to n - 1.
        const int a = std::min(static_cast<int>(x), n - 2);
        return Span{a, a + 1, static_cast<float>(std::min(1.0, x - a))};
    }
    // Keys are mostly nearly even: guess the index, then walk to it.
    int a = static_cast<int>((time - first) / (last - first) * (n - 1));
    // Example: keys at 0, 8, 9 and 10 with time 5 give the guess 1. Key 1 is later than 5, so the
    // walk steps back to 0, and f = 5 / 8.
    a = std::clamp(a, 0, n - 2);
    while (a > 0 && t.times[static_cast<size_t>(a)] > time) --a;
    while (a < n - 2 && t.times[static_cast<size_t>(a + 1)] <= time) ++a;
    const double ta = t.times[static_cast<size_t>(a)];
    const double tb = t.times[static_cast<size_t>(a + 1)];
    // Keys that share a time would divide by nearly zero, so the earlier one is taken whole.
    const float f = tb - ta > kSameTime ? static_cast<float>((time - ta) / (tb - ta)) : 0.0f;
    return Span{a, a + 1, f};
}

int Animation::add_track(TrackType type, std::string_view path) {
    Track t;
    t.type = type;
    t.path = TrackPath::parse(path);
    tracks_.push_back(std::move(t));
    ++revision_;
    return track_count() - 1;
}

// The copy brings the derived data along, so it needs no refresh. A missing source track returns
// -1 and leaves this clip unchanged.
int Animation::copy_track(const Animation& from, int track) {
    const Track* t = from.track_at(track);
    if (!t) return -1;
    tracks_.push_back(*t);
    ++revision_;
    return track_count() - 1;
}

// Tracks after the removed one move down by one, so indices held elsewhere must be looked up
// again.
void Animation::remove_track(int track) {
    if (!has_track(track)) return;
    tracks_.erase(tracks_.begin() + track);
    ++revision_;
}

// A missing track also reads as position; has_track tells the two cases apart.
TrackType Animation::track_type(int track) const {
    const Track* t = track_at(track);
    return t ? t->type : TrackType::position;
}

const TrackPath& Animation::track_path(int track) const {
    const Track* t = track_at(track);
    return t ? t->path : kNoPath;
}

void Animation::set_track_path(int track, std::string_view path) { set_track_path(track, TrackPath::parse(path)); }

void Animation::set_track_path(int track, TrackPath path) {
    Track* t = track_at(track);
    if (!t) return;
    // An empty node is stored as "." so that the path still names a node.
    if (path.node.empty()) path.node.push_back('.');
    t->path = std::move(path);
    ++revision_;
}

// Type and path must both match, because one node can have position, rotation and scale tracks
// under the same path. The first match wins.
int Animation::find_track(std::string_view path, TrackType type) const {
    const TrackPath wanted = TrackPath::parse(path);
    for (int i = 0; i < track_count(); ++i) {
        const Track& t = tracks_[static_cast<size_t>(i)];
        if (t.type == type && t.path == wanted) return i;
    }
    return -1;
}

Interpolation Animation::track_interpolation(int track) const {
    const Track* t = track_at(track);
    return t ? t->interpolation : Interpolation::linear;
}

// No refresh is needed: the samplers read the mode at each call and nothing derived depends on it.
void Animation::set_track_interpolation(int track, Interpolation mode) {
    if (Track* t = track_at(track)) t->interpolation = mode;
}

int Animation::key_count(int track) const {
    const Track* t = track_at(track);
    return t ? static_cast<int>(t->times.size()) : 0;
}

double Animation::key_time(int track, int key) const {
    const Track* t = track_at(track);
    if (!t || key < 0 || key >= static_cast<int>(t->times.size())) return 0;
    return t->times[static_cast<size_t>(key)];
}

// Returns the index where the caller must put its value. With keys at 0, 1 and 2, time 1.5 is
// inserted at index 2, while 1.0000005 falls on key 1, sets replaced and leaves the stored time at
// 1. Searching from slightly before the time lets a key just under it be found too.
int Animation::insert_time(Track& t, double time, bool& replaced) {
    const auto it = std::lower_bound(t.times.begin(), t.times.end(), time - kSameTime);
    const int index = static_cast<int>(it - t.times.begin());
    replaced = it != t.times.end() && std::abs(*it - time) <= kSameTime;
    if (!replaced) t.times.insert(it, time);
    return index;
}

int Animation::insert_position_key(int track, double time, glm::vec3 position) {
    Track* t = track_at(track);
    if (!t || t->type != TrackType::position) return -1;
    bool replaced = false;
    const int k = insert_time(*t, time, replaced);
    // The time is already in place, so the value must be overwritten or inserted at the same index
    // to keep the arrays parallel.
    if (replaced) t->vectors[static_cast<size_t>(k)] = position;
    else t->vectors.insert(t->vectors.begin() + k, position);
    refresh_track(*t);
    return k;
}

int Animation::insert_scale_key(int track, double time, glm::vec3 scale) {
    Track* t = track_at(track);
    if (!t || t->type != TrackType::scale) return -1;
    bool replaced = false;
    const int k = insert_time(*t, time, replaced);
    if (replaced) t->vectors[static_cast<size_t>(k)] = scale;
    else t->vectors.insert(t->vectors.begin() + k, scale);
    refresh_track(*t);
    return k;
}

// The quaternion is kept with the sign given; refresh_track chooses the sign of the packed copy.
int Animation::insert_rotation_key(int track, double time, glm::quat rotation) {
    Track* t = track_at(track);
    if (!t || t->type != TrackType::rotation) return -1;
    bool replaced = false;
    const int k = insert_time(*t, time, replaced);
    if (replaced) t->rotations[static_cast<size_t>(k)] = rotation;
    else t->rotations.insert(t->rotations.begin() + k, rotation);
    refresh_track(*t);
    return k;
}

// A call inserted within 1e-6 s of an existing key takes that key's place instead of joining it.
int Animation::insert_method_key(int track, double time, MethodCall call) {
    Track* t = track_at(track);
    if (!t || t->type != TrackType::method) return -1;
    bool replaced = false;
    const int k = insert_time(*t, time, replaced);
    if (replaced) t->calls[static_cast<size_t>(k)] = std::move(call);
    else t->calls.insert(t->calls.begin() + k, std::move(call));
    refresh_track(*t);
    return k;
}

// The index is checked against the vectors, so a rotation or method track gives zero here, as a
// missing key does.
glm::vec3 Animation::vector_key(int track, int key) const {
    const Track* t = track_at(track);
    if (!t || key < 0 || key >= static_cast<int>(t->vectors.size())) return glm::vec3(0.0f);
    return t->vectors[static_cast<size_t>(key)];
}

void Animation::set_vector_key(int track, int key, glm::vec3 value) {
    Track* t = track_at(track);
    if (!t || key < 0 || key >= static_cast<int>(t->vectors.size())) return;
    t->vectors[static_cast<size_t>(key)] = value;
    refresh_track(*t);
}

glm::quat Animation::rotation_key(int track, int key) const {
    const Track* t = track_at(track);
    if (!t || key < 0 || key >= static_cast<int>(t->rotations.size())) return glm::quat(1, 0, 0, 0);
    return t->rotations[static_cast<size_t>(key)];
}

void Animation::set_rotation_key(int track, int key, glm::quat value) {
    Track* t = track_at(track);
    if (!t || key < 0 || key >= static_cast<int>(t->rotations.size())) return;
    t->rotations[static_cast<size_t>(key)] = value;
    // Without this, sample_all would go on returning the old rotation from the packed copy.
    refresh_track(*t);
}

const MethodCall& Animation::method_key(int track, int key) const {
    const Track* t = track_at(track);
    if (!t || key < 0 || key >= static_cast<int>(t->calls.size())) return kNoCall;
    return t->calls[static_cast<size_t>(key)];
}

// Calls are not packed, so replacing one leaves the derived data valid.
void Animation::set_method_key(int track, int key, MethodCall call) {
    Track* t = track_at(track);
    if (t && key >= 0 && key < static_cast<int>(t->calls.size())) t->calls[static_cast<size_t>(key)] = std::move(call);
}

// Returns the key's new index. With keys at 0, 1, 2 and 3, moving key 0 to 2.5 slides it past two
// neighbours to index 2. The comparisons are strict, so a key moved onto another's time stops
// beside it and both remain.
int Animation::set_key_time(int track, int key, double time) {
    Track* t = track_at(track);
    if (!t || key < 0 || key >= static_cast<int>(t->times.size())) return -1;
    const size_t k = static_cast<size_t>(key);
    t->times[k] = time;
    // Slide the key to its place, carrying its value along.
    size_t i = k;
    // A value array that isn't empty has one entry per key, so it can be swapped with the same
    // indices as the times.
    auto swap_keys = [t](size_t a, size_t b) {
        std::swap(t->times[a], t->times[b]);
        if (!t->vectors.empty()) std::swap(t->vectors[a], t->vectors[b]);
        if (!t->rotations.empty()) std::swap(t->rotations[a], t->rotations[b]);
        if (!t->calls.empty()) std::swap(t->calls[a], t->calls[b]);
    };
    while (i > 0 && t->times[i - 1] > t->times[i]) {
        swap_keys(i - 1, i);
        --i;
    }
    while (i + 1 < t->times.size() && t->times[i + 1] < t->times[i]) {
        swap_keys(i, i + 1);
        ++i;
    }
    refresh_track(*t);
    return static_cast<int>(i);
}

void Animation::remove_key(int track, int key) {
    Track* t = track_at(track);
    if (!t || key < 0 || key >= static_cast<int>(t->times.size())) return;
    t->times.erase(t->times.begin() + key);
    if (!t->vectors.empty()) t->vectors.erase(t->vectors.begin() + key);
    if (!t->rotations.empty()) t->rotations.erase(t->rotations.begin() + key);
    if (!t->calls.empty()) t->calls.erase(t->calls.begin() + key);
    refresh_track(*t);
}

glm::vec3 Animation::sample_vector(int track, double time) const {
    const Track* t = track_at(track);
    if (!t || t->vectors.empty()) {
        // A scale track without keys gives 1 rather than 0, which would collapse whatever it is
        // applied to.
        return t && t->type == TrackType::scale ? glm::vec3(1.0f) : glm::vec3(0.0f);
    }
    const Span s = span_at(*t, time);
    const glm::vec3 a = t->vectors[static_cast<size_t>(s.a)];
    if (t->interpolation == Interpolation::nearest) return s.f < 0.5f ? a : t->vectors[static_cast<size_t>(s.b)];
    return glm::mix(a, t->vectors[static_cast<size_t>(s.b)], s.f);
}

glm::quat Animation::sample_rotation(int track, double time) const {
    const Track* t = track_at(track);
    if (!t || t->rotations.empty()) return glm::quat(1, 0, 0, 0);
    const Span s = span_at(*t, time);
    const glm::quat a = t->rotations[static_cast<size_t>(s.a)];
    const glm::quat b = t->rotations[static_cast<size_t>(s.b)];
    if (t->interpolation == Interpolation::nearest) return s.f < 0.5f ? a : b;
    // At fraction 0 the key comes back exactly as stored, without the normalising of
    // mix_rotations.
    if (s.f <= 0.0f) return a;
    return mix_rotations(a, b, s.f);
}

// Writes track i to out[i], stopping at the shorter of the two. Method tracks leave their slot
// untouched, so a caller must not read it as a value. Rotations are laid out x, y, z, w. When
// unit_rotations is false, closely spaced rotations come out slightly short and the caller must
// normalise them.
void Animation::sample_all(double time, std::span<glm::vec4> out, bool unit_rotations) const {
    const size_t n = std::min(out.size(), tracks_.size());
    for (size_t i = 0; i < n; ++i) {
        const Track& t = tracks_[i];
        if (t.type == TrackType::method) continue;
        if (t.packed.empty()) {
            out[i] = t.type == TrackType::scale ? glm::vec4(1, 1, 1, 0)
                     : t.type == TrackType::rotation ? glm::vec4(0, 0, 0, 1) : glm::vec4(0.0f);
            continue;
        }
        // All the keys are equal, so the search and the mix can be skipped.
        if (t.constant) {
            out[i] = t.packed.front();
            continue;
        }
        Span s;
        const size_t count = t.packed.size();
        // Strictly inside the keys; the ends and beyond go to span_at, which handles holding and
        // looping.
        if (t.step > 0 && time > t.first && time < t.last) {
            // Evenly spaced keys (what importers give): the index is a division away.
            const double x = (time - t.first) / t.step;
            s.a = std::min(static_cast<int>(x), static_cast<int>(count) - 2);
            s.b = s.a + 1;
            s.f = static_cast<float>(std::min(1.0, x - s.a));
        } else {
            s = span_at(t, time);
        }
        const glm::vec4 a = t.packed[static_cast<size_t>(s.a)];
        glm::vec4 b = t.packed[static_cast<size_t>(s.b)];
        if (t.interpolation == Interpolation::nearest) {
            out[i] = s.f < 0.5f ? a : b;
            continue;
        }
        if (t.type != TrackType::rotation) {
            out[i] = a + (b - a) * s.f;
            continue;
        }
        float d = glm::dot(a, b);
        if (d < 0.0f) {  // only across a loop's end: neighbours are already on one side
            b = -b;
            d = -d;
        }
        // Same limit as in mix_rotations, so both ways of sampling switch to slerp at the same
        // angle.
        if (d < 0.976f) {
            const glm::quat q = glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), s.f);
            out[i] = glm::vec4(q.x, q.y, q.z, q.w);
            continue;
        }
        const glm::vec4 v = a + (b - a) * s.f;
        // For unit keys at the 0.976 limit, the halfway mix has length sqrt(0.988), about 0.994;
        // that is the shortening left when normalising is skipped.
        out[i] = unit_rotations ? v * (1.0f / std::sqrt(glm::dot(v, v))) : v;
    }
}

// With keys at 0, 1 and 2, time 1 gives 1, time 1.2 gives 2, and time 5 gives 3, the key count, so
// the result may be one past the last key.
int Animation::first_key_at_or_after(int track, double time) const {
    const Track* t = track_at(track);
    if (!t) return 0;
    return static_cast<int>(std::lower_bound(t->times.begin(), t->times.end(), time) - t->times.begin());
}

void Animation::retime(double factor) {
    // Written as a negation so that NaN is refused along with zero and negative factors. A
    // positive factor also keeps the keys in order.
    if (!(factor > 0)) return;
    for (Track& t : tracks_) {
        for (double& time : t.times) time *= factor;
        refresh_track(t);
    }
    length_ *= factor;
}

// Rebuilds what sampling derives from the keys. The times must already be sorted and the values as
// many as the times.
void Animation::refresh_track(Track& t) {
    t.step = 0;
    t.constant = false;
    t.packed.clear();
    const size_t n = t.times.size();
    t.first = n ? t.times.front() : 0.0;
    t.last = n ? t.times.back() : 0.0;
    if (t.type == TrackType::rotation) {
        t.packed.reserve(n);
        for (size_t k = 0; k < n; ++k) {
            const glm::quat q = t.rotations[k];
            glm::vec4 v(q.x, q.y, q.z, q.w);
            // Signs are chained from key to key, so sample_all can mix neighbours without going
            // the long way round. The last and first keys may still differ in sign.
            if (k > 0 && glm::dot(v, t.packed.back()) < 0.0f) v = -v;
            t.packed.push_back(v);
        }
    } else if (t.type != TrackType::method) {
        t.packed.reserve(n);
        for (const glm::vec3& v : t.vectors) t.packed.emplace_back(v, 0.0f);
    }
    if (!t.packed.empty()) {
        // The comparison is exact, so even tiny changes between keys are still played. A lone key
        // counts as constant.
        t.constant = std::all_of(t.packed.begin(), t.packed.end(), [&t](const glm::vec4& v) { return v == t.packed.front(); });
    }
    if (n < 2) return;
    const double step = (t.times.back() - t.times.front()) / static_cast<double>(n - 1);
    if (step <= kSameTime) return;
    for (size_t k = 1; k + 1 < n; ++k) {
        // Keys at 0, 0.4 and 1 have a mean step of 0.5, and the middle one misses it by 0.1, so
        // step stays 0 and span_at searches instead.
        if (std::abs(t.times[k] - (t.times.front() + step * static_cast<double>(k))) > kSameTime) return;
    }
    t.step = step;
}

// Sorts an index list and then applies it to the times and the values, so they stay paired. The
// sort is stable: keys at equal times keep their order.
void Animation::sort_track(Track& t) {
    std::vector<size_t> order(t.times.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&t](size_t a, size_t b) { return t.times[a] < t.times[b]; });
    Track sorted;
    for (size_t i : order) {
        sorted.times.push_back(t.times[i]);
        if (!t.vectors.empty()) sorted.vectors.push_back(t.vectors[i]);
        if (!t.rotations.empty()) sorted.rotations.push_back(t.rotations[i]);
        if (!t.calls.empty()) sorted.calls.push_back(std::move(t.calls[i]));
    }
    t.times = std::move(sorted.times);
    t.vectors = std::move(sorted.vectors);
    t.rotations = std::move(sorted.rotations);
    t.calls = std::move(sorted.calls);
}

void Animation::offset_keys(double offset, bool wrap) {
    for (Track& t : tracks_) {
        for (double& time : t.times) {
            time += offset;
            if (wrap && length_ > 0) {
                // fmod keeps the sign of its input. With length 2, a key at 0.25 moved by -0.5
                // becomes -0.25, then 1.75 after adding the length.
                time = std::fmod(time, length_);
                if (time < 0) time += length_;
                // Adding the length to a tiny negative time can round to the length itself, which
                // belongs at 0.
                if (time >= length_) time = 0;
            }
        }
        // Only wrapping can change the order of the keys; a plain shift keeps it.
        if (wrap) sort_track(t);
        refresh_track(t);
    }
}

// Cuts out a range as a new clip that starts at 0 and doesn't loop. Both ends are clamped to this
// clip, and a reversed range gives length 0. Slicing 1 to 3 from keys at 0, 2 and 4 gives keys at
// 0, 1 and 2, the outer two sampled.
Animation Animation::slice(double from, double to) const {
    from = std::clamp(from, 0.0, length_);
    to = std::clamp(to, from, length_);
    Animation out(to - from, LoopMode::none);
    for (int i = 0; i < track_count(); ++i) {
        const Track& src = tracks_[static_cast<size_t>(i)];
        Track t;
        t.type = src.type;
        t.path = src.path;
        t.interpolation = src.interpolation;
        for (size_t k = 0; k < src.times.size(); ++k) {
            const double time = src.times[k];
            if (src.type == TrackType::method) {
                // The end is left out, so two slices that meet at a time don't both contain a call
                // placed there.
                if (time >= from && time < to) {
                    t.times.push_back(time - from);
                    t.calls.push_back(src.calls[k]);
                }
                continue;
            }
            // Keys on or beside the ends are dropped because sampled keys take their place below;
            // keeping them would put two keys at one time.
            if (time <= from + kSameTime || time >= to - kSameTime) continue;
            t.times.push_back(time - from);
            if (src.type == TrackType::rotation) t.rotations.push_back(src.rotations[k]);
            else t.vectors.push_back(src.vectors[k]);
        }
        if (src.type != TrackType::method && !src.times.empty()) {
            // The ends hold the source's values there.
            t.times.insert(t.times.begin(), 0.0);
            t.times.push_back(to - from);
            if (src.type == TrackType::rotation) {
                // Sampling uses this clip's own track i, so a looping source also mixes across its
                // loop point here.
                t.rotations.insert(t.rotations.begin(), sample_rotation(i, from));
                t.rotations.push_back(sample_rotation(i, to));
            } else {
                t.vectors.insert(t.vectors.begin(), sample_vector(i, from));
                t.vectors.push_back(sample_vector(i, to));
            }
        }
        refresh_track(t);
        out.tracks_.push_back(std::move(t));
    }
    return out;
}

}  // namespace engine::anim

/*
 * Produces the output sound block by block. For each block it picks up new parameters if it can,
 * adds every active voice into the buffer of its bus, then folds the buses into their parents
 * until bus 0 holds the output. Voice state such as read position and last gains stays in the
 * mixer between blocks, while finished sounds, positions and recorded samples go back to the main
 * thread through atomics and a ring buffer. Gains move in a straight line across a block, so a
 * change does not click.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine::audio::detail {
namespace {

// Maps 16-bit samples to -1 up to just under 1: -32768 becomes -1.
constexpr float SAMPLE_SCALE = 1.0f / 32768.0f;

glm::vec2 clip_frame(const AudioClip& clip, std::int64_t frame) {
    // Samples are interleaved, so frame 10 of a stereo clip starts at sample 20.
    const std::int16_t* s = clip.samples() + frame * clip.channels();
    const float left = static_cast<float>(s[0]) * SAMPLE_SCALE;
    return {left, clip.channels() == 2 ? static_cast<float>(s[1]) * SAMPLE_SCALE : left};
}

}  // namespace

void Mixer::render(float* out, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, MAX_BLOCK_FRAMES);
        // Done for each block, so a long request still picks up changes on its way.
        sync();
        mix_block(out, n);
        out += n * 2;
        frames -= n;
    }
}

void Mixer::reset() {
    {
        // Waits for the lock, unlike sync, because a reset must not go on with old parameters.
        std::lock_guard lock(shared_.mutex);
        params_ = shared_.params;
        copied_revision_ = shared_.revision;
    }
    shared_.synced_revision.store(copied_revision_, std::memory_order_release);
    runtime_ = {};
    // A negative gain means there is no earlier value, so finish_buses starts at the target
    // instead of fading to it.
    bus_gains_.fill(-1.0f);
}

// Takes the main thread's latest parameters when the lock is free right now; otherwise the
// block plays with the previous ones.
void Mixer::sync() {
    // Waiting here could hold up the audio callback while the main thread edits.
    std::unique_lock lock(shared_.mutex, std::try_to_lock);
    if (!lock.owns_lock() || shared_.revision == copied_revision_) return;
    params_ = shared_.params;
    copied_revision_ = shared_.revision;
    lock.unlock();
    // Stored after the copy and with release order: a thread that reads this number with acquire
    // order knows the mixer has taken over that revision.
    shared_.synced_revision.store(copied_revision_, std::memory_order_release);
}

void Mixer::mix_block(float* out, int frames) {
    for (int b = 0; b < MAX_BUSES; ++b) {
        if (params_.buses[static_cast<size_t>(b)].used) std::fill_n(buffers_[static_cast<size_t>(b)].data(), frames * 2, 0.0f);
    }
    for (int v = 0; v < MAX_VOICES; ++v) mix_voice(v, frames);
    finish_buses(out, frames);
}

Mixer::Spatial Mixer::spatial(const VoiceParams& p) const {
    Spatial s;
    if (!p.positional) {
        s.gains = glm::vec2(p.gain);
        return s;
    }
    const ListenerParams& l = params_.listener;
    const glm::vec3 offset = p.position - l.position;
    const float distance = glm::length(offset);
    // A source exactly at the limit is still heard, and a limit of 0 turns the test off.
    if (p.max_distance > 0.0f && distance > p.max_distance) return s;
    const float level = std::min(db_to_linear(attenuation_db(p.model, distance, p.unit_size)), p.max_gain);
    // The cosine between the direction to the source and the listener's right: 1 is fully right,
    // -1 fully left, 0 straight ahead or behind. Almost on top of the listener there is no usable
    // direction, so the sound stays centred and nothing is divided by zero.
    const float side = distance > 1e-4f ? glm::dot(offset / distance, l.right) : 0.0f;
    s.gains = pan_gains(side) * (p.gain * level);
    if (p.doppler) s.doppler = doppler_factor(l.position, l.velocity, p.position, p.velocity);
    return s;
}

void Mixer::mix_voice(int index, int frames) {
    const VoiceParams& p = params_.voices[static_cast<size_t>(index)];
    VoiceRuntime& r = runtime_[static_cast<size_t>(index)];
    if (!p.active) return;
    // A new serial means the slot was given a new sound, so nothing of the previous one may carry
    // over.
    if (r.serial != p.serial) {
        r = VoiceRuntime{};
        r.serial = p.serial;
        r.done = false;
        r.position = p.start_frame;
        r.generator_phase = 2.0;  // the first read takes two frames
    }
    if (r.done) return;
    const Spatial s = spatial(p);
    // A sound's first block starts at its full gain; ramping from zero would soften its attack.
    if (r.fresh) r.gains = s.gains;
    r.fresh = false;
    // For example, going from 0.2 to 0.6 over 400 frames adds 0.001 per frame.
    const glm::vec2 gain_step = (s.gains - r.gains) / static_cast<float>(frames);
    const bool bus_ok = p.bus >= 0 && p.bus < MAX_BUSES && params_.buses[static_cast<size_t>(p.bus)].used;
    // A voice whose bus is not in use plays on bus 0, the output.
    const int bus = bus_ok ? p.bus : 0;
    float* dst = buffers_[static_cast<size_t>(bus)].data();
    const double pitch = std::clamp(static_cast<double>(p.pitch), 0.01, 16.0) * s.doppler;
    if (p.clip) {
        // The step is in clip frames per output frame: a 24000 Hz clip at pitch 1 moves 24000 /
        // 48000 = 0.5.
        render_clip(p, r, dst, frames, pitch * p.clip->rate() / MIX_RATE, r.gains, gain_step);
    } else if (p.generator) {
        render_generator(p, r, dst, frames, pitch * p.generator->rate() / MIX_RATE, r.gains, gain_step);
    } else {
        r.done = true;
    }
    // Takes the exact target, so rounding in the added steps does not build up from block to
    // block.
    r.gains = s.gains;
    // Reports the serial, not just the slot, so the end of an old sound cannot be mistaken for the
    // end of a newer one.
    if (r.done) shared_.finished_serial[static_cast<size_t>(index)].store(r.serial, std::memory_order_release);
    // A looping clip's time jumps back with its read position. A generator's time counts frames
    // really taken, so it stands still during silence.
    const double seconds = p.clip ? r.position / p.clip->rate()
                           : p.generator ? static_cast<double>(r.generator_frames) / p.generator->rate() : 0.0;
    shared_.position_seconds[static_cast<size_t>(index)].store(static_cast<float>(seconds), std::memory_order_relaxed);
    // Written after the seconds with release order, so a reader that sees this serial with acquire
    // order also sees a position stored for it.
    shared_.position_serial[static_cast<size_t>(index)].store(r.serial, std::memory_order_release);
}

namespace {

// Frames between two clip frames that both exist: no bounds or loop checks needed, which is
// where nearly all the mixing time goes.
template <int CHANNELS>
void render_run(const std::int16_t* samples, double& position, double step, float* dst, int count,
                glm::vec2& gain, glm::vec2 gain_step) {
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::int64_t>(position);
        const float t = static_cast<float>(position - static_cast<double>(at));
        // Blends this frame with the next: position 10.25 takes three quarters of frame 10 and one
        // quarter of frame 11. The caller picks count so that the next frame always exists.
        const std::int16_t* a = samples + at * CHANNELS;
        const float left = (a[0] + (a[CHANNELS] - a[0]) * t) * SAMPLE_SCALE;
        const float right = CHANNELS == 2 ? (a[1] + (a[CHANNELS + 1] - a[1]) * t) * SAMPLE_SCALE : left;
        dst[i * 2] += left * gain.x;
        dst[i * 2 + 1] += right * gain.y;
        gain += gain_step;
        position += step;
    }
}

}  // namespace

void Mixer::render_clip(const VoiceParams& p, VoiceRuntime& r, float* dst, int frames, double step,
                        glm::vec2 gain, glm::vec2 gain_step) {
    const AudioClip& clip = *p.clip;
    const std::int64_t total = clip.frames();
    const std::int64_t loop_begin = clip.loop_begin();
    const std::int64_t loop_end = clip.loop_end();
    const double loop_length = static_cast<double>(loop_end - loop_begin);
    const bool loops = p.loop && loop_length > 0.0;
    // While looping, whatever lies after the loop's end is not played; a start before the loop
    // plays that lead-in once.
    const std::int64_t end = loops ? loop_end : total;
    int i = 0;
    while (i < frames) {
        if (r.position >= static_cast<double>(end) || r.position < 0.0) {
            if (!loops || r.position < 0.0) {
                r.done = true;
                return;
            }
            // Keeps the overshoot so the loop stays in time: with a loop of 100..200, position
            // 203.5 becomes 103.5. fmod also copes with a step longer than the whole loop.
            r.position = loop_begin + std::fmod(r.position - loop_begin, loop_length);
        }
        // Whole frames before the read point reaches the last frame of the region.
        const double room = static_cast<double>(end - 1) - r.position;
        // Rounded down so that each read in the run has a following frame: a room of 9.5 at step 2
        // gives 4 frames. When less than one step is left the run is 0 and the single-frame path
        // below takes over.
        const int run = room > 0.0 ? static_cast<int>(std::min(room / step, static_cast<double>(frames - i))) : 0;
        if (run > 0) {
            if (clip.channels() == 2) render_run<2>(clip.samples(), r.position, step, dst + i * 2, run, gain, gain_step);
            else render_run<1>(clip.samples(), r.position, step, dst + i * 2, run, gain, gain_step);
            i += run;
            continue;
        }
        // The last frame: it blends into the loop's start, or into silence.
        const auto at = static_cast<std::int64_t>(r.position);
        const float t = static_cast<float>(r.position - static_cast<double>(at));
        // -1 stands for silence. With a loop of 100..200, position 199.5 mixes half of frame 199
        // with half of frame 100.
        const std::int64_t after = at + 1 < end ? at + 1 : (loops ? loop_begin : -1);
        const glm::vec2 a = clip_frame(clip, at);
        const glm::vec2 b = after >= 0 ? clip_frame(clip, after) : glm::vec2(0.0f);
        const glm::vec2 v = (a + (b - a) * t) * gain;
        dst[i * 2] += v.x;
        dst[i * 2 + 1] += v.y;
        gain += gain_step;
        r.position += step;
        ++i;
    }
    // A clip that ends exactly with the block is marked now, so mix_voice reports it in this block
    // rather than the next.
    if (!loops && r.position >= static_cast<double>(total)) r.done = true;
}

void Mixer::render_generator(const VoiceParams& p, VoiceRuntime& r, float* dst, int frames, double step,
                             glm::vec2 gain, glm::vec2 gain_step) {
    AudioGenerator& generator = *p.generator;
    for (int i = 0; i < frames; ++i) {
        // A loop, because a step above 1 can pass several frames at once. From the starting phase
        // of 2 it takes two frames, leaving the first in previous, the second in next and the
        // phase at 0.
        while (r.generator_phase >= 1.0) {
            r.previous = r.next;
            // A starved buffer plays silence rather than stalling the sound.
            if (generator.pop(&r.next, 1) == 1) ++r.generator_frames;
            else r.next = glm::vec2(0.0f);
            r.generator_phase -= 1.0;
        }
        const float t = static_cast<float>(r.generator_phase);
        const glm::vec2 v = (r.previous + (r.next - r.previous) * t) * gain;
        dst[i * 2] += v.x;
        dst[i * 2 + 1] += v.y;
        gain += gain_step;
        r.generator_phase += step;
    }
}

// Children carry higher indices than their parents, so one pass from the last bus down
// folds every bus into its parent after its own children have been folded in.
void Mixer::finish_buses(float* out, int frames) {
    for (int b = MAX_BUSES - 1; b >= 0; --b) {
        const BusParams& bus = params_.buses[static_cast<size_t>(b)];
        if (!bus.used) continue;
        float* samples = buffers_[static_cast<size_t>(b)].data();
        const float target = bus.mute ? 0.0f : bus.gain;
        float gain = bus_gains_[static_cast<size_t>(b)];
        if (gain < 0.0f) gain = target;
        const float gain_step = (target - gain) / static_cast<float>(frames);
        for (int i = 0; i < frames; ++i) {
            // The bus gain acts on the buffer itself, so both the recording and the parent get the
            // sound after volume and mute.
            samples[i * 2] *= gain;
            samples[i * 2 + 1] *= gain;
            gain += gain_step;
        }
        bus_gains_[static_cast<size_t>(b)] = target;
        // At this point the children have been added in but the output limit has not been applied;
        // drain_recording does its own limiting.
        if (b == params_.record_bus) record(samples, frames);
        if (b > 0 && bus.parent >= 0) {
            float* parent = buffers_[static_cast<size_t>(bus.parent)].data();
            for (int i = 0; i < frames * 2; ++i) parent[i] += samples[i];
        }
    }
    const float* master = buffers_[0].data();
    // The limit sits at the very end, so sums above 1 can still be turned down: 1.6 at a master
    // gain of 0.5 comes out as 0.8.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(master[i], -1.0f, 1.0f);
}

void Mixer::record(const float* samples, int frames) {
    const size_t wanted = static_cast<size_t>(frames) * 2;
    const size_t taken = shared_.recorded.push(samples, wanted);
    // What does not fit in the ring is lost rather than waited for. Samples are counted back into
    // frames: 1024 wanted and 1000 taken adds 12.
    if (taken < wanted) shared_.recorded_dropped.fetch_add((wanted - taken) / 2, std::memory_order_relaxed);
}

}  // namespace engine::audio::detail

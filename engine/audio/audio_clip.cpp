/*
 * Builds clips from raw samples. A wrong format is refused with a null result, while a bad loop
 * region is replaced by the whole clip.
 */
#include "engine/audio/audio_clip.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::audio {

std::shared_ptr<const AudioClip> AudioClip::from_pcm16(std::vector<std::int16_t> samples,
                                                       const AudioClipSettings& settings) {
    if (settings.channels != 1 && settings.channels != 2) {
        log::warning("AudioClip", format("%d canaux non pris en charge", settings.channels));
        return nullptr;
    }
    if (settings.rate <= 0) {
        log::warning("AudioClip", format("fréquence d'échantillonnage invalide (%d)", settings.rate));
        return nullptr;
    }
    // Three samples in stereo are refused; no samples at all pass and give a clip of 0 frames.
    if (samples.size() % static_cast<size_t>(settings.channels) != 0) {
        log::warning("AudioClip", "échantillons incomplets (trame tronquée)");
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->channels_ = settings.channels;
    clip->rate_ = settings.rate;
    // Counted before the samples are moved away on the next line.
    clip->frames_ = static_cast<std::int64_t>(samples.size()) / settings.channels;
    clip->samples_ = std::move(samples);
    const std::int64_t end = settings.loop_end > 0 ? settings.loop_end : clip->frames_;
    // With 1000 frames, 200 to 0 loops over 200 to 1000, while 900 to 500 becomes 0 to 1000.
    const bool region_ok = settings.loop_begin >= 0 && end <= clip->frames_ && settings.loop_begin < end;
    clip->loop_begin_ = region_ok ? settings.loop_begin : 0;
    clip->loop_end_ = region_ok ? end : clip->frames_;
    return clip;
}

}  // namespace engine::audio

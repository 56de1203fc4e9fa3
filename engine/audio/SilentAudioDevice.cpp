/*
 * Keeps each voice's clip, parameters and play position in plain memory and lets frame time move
 * the position, so voices start, pause, loop and end without any output. A voice is in use while
 * it has a clip, and resetting its state frees it. Start fills the state and leaves the position
 * to Seek; after that only Seek and Update move it.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

namespace vorn {

SilentAudioDevice::SilentAudioDevice(int voiceCount)
    : voices_(static_cast<size_t>(std::max(voiceCount, 1))) {}

std::string SilentAudioDevice::Description() const {
    return "silent backend, " + std::to_string(voices_.size()) + " voices";
}

void SilentAudioDevice::Start(int voice, const std::shared_ptr<const AudioClip>& clip,
                              const VoiceParams& params, float startTime) {
    VoiceState& v = voices_[static_cast<size_t>(voice)];
    v.clip = clip;
    v.params = params;
    v.time = 0.0f;
    v.paused = false;
    // Last, because Seek reads the clip and loop flag just stored. A clip of zero length ends
    // right here.
    Seek(voice, startTime);
}

void SilentAudioDevice::Apply(int voice, const VoiceParams& params) {
    voices_[static_cast<size_t>(voice)].params = params;
}

void SilentAudioDevice::Stop(int voice) {
    voices_[static_cast<size_t>(voice)] = VoiceState{};
}

void SilentAudioDevice::Pause(int voice) {
    VoiceState& v = voices_[static_cast<size_t>(voice)];
    if (v.clip) v.paused = true;
}

void SilentAudioDevice::Resume(int voice) {
    voices_[static_cast<size_t>(voice)].paused = false;
}

void SilentAudioDevice::Seek(int voice, float time) {
    VoiceState& v = voices_[static_cast<size_t>(voice)];
    if (!v.clip) return;
    const float duration = v.clip->Duration();
    if (v.params.loop && duration > 0.0f) {
        v.time = std::fmod(std::max(time, 0.0f), duration);
    } else {
        v.time = std::clamp(time, 0.0f, duration);
        if (v.time >= duration) Stop(voice); // seeking to the end ends a voice, as on a real device
    }
}

bool SilentAudioDevice::IsPlaying(int voice) const {
    const VoiceState& v = voices_[static_cast<size_t>(voice)];
    return v.clip && !v.paused;
}

bool SilentAudioDevice::IsPaused(int voice) const {
    const VoiceState& v = voices_[static_cast<size_t>(voice)];
    return v.clip && v.paused;
}

float SilentAudioDevice::Time(int voice) const {
    return voices_[static_cast<size_t>(voice)].time;
}

void SilentAudioDevice::Update(float dt) {
    for (VoiceState& v : voices_) {
        if (!v.clip || v.paused) continue;
        const float duration = v.clip->Duration();
        // Pitch scales clip time: 0.02 s at pitch 2 moves 0.04 s.
        v.time += dt * v.params.pitch;
        if (v.time < duration) continue;
        if (v.params.loop && duration > 0.0f) {
            // Keeps the overshoot so loops do not drift: 2.05 s in a 2 s clip becomes 0.05 s.
            v.time = std::fmod(v.time, duration);
        } else {
            v = VoiceState{};
        }
    }
}

} // namespace vorn

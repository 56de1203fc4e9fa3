// AudioSystem: backend choice, the frame update, the listener and the voice pool.
#include "engine/audio/AudioSystem.h"
#include "engine/audio/detail/AudioChecks.h"
#include "engine/platform/Log.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace vorn {
namespace {

// A valid VORN_AUDIO value wins over the settings, an empty one counts as unset, and an unknown
// one leaves the configured backend in place. The result is never null, because each path that
// opens no OpenAL device ends with the silent one.
std::unique_ptr<AudioDevice> OpenBackend(const AudioSettings& settings, int voiceCount) {
    AudioBackend wanted = settings.backend;
    std::string_view why = "as configured";
    if (const char* env = std::getenv("VORN_AUDIO"); env && *env) {
        const std::string_view value = env;
        if (value == "silent") {
            wanted = AudioBackend::Silent;
            why = "VORN_AUDIO=silent";
        } else if (value == "openal") {
            wanted = AudioBackend::OpenAL;
        } else if (value == "auto") {
            wanted = AudioBackend::Auto;
        } else {
            Log::Warning("audio: VORN_AUDIO='" + std::string(value) +
                         "' is not silent, openal or auto; ignored");
        }
    }
    if (wanted != AudioBackend::Silent) {
        OpenALResult opened = OpenOpenALDevice(OpenALOptions{settings.deviceName, voiceCount});
        if (opened.device) {
            Log::Info("audio: using " + opened.device->Description() + ", " + std::to_string(voiceCount) +
                      " voices");
            return std::move(opened.device);
        }
        const std::string line = "audio: " + opened.error + "; using the silent backend";
        // Failing to open a backend that was asked for by name is an error; under Auto, falling
        // back to silence is an expected outcome.
        if (wanted == AudioBackend::OpenAL) {
            Log::Error(line);
        } else {
            Log::Info(line);
        }
    } else {
        Log::Info("audio: using the silent backend (" + std::string(why) + ")");
    }
    return std::make_unique<SilentAudioDevice>(voiceCount);
}

} // namespace

// Clamps the count to the 1..256 range that OpenALOptions documents, then delegates, so both
// constructors share the device check and the pool setup.
AudioSystem::AudioSystem(const AudioSettings& settings)
    : AudioSystem(OpenBackend(settings, std::clamp(settings.voiceCount, 1, 256)), settings) {}

// The device's own voice count sets the pool size; settings.voiceCount matters here only for the
// silent replacement. The one-shot limit must be at least 1: with 0, AcquireVoice would reach its
// limit with no voice found and try to free voice -1.
AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device, const AudioSettings& settings)
    : device_(std::move(device)), oneShotsPerSource_(std::max(settings.oneShotsPerSource, 1)) {
    if (!device_ || device_->VoiceCount() < 1) {
        if (device_) Log::Error("audio: the given device has no voices; using the silent backend");
        device_ = std::make_unique<SilentAudioDevice>(std::clamp(settings.voiceCount, 1, 256));
    }
    // Entry v mirrors device voice v, so the same index is used for both.
    voices_.resize(static_cast<size_t>(device_->VoiceCount()));
}

// Talks to the device directly instead of using FreeVoice, since the bookkeeping is about to go
// away too.
AudioSystem::~AudioSystem() {
    for (int v = 0; v < VoiceCount(); ++v) {
        if (voices_[static_cast<size_t>(v)].source) device_->Stop(v);
    }
}

void AudioSystem::Update(float unscaledDt) {
    if (!audio::Finite(unscaledDt) || unscaledDt < 0.0f) {
        Log::Error("audio: Update got an invalid frame time; treated as 0");
        unscaledDt = 0.0f;
    }
    // Changes made since the last frame apply to this frame's playback, then time moves on.
    for (int v = 0; v < VoiceCount(); ++v) {
        Voice& voice = voices_[static_cast<size_t>(v)];
        if (!voice.source) continue;
        const VoiceParams params = ParamsFor(sources_[voice.source - 1], voice);
        // Voices whose sound has not changed cost no device call.
        if (params == voice.params) continue;
        device_->Apply(v, params);
        voice.params = params;
    }
    device_->Update(unscaledDt);
    // Runs after the device has advanced, so a silent voice that finishes within this frame is
    // free again by the end of it.
    ReleaseEnded();
}

// A rejected call keeps the previous pose. The length check also prevents a division by nearly
// zero in the normalisation below.
void AudioSystem::SetListener(const glm::vec3& position, const glm::quat& rotation) {
    const float length = glm::length(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w));
    if (!audio::Finite(position) || !audio::Finite(length) || length < 1e-6f) {
        Log::Error("audio: SetListener got a non-finite position or a degenerate rotation; ignored");
        return;
    }
    listenerPosition_ = position;
    listenerRotation_ = rotation / length;
    // The conjugate equals the inverse only for a unit quaternion, which is why the rotation is
    // normalised first: (0, 0, 0, 2) has length 2 and becomes the identity (0, 0, 0, 1).
    listenerInverse_ = glm::conjugate(listenerRotation_);
}

// Sounding voices pick this up at the next Update, when ParamsFor multiplies it in.
void AudioSystem::SetMasterVolume(float volume) {
    if (!audio::Finite(volume)) {
        Log::Error("audio: SetMasterVolume got a non-finite value; ignored");
        return;
    }
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

// Counts assigned voices, which includes paused ones and those that have ended since the last
// Update.
int AudioSystem::ActiveVoiceCount() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source != 0; }));
}

// Gain and direction from the source's settings and the listener; see Audio.h for the model.
VoiceParams AudioSystem::ParamsFor(const Source& source, const Voice& voice) const {
    const AudioSourceSettings& s = source.settings;
    VoiceParams p;
    // A one-shot keeps the pitch copied at its start, so changing the source's pitch between shots
    // does not bend those still sounding. Volume and position stay live for both kinds.
    p.pitch = voice.oneShot ? voice.pitch : s.pitch;
    p.loop = !voice.oneShot && s.loop;
    float gain = s.volume * voice.volumeScale * masterVolume_;
    if (s.spatialBlend > 0.0f) {
        // Turns the world-space offset into listener space. Rotation keeps lengths, so the
        // distance can be measured on the result.
        const glm::vec3 local = listenerInverse_ * (s.position - listenerPosition_);
        const float distance = glm::length(local);
        // Inverse-distance law: full volume inside minDistance, half at twice it, and no further
        // loss past maxDistance.
        const float attenuation = s.minDistance / std::clamp(distance, s.minDistance, s.maxDistance);
        // Blends between no attenuation and the full amount. With minDistance 1, maxDistance 100,
        // distance 4 and blend 0.5, the attenuation is 0.25 and the factor is 1 - 0.75 * 0.5 =
        // 0.625.
        gain *= 1.0f + (attenuation - 1.0f) * s.spatialBlend;
        // A source on top of the listener has no usable direction; it stays zero, which means no
        // panning, and the division by distance is avoided.
        if (distance > 1e-4f) {
            // A partly 3D sound pans part of the way from straight ahead toward its direction.
            const glm::vec3 ahead(0.0f, 0.0f, 1.0f);
            const glm::vec3 toward = glm::mix(ahead, local / distance, s.spatialBlend);
            // The blend can cancel out: a sound straight behind at blend 0.5 mixes (0, 0, 1) with
            // (0, 0, -1) into zero, so it falls back to straight ahead.
            const float len = glm::length(toward);
            p.direction = len > 1e-4f ? toward / len : ahead;
        }
    }
    p.gain = std::clamp(gain, 0.0f, 1.0f);
    return p;
}

// A voice that is neither playing nor paused has ended. Without the paused check, a paused sound
// would lose its voice and could not resume.
void AudioSystem::ReleaseEnded() {
    for (int v = 0; v < VoiceCount(); ++v) {
        if (voices_[static_cast<size_t>(v)].source && !device_->IsPlaying(v) && !device_->IsPaused(v))
            FreeVoice(v);
    }
}

// Does nothing for a free voice, so StopAll can call it on every index. The owner's mainVoice is
// cleared only if it names this voice; ending a one-shot must not detach the main one.
void AudioSystem::FreeVoice(int v) {
    Voice& voice = voices_[static_cast<size_t>(v)];
    if (!voice.source) return;
    device_->Stop(v);
    Source& owner = sources_[voice.source - 1];
    if (owner.mainVoice == v) owner.mainVoice = -1;
    voice = Voice{};
}

// Always returns a voice that is free in the bookkeeping, ending another sound if it has to. The
// caller must follow with StartVoice, which records the new owner.
int AudioSystem::AcquireVoice(uint32_t sourceIndex, bool oneShot) {
    const uint32_t owner = sourceIndex + 1;
    if (oneShot) {
        int mine = 0, oldestMine = -1;
        for (int v = 0; v < VoiceCount(); ++v) {
            const Voice& voice = voices_[static_cast<size_t>(v)];
            if (voice.source != owner || !voice.oneShot) continue;
            ++mine;
            if (oldestMine < 0 || voice.started < voices_[static_cast<size_t>(oldestMine)].started)
                oldestMine = v;
        }
        // The limit holds even when the pool has free voices: a source at its limit replaces its
        // own oldest one-shot rather than spreading further.
        if (mine >= oneShotsPerSource_) {
            FreeVoice(oldestMine);
            return oldestMine;
        }
    }
    int oldestOneShot = -1, oldestAny = -1;
    for (int v = 0; v < VoiceCount(); ++v) {
        const Voice& voice = voices_[static_cast<size_t>(v)];
        // The first free voice ends the scan, so the oldest candidates matter only when every
        // voice is busy.
        if (!voice.source) return v;
        if (voice.oneShot &&
            (oldestOneShot < 0 || voice.started < voices_[static_cast<size_t>(oldestOneShot)].started)) {
            oldestOneShot = v;
        }
        if (oldestAny < 0 || voice.started < voices_[static_cast<size_t>(oldestAny)].started) oldestAny = v;
    }
    if (!warnedPoolFull_) {
        Log::Warning("audio: all " + std::to_string(VoiceCount()) +
                     " voices are busy; reusing the oldest (raise AudioSettings::voiceCount)");
        warnedPoolFull_ = true;
    }
    // One-shots go first because they are short-lived, while a main voice may be a loop. If the
    // main voice started at 5 and two one-shots at 7 and 9, the one at 7 is ended although the
    // main voice is older.
    const int victim = oldestOneShot >= 0 ? oldestOneShot : oldestAny;
    FreeVoice(victim);
    return victim;
}

void AudioSystem::StartVoice(int v, uint32_t sourceIndex, bool oneShot,
                             const std::shared_ptr<const AudioClip>& clip, float volumeScale) {
    Source& source = sources_[sourceIndex];
    Voice& voice = voices_[static_cast<size_t>(v)];
    voice.source = sourceIndex + 1;
    voice.oneShot = oneShot;
    voice.volumeScale = volumeScale;
    voice.pitch = source.settings.pitch;
    // The counter only goes up, so a smaller value means an older voice. Restarting a main voice
    // renews its number and makes it the youngest.
    voice.started = ++startCounter_;
    // Needs the fields above filled in first, since ParamsFor reads oneShot, volumeScale and pitch
    // from the voice. Storing the result lets Update skip the voice until something changes.
    voice.params = ParamsFor(source, voice);
    device_->Start(v, clip, voice.params, 0.0f);
    if (!oneShot) source.mainVoice = v;
}

} // namespace vorn

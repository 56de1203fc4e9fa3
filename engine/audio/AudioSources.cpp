// AudioSystem: sources by handle, their settings and playback.
#include "engine/audio/AudioSystem.h"
#include "engine/audio/detail/AudioChecks.h"
#include "engine/platform/Log.h"

#include <algorithm>

namespace vorn {
namespace {

void ReportNonFinite(const char* operation, const char* field) {
    Log::Error(std::string("audio: ") + operation + " got a non-finite " + field +
               "; kept the previous value");
}

// Takes `in` into `out`, keeping out's value for any non-finite field; then clamps to range.
void Merge(AudioSourceSettings& out, const AudioSourceSettings& in, const char* operation) {
    // A null clip is accepted here; Play refuses it later.
    out.clip = in.clip;
    out.loop = in.loop;
    auto take = [&](float& dst, float src, const char* field) {
        if (audio::Finite(src)) {
            dst = src;
        } else {
            ReportNonFinite(operation, field);
        }
    };
    take(out.volume, in.volume, "volume");
    take(out.pitch, in.pitch, "pitch");
    take(out.spatialBlend, in.spatialBlend, "spatialBlend");
    take(out.minDistance, in.minDistance, "minDistance");
    take(out.maxDistance, in.maxDistance, "maxDistance");
    // The position is taken or kept as a whole, never component by component.
    if (audio::Finite(in.position)) {
        out.position = in.position;
    } else {
        ReportNonFinite(operation, "position");
    }
    out.volume = std::clamp(out.volume, 0.0f, 1.0f);
    out.pitch = std::clamp(out.pitch, audio::kMinPitch, audio::kMaxPitch);
    out.spatialBlend = std::clamp(out.spatialBlend, 0.0f, 1.0f);
    out.minDistance = std::max(out.minDistance, audio::kMinDistance);
    // Must follow the minDistance clamp, since it uses the final value. ParamsFor passes both
    // distances to std::clamp, which requires that the lower bound does not exceed the upper one.
    out.maxDistance = std::max(out.maxDistance, out.minDistance);
}

// Callers run this before they acquire a voice, so a clip that cannot play never cuts off a sound
// that is already playing.
bool CheckPlayable(const std::shared_ptr<const AudioClip>& clip, const char* operation) {
    if (!clip) {
        Log::Warning(std::string("audio: ") + operation + " without a clip; nothing plays");
        return false;
    }
    if (const char* problem = ClipProblem(*clip)) {
        Log::Error("audio: clip '" + clip->name + "' cannot play: " + problem);
        return false;
    }
    return true;
}

} // namespace

// The cast is sound because this overload runs on a non-const system, so the source found is not
// const either.
AudioSystem::Source* AudioSystem::Find(AudioSourceHandle h, const char* operation) {
    return const_cast<Source*>(static_cast<const AudioSystem*>(this)->Find(h, operation));
}

// Handle indices are one-based, so 0 can mean an empty handle. A handle with index 3 and
// generation 2 finds sources_[2] only while that slot is alive and still at generation 2. Pass a
// null operation to look up without logging a failure.
const AudioSystem::Source* AudioSystem::Find(AudioSourceHandle h, const char* operation) const {
    if (h.index != 0 && h.index <= sources_.size()) {
        const Source& s = sources_[h.index - 1];
        if (s.alive && s.generation == h.generation) return &s;
    }
    if (operation) {
        Log::Error(std::string("audio: ") + operation +
                   (h.IsValid() ? " on a destroyed source" : " on an empty source handle"));
    }
    return nullptr;
}

AudioSourceHandle AudioSystem::CreateSource(const AudioSourceSettings& settings) {
    uint32_t index = 0;
    if (!freeSources_.empty()) {
        index = freeSources_.back();
        freeSources_.pop_back();
    } else {
        index = static_cast<uint32_t>(sources_.size());
        sources_.emplace_back();
    }
    // The reference is taken after emplace_back, which may move the whole vector.
    Source& s = sources_[index];
    s.alive = true;
    // Resets a reused slot first: Merge keeps the old value of a non-finite field, and that must
    // be the default, not a setting of the slot's previous owner.
    s.settings = AudioSourceSettings{};
    Merge(s.settings, settings, "CreateSource");
    s.mainVoice = -1;
    ++liveSources_;
    return AudioSourceHandle{index + 1, s.generation};
}

// A dead or empty handle is ignored without a log line, so destroying twice is harmless.
void AudioSystem::DestroySource(AudioSourceHandle h) {
    Source* s = Find(h, nullptr);
    if (!s) return;
    // Voices refer to their source by index alone, without a generation. They must be freed before
    // the slot goes back on the free list, or the next source in it would inherit them.
    for (int v = 0; v < VoiceCount(); ++v) {
        if (voices_[static_cast<size_t>(v)].source == h.index) FreeVoice(v);
    }
    s->alive = false;
    // Drops the slot's share of the clip now instead of holding it until the slot is reused.
    s->settings.clip.reset();
    if (++s->generation == 0) s->generation = 1; // 0 never matches a live source
    freeSources_.push_back(h.index - 1);
    --liveSources_;
}

bool AudioSystem::IsAlive(AudioSourceHandle h) const {
    return Find(h, nullptr) != nullptr;
}

AudioSourceSettings AudioSystem::GetSettings(AudioSourceHandle h) const {
    const Source* s = Find(h, "GetSettings");
    return s ? s->settings : AudioSourceSettings{};
}

// Voices already sounding pick up the new values at the next Update, except for the clip, which is
// handed to the device only when a voice starts.
void AudioSystem::SetSettings(AudioSourceHandle h, const AudioSourceSettings& settings) {
    if (Source* s = Find(h, "SetSettings")) Merge(s->settings, settings, "SetSettings");
}

// A voice that is already playing keeps its old clip; the new one is heard from the next Play.
void AudioSystem::SetClip(AudioSourceHandle h, std::shared_ptr<const AudioClip> clip) {
    if (Source* s = Find(h, "SetClip")) s->settings.clip = std::move(clip);
}

// Merges a copy that differs only in volume, which reuses the finite check and the clamp to 0..1.
void AudioSystem::SetVolume(AudioSourceHandle h, float volume) {
    Source* s = Find(h, "SetVolume");
    if (!s) return;
    AudioSourceSettings next = s->settings;
    next.volume = volume;
    Merge(s->settings, next, "SetVolume");
}

// The main voice follows at the next Update. One-shots keep the pitch they started with.
void AudioSystem::SetPitch(AudioSourceHandle h, float pitch) {
    Source* s = Find(h, "SetPitch");
    if (!s) return;
    if (!audio::Finite(pitch)) return ReportNonFinite("SetPitch", "pitch");
    s->settings.pitch = std::clamp(pitch, audio::kMinPitch, audio::kMaxPitch);
}

// Affects the main voice only, since one-shots never loop.
void AudioSystem::SetLoop(AudioSourceHandle h, bool loop) {
    if (Source* s = Find(h, "SetLoop")) s->settings.loop = loop;
}

void AudioSystem::SetSpatialBlend(AudioSourceHandle h, float blend) {
    Source* s = Find(h, "SetSpatialBlend");
    if (!s) return;
    if (!audio::Finite(blend)) return ReportNonFinite("SetSpatialBlend", "spatialBlend");
    s->settings.spatialBlend = std::clamp(blend, 0.0f, 1.0f);
}

void AudioSystem::SetPosition(AudioSourceHandle h, const glm::vec3& position) {
    Source* s = Find(h, "SetPosition");
    if (!s) return;
    if (!audio::Finite(position)) return ReportNonFinite("SetPosition", "position");
    s->settings.position = position;
}

// Both limits go through one Merge so that they are checked against each other: with minDistance
// 10 and maxDistance 4, maxDistance is raised to whatever minDistance ended up as.
void AudioSystem::SetDistanceRange(AudioSourceHandle h, float minDistance, float maxDistance) {
    Source* s = Find(h, "SetDistanceRange");
    if (!s) return;
    AudioSourceSettings next = s->settings;
    next.minDistance = minDistance;
    next.maxDistance = maxDistance;
    Merge(s->settings, next, "SetDistanceRange");
}

void AudioSystem::Preload(const std::shared_ptr<const AudioClip>& clip) {
    if (clip && !ClipProblem(*clip)) device_->Prepare(clip);
}

// A source has at most one main voice. Playing again restarts that voice from the beginning
// instead of layering a second one, even if it is paused.
void AudioSystem::Play(AudioSourceHandle h) {
    Source* s = Find(h, "Play");
    if (!s || !CheckPlayable(s->settings.clip, "Play")) return;
    const uint32_t index = h.index - 1;
    const int v = s->mainVoice >= 0 ? s->mainVoice : AcquireVoice(index, false);
    StartVoice(v, index, false, s->settings.clip, 1.0f);
}

// Every check comes before AcquireVoice, because acquiring may end another sound. The scale
// multiplies the source's own volume: a volume of 0.5 with a scale of 0.5 gives 0.25 before
// distance and master volume.
void AudioSystem::PlayOneShot(AudioSourceHandle h, const std::shared_ptr<const AudioClip>& clip,
                              float volumeScale) {
    Source* s = Find(h, "PlayOneShot");
    if (!s || !CheckPlayable(clip, "PlayOneShot")) return;
    if (!audio::Finite(volumeScale)) return ReportNonFinite("PlayOneShot", "volumeScale");
    const uint32_t index = h.index - 1;
    const int v = AcquireVoice(index, true);
    StartVoice(v, index, true, clip, std::clamp(volumeScale, 0.0f, 1.0f));
}

// Ends the main voice and all one-shots of the source; the source itself stays alive.
void AudioSystem::Stop(AudioSourceHandle h) {
    if (!Find(h, "Stop")) return;
    for (int v = 0; v < VoiceCount(); ++v) {
        if (voices_[static_cast<size_t>(v)].source == h.index) FreeVoice(v);
    }
}

void AudioSystem::StopAll() {
    for (int v = 0; v < VoiceCount(); ++v)
        FreeVoice(v);
}

// Only voices that are playing are paused, so one that has ended but is not yet released is left
// alone. Paused voices stay assigned to the source and still count as busy in the pool.
void AudioSystem::Pause(AudioSourceHandle h) {
    if (!Find(h, "Pause")) return;
    for (int v = 0; v < VoiceCount(); ++v) {
        if (voices_[static_cast<size_t>(v)].source == h.index && device_->IsPlaying(v)) device_->Pause(v);
    }
}

void AudioSystem::Resume(AudioSourceHandle h) {
    if (!Find(h, "Resume")) return;
    for (int v = 0; v < VoiceCount(); ++v) {
        if (voices_[static_cast<size_t>(v)].source == h.index && device_->IsPaused(v)) device_->Resume(v);
    }
}

// One-shots count too, so this can be true while the main voice is paused; IsPaused is then true
// as well.
bool AudioSystem::IsPlaying(AudioSourceHandle h) const {
    if (!Find(h, "IsPlaying")) return false;
    for (int v = 0; v < VoiceCount(); ++v) {
        if (voices_[static_cast<size_t>(v)].source == h.index && device_->IsPlaying(v)) return true;
    }
    return false;
}

bool AudioSystem::IsPaused(AudioSourceHandle h) const {
    if (!Find(h, "IsPaused")) return false;
    for (int v = 0; v < VoiceCount(); ++v) {
        if (voices_[static_cast<size_t>(v)].source == h.index && device_->IsPaused(v)) return true;
    }
    return false;
}

// Reports the main voice only. A voice that has ended stays assigned until the next Update
// releases it, and the state check makes it read 0 in the meantime.
float AudioSystem::Time(AudioSourceHandle h) const {
    const Source* s = Find(h, "Time");
    if (!s || s->mainVoice < 0) return 0.0f;
    const int v = s->mainVoice;
    return device_->IsPlaying(v) || device_->IsPaused(v) ? device_->Time(v) : 0.0f;
}

// Without a main voice the time is dropped, not remembered: StartVoice always begins at 0. To
// start partway into a clip, call Play first and then SetTime.
void AudioSystem::SetTime(AudioSourceHandle h, float seconds) {
    Source* s = Find(h, "SetTime");
    if (!s) return;
    if (!audio::Finite(seconds)) return ReportNonFinite("SetTime", "time");
    if (s->mainVoice >= 0) device_->Seek(s->mainVoice, seconds);
}

// Returns the main voice first, if there is one, then the one-shots from oldest to newest. These
// are the parameters last handed to the device, so a setting changed since then shows up only
// after the next Update.
std::vector<VoiceParams> AudioSystem::VoiceParamsOf(AudioSourceHandle h) const {
    std::vector<VoiceParams> out;
    const Source* s = Find(h, "VoiceParamsOf");
    if (!s) return out;
    if (s->mainVoice >= 0) out.push_back(voices_[static_cast<size_t>(s->mainVoice)].params);
    std::vector<const Voice*> shots;
    for (const Voice& v : voices_) {
        if (v.source == h.index && v.oneShot) shots.push_back(&v);
    }
    // Voice slots are reused, so their order in the pool says nothing about age; the start counter
    // does.
    std::sort(shots.begin(), shots.end(),
              [](const Voice* a, const Voice* b) { return a->started < b->started; });
    for (const Voice* v : shots)
        out.push_back(v->params);
    return out;
}

} // namespace vorn

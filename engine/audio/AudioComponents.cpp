// AudioSource and AudioListener: their sounds in the module's AudioSystem.
#include <cmath>

#include "engine/audio/AudioModule.h"
#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace vorn {

VORN_COMPONENT(AudioSource, VORN_FIELD(clip), VORN_FIELD(volume), VORN_FIELD(pitch), VORN_FIELD(loop),
               VORN_FIELD(playOnAwake), VORN_FIELD(spatialBlend), VORN_FIELD(minDistance),
               VORN_FIELD(maxDistance), VORN_METHOD(Play), VORN_METHOD(Stop), VORN_METHOD(Pause),
               VORN_METHOD(UnPause));
// No fields of its own; the expression only keeps the registration macro free of unused names.
VORN_COMPONENT(AudioListener, (void)sizeof(Self));

namespace {

AudioModule* ModuleOf(const Component& c) {
    Engine* engine = c.gameObject().world().engine();
    // Null both when the world has no engine and when the engine lacks the module; the callers
    // treat the two alike.
    return engine ? engine->GetModule<AudioModule>() : nullptr;
}

void WarnNoModule(const Component& c, const char* kind) {
    static bool warned = false; // once per process: a test engine without audio is normal
    // Sources and listeners share the flag, so a warning for one kind also silences the other.
    if (warned) return;
    warned = true;
    Log::Warning(std::string(kind) + " on '" + c.gameObject().name +
                 "': the engine has no AudioModule; audio components stay silent");
}

/// Equal, with NaN equal to NaN, so a bad value is reported once, not every frame.
bool Same(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// --- AudioSource ---

void AudioSource::Awake() {
    // Set before ResolveClip runs, which needs the module to preload the clip.
    module_ = ModuleOf(*this);
    if (!module_) return WarnNoModule(*this, "AudioSource");
    AudioSourceSettings s;
    s.volume = volume;
    s.pitch = pitch;
    s.loop = loop;
    s.spatialBlend = spatialBlend;
    s.minDistance = minDistance;
    s.maxDistance = maxDistance;
    s.position = transform().position();
    // Copied before the clip is filled in: clip changes are tracked through resolvedName_, so
    // pushed_ does not hold a clip.
    pushed_ = s;
    pushedPose_ = transform().poseVersion();
    s.clip = ResolveClip();
    handle_ = module_->system().CreateSource(s);
    // Registered last, once the handle exists.
    module_->Add(*this);
}

void AudioSource::OnEnable() {
    if (playOnAwake && System()) Play();
}

void AudioSource::OnDisable() {
    if (AudioSystem* sys = System()) sys->Stop(handle_);
}

void AudioSource::OnDestroy() {
    if (module_) {
        // The source is destroyed while module_ and handle_ are still set. Clearing both
        // afterwards makes System() return null, so later calls on this component do nothing.
        module_->system().DestroySource(handle_);
        module_->Remove(*this);
    }
    module_ = nullptr;
    handle_ = {};
}

AudioSystem* AudioSource::System() const {
    // The common gate for the operations below: null before Awake, after OnDestroy and without a
    // module.
    return module_ && handle_.IsValid() ? &module_->system() : nullptr;
}

AudioSystem* AudioSource::Playable(const char* operation) {
    AudioSystem* sys = System();
    if (!sys) return nullptr;
    if (!isActiveAndEnabled()) {
        // One flag covers Play and PlayOneShot, so the warning names whichever was refused first.
        if (!warnedInactive_)
            Log::Warning(std::string("AudioSource on '") + gameObject().name + "': " + operation +
                         " on a disabled or inactive source; nothing plays");
        warnedInactive_ = true;
        return nullptr;
    }
    return sys;
}

const std::shared_ptr<const AudioClip>& AudioSource::ResolveClip() {
    // The library is asked again only when the name changes, so a failed name stays null here even
    // after AudioClips::Clear(). The returned reference is to the member and shows the new clip
    // after the next lookup.
    if (resolvedOnce_ && clip == resolvedName_) return resolved_;
    resolvedOnce_ = true;
    resolvedName_ = clip;
    resolved_ = clip.empty() ? nullptr : AudioClips::Get(clip, gameObject().name);
    if (resolved_ && module_) module_->system().Preload(resolved_);
    return resolved_;
}

void AudioSource::Sync() {
    AudioSystem* sys = System();
    if (!sys) return;
    if (!resolvedOnce_ || clip != resolvedName_) sys->SetClip(handle_, ResolveClip());
    // Records the raw field value in the same expression that sends it, so an unchanged field
    // causes no further call, whatever the system makes of the number.
    if (!Same(volume, pushed_.volume)) sys->SetVolume(handle_, pushed_.volume = volume);
    if (!Same(pitch, pushed_.pitch)) sys->SetPitch(handle_, pushed_.pitch = pitch);
    if (loop != pushed_.loop) sys->SetLoop(handle_, pushed_.loop = loop);
    if (!Same(spatialBlend, pushed_.spatialBlend))
        sys->SetSpatialBlend(handle_, pushed_.spatialBlend = spatialBlend);
    // Both distances go out in one call even if just one changed, so the system gets them as a
    // pair.
    if (!Same(minDistance, pushed_.minDistance) || !Same(maxDistance, pushed_.maxDistance)) {
        pushed_.minDistance = minDistance;
        pushed_.maxDistance = maxDistance;
        sys->SetDistanceRange(handle_, minDistance, maxDistance);
    }
    // Comparing version numbers avoids fetching the position of an object that has not moved.
    if (const uint32_t pose = transform().poseVersion(); pose != pushedPose_) {
        pushedPose_ = pose;
        sys->SetPosition(handle_, transform().position());
    }
}

void AudioSource::Play() {
    AudioSystem* sys = Playable("Play");
    if (!sys) return;
    // Must come before the resolved_ test: it looks up a clip name written since the last frame.
    Sync();
    if (!resolved_) {
        // An unknown name was reported when it was looked up; an empty one is reported here once.
        if (clip.empty() && !warnedNoClip_)
            Log::Warning("AudioSource on '" + gameObject().name + "': Play without a clip; nothing plays");
        warnedNoClip_ = warnedNoClip_ || clip.empty();
        return;
    }
    sys->Play(handle_);
}

void AudioSource::PlayOneShot(std::string_view clipName, float volumeScale) {
    // Checked before the lookup, so a component without a module neither loads clips nor logs
    // unknown names.
    if (!System()) return;
    PlayOneShot(AudioClips::Get(clipName, gameObject().name), volumeScale);
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& shot, float volumeScale) {
    // Checked before the null test on the clip, so a disabled source gives its warning even when
    // the clip name was unknown.
    AudioSystem* sys = Playable("PlayOneShot");
    if (!sys || !shot) return;
    Sync(); // a pitch set just before takes effect on this shot
    sys->PlayOneShot(handle_, shot, volumeScale);
}

void AudioSource::Stop() {
    // Stop, Pause and UnPause use System() rather than Playable(), so they reach the source even
    // while it is disabled, and they push no fields.
    if (AudioSystem* sys = System()) sys->Stop(handle_);
}

void AudioSource::Pause() {
    if (AudioSystem* sys = System()) sys->Pause(handle_);
}

void AudioSource::UnPause() {
    if (AudioSystem* sys = System()) sys->Resume(handle_);
}

bool AudioSource::isPlaying() const {
    const AudioSystem* sys = System();
    return sys && sys->IsPlaying(handle_);
}

bool AudioSource::isPaused() const {
    const AudioSystem* sys = System();
    return sys && sys->IsPaused(handle_);
}

float AudioSource::time() const {
    const AudioSystem* sys = System();
    return sys ? sys->Time(handle_) : 0.0f;
}

// --- AudioListener ---

void AudioListener::Awake() {
    module_ = ModuleOf(*this);
    if (!module_) return WarnNoModule(*this, "AudioListener");
    module_->Add(*this);
}

void AudioListener::OnDestroy() {
    // module_ is null if Awake found no module; such a listener was never added, so there is
    // nothing to remove.
    if (module_) module_->Remove(*this);
    module_ = nullptr;
}

} // namespace vorn

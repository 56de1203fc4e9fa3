#pragma once
// AudioSource: sounds at its object's position. AudioListener: the ears, on the camera.
//
// Lifetime
// - A source's sound lives in the AudioModule's AudioSystem. The component creates it when it
//   wakes (its object first active), stops it when disabled or deactivated, and destroys it with
//   itself; a level unload stops every sound. Without an AudioModule in the engine the component
//   logs one warning and stays silent.
// - Fields may be written directly (gameplay sets `pitch` before PlayOneShot): every operation
//   pushes the current fields first, and the module pushes them and the object's position once a
//   frame, after LateUpdate.
// - Play() sounds `clip` from its start on the source's main voice (restarting it); PlayOneShot()
//   sounds a clip on an extra voice, overlapping, at the pitch the source has at that moment.
//   Both need the source enabled and its object active (otherwise one warning per source).
// - Clip names: a synthesised name or a ".wav" path under content/audio/ (see AudioClips). An
//   unknown name logs one error naming it and the object, and plays nothing.
//
// Listener
// - The first enabled AudioListener on an active object (in the order they woke) positions the
//   3D sound; more than one logs one warning. With none, the listener stays where it last was.

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioSystem.h"
#include "engine/scene/Component.h"

namespace vorn {

class AudioModule;

class AudioSource : public Behaviour {
public:
    AudioSource() { receivesFrameHooks_ = false; }

    std::string clip;           ///< what Play() sounds: clip name; empty = nothing
    float volume = 1.0f;        ///< linear gain 0..1
    float pitch = 1.0f;         ///< playback-rate factor 0.01..10; 2 = an octave up, half as long
    bool loop = false;          ///< Play() repeats the clip until Stop()
    bool playOnAwake = false;   ///< Play() each time the source becomes enabled and active
    float spatialBlend = 0.0f;  ///< 0 = 2D (no distance loss, no panning) .. 1 = fully 3D
    float minDistance = 1.0f;   ///< metres: full volume within
    float maxDistance = 500.0f; ///< metres: no further loss beyond

    void Play();
    void Stop();
    /// Holds every voice of the source where it is; UnPause() continues.
    void Pause();
    void UnPause();
    /// Sounds `clipName` once on top of whatever plays; loudness volume × volumeScale (0..1).
    void PlayOneShot(std::string_view clipName, float volumeScale = 1.0f);
    void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1.0f);
    /// True while any voice of the source sounds (not paused, not ended).
    bool isPlaying() const;
    bool isPaused() const;
    /// Seconds into the main voice's clip; 0 when it is not sounding.
    float time() const;

    /// Takes effect at the next Play().
    void SetClip(std::string_view name) { clip.assign(name); }
    void SetVolume(float v) { volume = v; }
    void SetPitch(float p) { pitch = p; }
    void SetLoop(bool l) { loop = l; }
    void SetSpatialBlend(float b) { spatialBlend = b; }
    void SetMinDistance(float d) { minDistance = d; }
    void SetMaxDistance(float d) { maxDistance = d; }

    /// The source in the audio system; empty before the component woke or without a module.
    AudioSourceHandle handle() const { return handle_; }
    /// Pushes the fields and the object's position to the audio system (the module does it each frame).
    void Sync();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioModule;
    AudioSystem* System() const;
    /// System() when the source may sound now; otherwise null (and one warning for `operation`).
    AudioSystem* Playable(const char* operation);
    const std::shared_ptr<const AudioClip>& ResolveClip();

    AudioModule* module_ = nullptr;
    AudioSourceHandle handle_;
    std::string resolvedName_;                  ///< `clip` as last resolved
    std::shared_ptr<const AudioClip> resolved_; ///< its clip (null when unknown)
    bool resolvedOnce_ = false;
    AudioSourceSettings pushed_; ///< what the system was last given (clip aside)
    uint32_t pushedPose_ = 0;    ///< transform poseVersion of the pushed position
    bool warnedInactive_ = false;
    bool warnedNoClip_ = false;
};

class AudioListener : public Behaviour {
public:
    AudioListener() { receivesFrameHooks_ = false; }
    void Awake() override;
    void OnDestroy() override;

private:
    friend class AudioModule;
    AudioModule* module_ = nullptr;
};

} // namespace vorn

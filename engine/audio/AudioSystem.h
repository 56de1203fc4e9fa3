#pragma once
// The audio system: sources addressed by handles, one listener, a fixed pool of voices, and a
// backend chosen at start-up (OpenAL Soft when an output opens, otherwise silent).
//
// Index
//   AudioSourceHandle     generation-checked reference to a source
//   AudioSourceSettings   what a source plays and how (the AudioSource component's fields)
//   AudioSettings         start-up options: backend, device, voice counts
//   AudioSystem           the runtime: listener, master volume, sources, Update
//
// Frames
// - World space is the engine's: left-handed, +X right, +Y up, +Z forward, metres.
// - The listener pose turns a source's world position into listener space (+X right, +Y up,
//   +Z ahead). OpenAL's listener frame is right-handed with -Z ahead, so the OpenAL backend hands
//   it (x, y, -z): mirroring the depth axis keeps right on the right and ahead ahead.
// - Distance attenuation and panning are computed here, not by OpenAL, so both backends report
//   the same gains: gain = volume × master × (1 + (a − 1) × spatialBlend), with
//   a = minDistance / clamp(distance, minDistance, maxDistance). A partly 3D sound pans part of
//   the way from straight ahead toward its direction. Stereo clips keep their own stereo image
//   (never panned); the distance loss still applies to them.
//
// Sources and voices
// - A source is settings plus the voices it is sounding. Play() sounds the source's clip on its
//   main voice (restarting it if busy); PlayOneShot() adds an overlapping voice each call.
// - Voices come from one pool of AudioSettings::voiceCount, fixed at start-up and allocation-free
//   afterwards. A source keeps at most oneShotsPerSource one-shots; past that its oldest one-shot
//   is reused. When the pool is full the oldest one-shot anywhere is reused, and only when every
//   voice is a main voice the oldest main voice; the first time, a warning names the setting.
// - Volume, spatial settings and position apply to all of a source's voices at the next Update.
//   Pitch and loop apply to the main voice at the next Update; a one-shot keeps the pitch its
//   source had when it started, so a later random pitch does not bend a shot that still rings.
// - Stop, Pause and Resume act at once on every voice of the source.
//
// Use from a component
// - The AudioSource component (AudioComponents.h) owns one handle: it creates the source from its
//   fields when it wakes, forwards field changes and its position each frame, and destroys the
//   source with itself.
//
// Errors
// - Calls with an empty or destroyed handle log an error and do nothing (queries return false/0).
// - Non-finite values log an error and are ignored; others are clamped to their documented range.
//
// Threading: main thread only.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

/// A reference to a source. Zero is empty; a destroyed source's handles stay dead even when its
/// slot is reused (the generation differs).
struct AudioSourceHandle {
    uint32_t index = 0;      ///< slot + 1; 0 = empty
    uint32_t generation = 0; ///< matches the slot's generation while the source lives

    /// True when not empty (AudioSystem::IsAlive says whether the source still exists).
    bool IsValid() const { return index != 0; }
    friend bool operator==(const AudioSourceHandle&, const AudioSourceHandle&) = default;
};

/// What a source plays and how.
struct AudioSourceSettings {
    std::shared_ptr<const AudioClip> clip; ///< what Play() sounds; null = nothing
    float volume = 1.0f;                   ///< linear gain, 0..1
    float pitch = 1.0f;                    ///< playback-rate factor, 0.01..10; 2 = octave up, half as long
    bool loop = false;                     ///< Play() repeats the clip until Stop()
    float spatialBlend = 0.0f;             ///< 0 = 2D (no panning, no distance loss) .. 1 = fully 3D
    glm::vec3 position{0.0f};              ///< world metres; used by the 3D part
    float minDistance = 1.0f;              ///< metres (>= 0.01): full volume within
    float maxDistance = 500.0f;            ///< metres (>= minDistance): no further loss beyond
};

enum class AudioBackend {
    Auto,   ///< OpenAL when an output device opens, else silent
    OpenAL, ///< OpenAL or, when it cannot open, silent with an error
    Silent, ///< no output; time and state kept exactly
};

/// Start-up options. The environment variable VORN_AUDIO=silent forces the silent backend
/// whatever is asked here (VORN_AUDIO=openal asks for OpenAL).
struct AudioSettings {
    AudioBackend backend = AudioBackend::Auto;
    std::string deviceName;    ///< OpenAL output device; empty = the system default
    int voiceCount = 64;       ///< voices shared by all sources, 1..256
    int oneShotsPerSource = 8; ///< overlapping one-shots per source before its oldest is reused (>= 1)
};

class AudioSystem {
public:
    /// Opens the backend the settings and environment ask for and logs which one, once.
    explicit AudioSystem(const AudioSettings& settings = {});
    /// Runs on the given device (tests, offline rendering, ports) with its voice count; logs nothing.
    explicit AudioSystem(std::unique_ptr<AudioDevice> device, const AudioSettings& settings = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // --- Frame and global state -------------------------------------------------------------

    /// Once per frame with the unscaled frame time (s): pushes volume, pitch and position to every
    /// sounding voice, then advances the backend and frees ended voices. Allocates nothing.
    void Update(float unscaledDt);

    /// Listener pose in world space; rotation (x, y, z, w) turns listener axes into world axes.
    void SetListener(const glm::vec3& position, const glm::quat& rotation);
    glm::vec3 ListenerPosition() const { return listenerPosition_; }
    glm::quat ListenerRotation() const { return listenerRotation_; }

    /// Scales every sound, 0..1 (default 1).
    void SetMasterVolume(float volume);
    float MasterVolume() const { return masterVolume_; }

    /// "openal" or "silent": the backend in use.
    const char* BackendName() const { return device_->BackendName(); }
    AudioDevice& Device() { return *device_; }
    const AudioDevice& Device() const { return *device_; }

    // --- Sources ----------------------------------------------------------------------------

    /// Creates a source (values out of range are clamped). May allocate: do it at load or spawn.
    AudioSourceHandle CreateSource(const AudioSourceSettings& settings = {});
    /// Stops its voices and kills every handle to it. Empty or dead handles: nothing.
    void DestroySource(AudioSourceHandle source);
    bool IsAlive(AudioSourceHandle source) const;
    int SourceCount() const { return liveSources_; }

    /// Current settings of a live source (defaults for a dead one, with an error).
    AudioSourceSettings GetSettings(AudioSourceHandle source) const;
    void SetSettings(AudioSourceHandle source, const AudioSourceSettings& settings);
    /// Takes effect at the next Play(); a sounding main voice keeps its clip.
    void SetClip(AudioSourceHandle source, std::shared_ptr<const AudioClip> clip);
    void SetVolume(AudioSourceHandle source, float volume);
    void SetPitch(AudioSourceHandle source, float pitch);
    void SetLoop(AudioSourceHandle source, bool loop);
    void SetSpatialBlend(AudioSourceHandle source, float blend);
    void SetPosition(AudioSourceHandle source, const glm::vec3& position);
    void SetDistanceRange(AudioSourceHandle source, float minDistance, float maxDistance);

    /// Readies a clip so its first play costs nothing (the OpenAL backend uploads it); for loading.
    void Preload(const std::shared_ptr<const AudioClip>& clip);
    /// Sounds the clip from its start on the main voice (a warning when the source has no clip).
    void Play(AudioSourceHandle source);
    /// Sounds `clip` once on a new voice, overlapping whatever the source plays; the source's
    /// volume × volumeScale (0..1) sets its loudness. A null clip logs a warning.
    void PlayOneShot(AudioSourceHandle source, const std::shared_ptr<const AudioClip>& clip,
                     float volumeScale = 1.0f);
    void Stop(AudioSourceHandle source);
    /// Ends every voice of every source (a level unload); the sources stay.
    void StopAll();
    void Pause(AudioSourceHandle source);
    void Resume(AudioSourceHandle source);
    /// True while any voice of the source is audible (not paused, not ended).
    bool IsPlaying(AudioSourceHandle source) const;
    /// True while any voice of the source is paused.
    bool IsPaused(AudioSourceHandle source) const;
    /// Position of the main voice in its clip (s); 0 when it is not sounding.
    float Time(AudioSourceHandle source) const;
    /// Moves a sounding or paused main voice to `seconds` into its clip (a looping one wraps).
    void SetTime(AudioSourceHandle source, float seconds);

    // --- Inspection ---------------------------------------------------------------------------

    int VoiceCount() const { return static_cast<int>(voices_.size()); }
    /// Voices in use: sounding or paused (ended ones are freed by Update).
    int ActiveVoiceCount() const;
    /// What the voices of `source` were last told: one entry per active voice, main voice first.
    /// For tests and debugging overlays; allocates.
    std::vector<VoiceParams> VoiceParamsOf(AudioSourceHandle source) const;

private:
    struct Source {
        uint32_t generation = 1;
        bool alive = false;
        AudioSourceSettings settings;
        int mainVoice = -1; ///< voice index, -1 = none
    };
    struct Voice {
        uint32_t source = 0; ///< slot + 1 of the owner; 0 = free
        bool oneShot = false;
        float volumeScale = 1.0f;
        float pitch = 1.0f;   ///< one-shots: the pitch at their start
        uint64_t started = 0; ///< start order: smaller = older
        VoiceParams params;   ///< last pushed to the device
    };

    Source* Find(AudioSourceHandle h, const char* operation);
    const Source* Find(AudioSourceHandle h, const char* operation) const;
    int AcquireVoice(uint32_t sourceIndex, bool oneShot);
    void FreeVoice(int voice);
    VoiceParams ParamsFor(const Source& source, const Voice& voice) const;
    void StartVoice(int voice, uint32_t sourceIndex, bool oneShot,
                    const std::shared_ptr<const AudioClip>& clip, float volumeScale);
    void ReleaseEnded();

    std::unique_ptr<AudioDevice> device_;
    int oneShotsPerSource_ = 8;
    std::vector<Source> sources_;
    std::vector<uint32_t> freeSources_;
    int liveSources_ = 0;
    std::vector<Voice> voices_;
    uint64_t startCounter_ = 0;
    bool warnedPoolFull_ = false;
    glm::vec3 listenerPosition_{0.0f};
    glm::quat listenerRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat listenerInverse_{1.0f, 0.0f, 0.0f, 0.0f};
    float masterVolume_ = 1.0f;
};

} // namespace vorn

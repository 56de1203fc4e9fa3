#pragma once
// The audio backend seam: a fixed set of voices that play clips. AudioSystem (Audio.h) owns one
// device and decides what every voice plays; a device only does as it is told.
//
// Index
//   VoiceParams          what a voice sounds like this frame
//   AudioDevice          the interface a backend implements (a phone port adds one)
//   SilentAudioDevice    plays nothing, but keeps time exactly like a real device
//   OpenOpenALDevice     OpenAL Soft, on an output device or rendering into memory (loopback)
//
// Rules
// - Voices are numbered 0..VoiceCount()-1, fixed for the device's life.
// - Starting a voice that is busy restarts it with the new clip.
// - Devices hold no AL or SDL types in this header; a device is used from one thread only.
// - Steady-state calls (Start with a clip seen before, Apply, Update) allocate nothing.

#include "engine/audio/AudioClip.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

/// What a voice sounds like; the front end folds source, listener and master volume into it.
struct VoiceParams {
    float gain = 1.0f;  ///< linear 0..1, every volume and the distance attenuation included
    float pitch = 1.0f; ///< playback-rate factor (> 0): 2 plays an octave up in half the time
    bool loop = false;  ///< repeat the clip until stopped
    /// Where the sound comes from, in listener space (+X right, +Y up, +Z ahead): a unit vector,
    /// or zero for no panning (a 2D sound). Stereo clips are never panned.
    glm::vec3 direction{0.0f};

    friend bool operator==(const VoiceParams&, const VoiceParams&) = default;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    /// "openal" or "silent".
    virtual const char* BackendName() const = 0;
    /// One line for the log: backend and output device.
    virtual std::string Description() const = 0;
    /// Number of voices, fixed at creation.
    virtual int VoiceCount() const = 0;

    /// Gets the device ready to play `clip` without work at its first Start (uploads it).
    virtual void Prepare(const std::shared_ptr<const AudioClip>& clip) { (void)clip; }
    /// Plays `clip` on `voice` from `startTime` (s into the clip); the device keeps the clip alive
    /// until the voice ends or is started again.
    virtual void Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params,
                       float startTime) = 0;
    /// Changes a sounding or paused voice's parameters.
    virtual void Apply(int voice, const VoiceParams& params) = 0;
    /// Ends the voice at once; it becomes free.
    virtual void Stop(int voice) = 0;
    /// Holds the voice where it is; Resume continues from there.
    virtual void Pause(int voice) = 0;
    virtual void Resume(int voice) = 0;
    /// Moves a sounding or paused voice to `time` (s into its clip).
    virtual void Seek(int voice, float time) = 0;
    /// True while the voice is audible: started, not paused, not ended.
    virtual bool IsPlaying(int voice) const = 0;
    /// True while the voice is paused.
    virtual bool IsPaused(int voice) const = 0;
    /// Playback position in seconds into the clip (looping voices wrap); 0 for a free voice.
    virtual float Time(int voice) const = 0;
    /// Advances the device by unscaled frame time (s). Real devices play in real time and use it
    /// only for housekeeping; the silent device advances its voices by it.
    virtual void Update(float dt) = 0;
    /// Mixes `frames` 16-bit frames into `out` (frames × output channels values, interleaved) when
    /// the device renders on demand (OpenAL loopback); false and nothing written otherwise.
    virtual bool Render(int frames, int16_t* out) {
        (void)frames, (void)out;
        return false;
    }
};

/// Plays nothing and keeps every voice's state exactly: a voice sounds for its clip's duration
/// divided by its pitch, measured in the time given to Update, so gameplay that waits for a sound
/// behaves the same without an output device.
class SilentAudioDevice : public AudioDevice {
public:
    /// One voice as the device sees it (for tests and inspection).
    struct VoiceState {
        std::shared_ptr<const AudioClip> clip; ///< null when the voice is free
        VoiceParams params;
        float time = 0.0f; ///< s into the clip
        bool paused = false;
    };

    explicit SilentAudioDevice(int voiceCount);

    const char* BackendName() const override { return "silent"; }
    std::string Description() const override;
    int VoiceCount() const override { return static_cast<int>(voices_.size()); }
    void Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params,
               float startTime) override;
    void Apply(int voice, const VoiceParams& params) override;
    void Stop(int voice) override;
    void Pause(int voice) override;
    void Resume(int voice) override;
    void Seek(int voice, float time) override;
    bool IsPlaying(int voice) const override;
    bool IsPaused(int voice) const override;
    float Time(int voice) const override;
    void Update(float dt) override;

    const VoiceState& Voice(int voice) const { return voices_[static_cast<size_t>(voice)]; }

private:
    std::vector<VoiceState> voices_;
};

/// How to open an OpenAL device.
struct OpenALOptions {
    std::string deviceName;   ///< output device; empty = the system default
    int voiceCount = 64;      ///< AL sources to create (1..256)
    bool loopback = false;    ///< render into memory through Render() instead of to an output
    int loopbackRate = 44100; ///< frames per second of Render() output
    /// Render() layout: 2 = stereo (left, right), 4 = quad (front left, front right, back left,
    /// back right), which also shows front from back.
    int loopbackChannels = 2;
};

/// An opened device, or null and why it could not be opened.
struct OpenALResult {
    std::unique_ptr<AudioDevice> device;
    std::string error;
};

/// Opens OpenAL Soft. Positions are handed to OpenAL listener-relative (see Audio.h for frames).
OpenALResult OpenOpenALDevice(const OpenALOptions& options);

} // namespace vorn

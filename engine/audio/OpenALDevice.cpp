// OpenAL Soft backend: one AL source per voice, one AL buffer per clip.
//
// Every source is listener-relative with distance attenuation off: the front end computes gain
// and direction itself (the same numbers drive the silent backend), and this file only converts
// listener space (+Z ahead, left-handed) to OpenAL's right-handed listener frame (-Z ahead) by
// negating z. The AL listener stays at the origin with its default orientation.
#include "engine/audio/AudioDevice.h"
#include "engine/platform/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace vorn {
namespace {

// A voice is in use exactly while its clip pointer is set: Start sets it, Release clears it, and
// the other per-voice calls test it before they touch the AL source. Voice numbers index voices_
// unchecked, so callers must pass 0 to VoiceCount() - 1.
class OpenALDevice final : public AudioDevice {
public:
    static OpenALResult Open(const OpenALOptions& options);
    ~OpenALDevice() override;

    const char* BackendName() const override { return "openal"; }
    std::string Description() const override { return "OpenAL Soft on '" + name_ + "'"; }
    int VoiceCount() const override { return static_cast<int>(voices_.size()); }
    // Does the upload that Start would otherwise do on first use; the buffer name is dropped
    // because Start finds it again in buffers_. The clip must not be null, since BufferFor reads
    // through it.
    void Prepare(const std::shared_ptr<const AudioClip>& clip) override {
        MakeCurrent();
        BufferFor(clip);
    }
    void Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params,
               float startTime) override;
    void Apply(int voice, const VoiceParams& params) override;
    void Stop(int voice) override;
    void Pause(int voice) override;
    void Resume(int voice) override;
    void Seek(int voice, float time) override;
    bool IsPlaying(int voice) const override { return State(voice) == AL_PLAYING; }
    bool IsPaused(int voice) const override { return State(voice) == AL_PAUSED; }
    float Time(int voice) const override;
    void Update(float dt) override;
    bool Render(int frames, int16_t* out) override;

private:
    struct Voice {
        ALuint source = 0;
        std::shared_ptr<const AudioClip> clip; ///< keeps the attached buffer's clip alive
        // What the AL source was last told. Push compares against it to skip unchanged values, and
        // Seek reads the loop flag from it.
        VoiceParams applied;
    };
    struct Buffer {
        // Weak, so that the cache alone does not keep sample memory alive.
        std::weak_ptr<const AudioClip> clip; ///< expired = the buffer may go
        ALuint buffer = 0;
    };

    OpenALDevice() = default;
    // AL calls act on whichever context is current, so public methods come through here, directly
    // or by way of State, before their first AL call. Release, Push and BufferFor do not, and rely
    // on their caller having done it.
    void MakeCurrent() const {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }
    ALint State(int voice) const;
    void Release(Voice& v);
    void Push(Voice& v, const VoiceParams& p, bool force);
    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip);

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    LPALCRENDERSAMPLESSOFT render_ = nullptr; ///< set for loopback devices
    std::string name_;
    std::vector<Voice> voices_;
    // Keyed by address for a quick lookup. An address can be reused after its clip dies, so a hit
    // counts only once the weak pointer in the entry confirms it is the same clip.
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    bool canDetectDisconnect_ = false;
    bool warnedDisconnect_ = false;
};

// Fills in a device step by step. On each early return the error text is set, result.device stays
// empty, and the destructor of the half-built object closes whatever was already opened.
OpenALResult OpenALDevice::Open(const OpenALOptions& options) {
    OpenALResult result;
    const int voiceCount = std::clamp(options.voiceCount, 1, 256);
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<OpenALDevice> self(new OpenALDevice());

    // Key and value pairs. Both kinds are requested at the full voice count because any voice may
    // be given a mono or a stereo clip.
    std::vector<ALCint> attributes = {ALC_MONO_SOURCES, voiceCount, ALC_STEREO_SOURCES, voiceCount};
    if (options.loopback) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            result.error = "OpenAL has no loopback rendering (ALC_SOFT_loopback)";
            return result;
        }
        // Looked up on the null device because no device exists yet; this function is what opens
        // it.
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        self->render_ =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !self->render_) {
            result.error = "OpenAL loopback entry points are missing";
            return result;
        }
        self->device_ = open(nullptr);
        self->name_ = "loopback";
        const ALCint channels = options.loopbackChannels == 4 ? ALC_QUAD_SOFT : ALC_STEREO_SOFT;
        attributes.insert(attributes.end(),
                          {ALC_FORMAT_CHANNELS_SOFT, channels, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                           ALC_FREQUENCY, std::max(options.loopbackRate, 8000)});
    } else {
        self->device_ = alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
    }
    if (!self->device_) {
        result.error = options.deviceName.empty()
                           ? "no OpenAL output device could be opened"
                           : "OpenAL output device '" + options.deviceName + "' could not be opened";
        return result;
    }
    if (alcIsExtensionPresent(self->device_, "ALC_SOFT_HRTF")) {
        // Plain panning, so a sound to the right is louder on the right on every output.
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    }
    // The list ends at the first zero key, so this must follow the optional loopback and HRTF
    // pairs.
    attributes.push_back(0);
    if (!options.loopback) {
        const ALCchar* spec = alcGetString(self->device_, ALC_DEVICE_SPECIFIER);
        self->name_ = spec ? spec : "default";
    }

    self->context_ = alcCreateContext(self->device_, attributes.data());
    if (!self->context_ || !alcMakeContextCurrent(self->context_)) {
        result.error = "OpenAL context could not be created on '" + self->name_ + "'";
        return result; // the destructor closes the device
    }
    // Clears an earlier error, which the check after the first alGenSources would otherwise take
    // for its own.
    alGetError();
    alDistanceModel(AL_NONE);
    alDopplerFactor(0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, 1.0f);

    self->voices_.resize(static_cast<size_t>(voiceCount));
    for (Voice& v : self->voices_) {
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) {
            v.source = 0;
            result.error =
                "OpenAL could not create " + std::to_string(voiceCount) + " sources on '" + self->name_ + "'";
            return result;
        }
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.0f);
        // Forced, because `applied` already equals a default VoiceParams: without it nothing would
        // differ, nothing would be sent, and the source would keep AL's own defaults.
        self->Push(v, VoiceParams{}, true);
    }
    // A loopback device renders to memory and has no output to lose, so it is left out.
    self->canDetectDisconnect_ = !self->render_ && alcIsExtensionPresent(self->device_, "ALC_EXT_disconnect");
    self->buffers_.reserve(64);
    result.device = std::move(self);
    return result;
}

// The order matters: AL refuses to delete a buffer that is still attached to a source, so sources
// go first, then buffers, then the context, and the device last. It also runs on objects that Open
// gave up on, hence the null checks.
OpenALDevice::~OpenALDevice() {
    if (context_) {
        MakeCurrent();
        for (Voice& v : voices_) {
            // Zero marks a slot whose source was not created before Open failed.
            if (!v.source) continue;
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            alDeleteSources(1, &v.source);
        }
        for (auto& [clip, entry] : buffers_)
            alDeleteBuffers(1, &entry.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
}

// A free voice reports AL_INITIAL, which makes both IsPlaying and IsPaused false. The state is
// preset to AL_STOPPED, so a failed query reads as ended.
ALint OpenALDevice::State(int voice) const {
    const Voice& v = voices_[static_cast<size_t>(voice)];
    if (!v.clip) return AL_INITIAL;
    MakeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    return state;
}

// Stopping comes first because AL rejects a buffer change on a playing or paused source. The
// buffer is detached before the clip is let go, so once a clip has expired no source still uses
// its buffer and BufferFor can delete it.
void OpenALDevice::Release(Voice& v) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.clip.reset();
}

// Sends only the values that differ from the last push, which keeps a per-frame Apply on a steady
// sound free of AL property calls. `force` sends them all.
void OpenALDevice::Push(Voice& v, const VoiceParams& p, bool force) {
    if (force || p.gain != v.applied.gain) alSourcef(v.source, AL_GAIN, p.gain);
    if (force || p.pitch != v.applied.pitch) alSourcef(v.source, AL_PITCH, p.pitch);
    if (force || p.loop != v.applied.loop) alSourcei(v.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    if (force || p.direction != v.applied.direction) {
        alSource3f(v.source, AL_POSITION, p.direction.x, p.direction.y, -p.direction.z);
    }
    v.applied = p;
}

ALuint OpenALDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    if (auto it = buffers_.find(clip.get()); it != buffers_.end()) {
        // An expired entry locks to null, which cannot equal the live clip passed in, so a stale
        // buffer is never returned here.
        if (it->second.clip.lock() == clip) return it->second.buffer;
        // A clip that died left its address to this one; its buffer is detached from every
        // source (voices hold their clips), so it can go.
        alDeleteBuffers(1, &it->second.buffer);
        buffers_.erase(it);
    }
    // New clip: also drop buffers of clips nobody holds any more.
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.buffer);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const ALenum format = clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // The size is in bytes: 44100 mono samples make 88200. AL copies the data, so the buffer does
    // not point into the clip afterwards.
    alBufferData(buffer, format, clip->samples.data(),
                 static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->sampleRate);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(error));
        Log::Error("audio: OpenAL refused clip '" + clip->name + "' (error " + code + ")");
        // A refused clip is not cached, so the next request for it tries the upload and logs
        // again. The zero returned tells Start to leave the voice free.
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    buffers_.emplace(clip.get(), Buffer{clip, buffer});
    return buffer;
}

// Ends whatever the voice was playing, then attaches, sets parameters and position, and plays
// last, so that the first audible sample already has the right gain, pitch and offset.
void OpenALDevice::Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params,
                         float startTime) {
    MakeCurrent();
    Voice& v = voices_[static_cast<size_t>(voice)];
    Release(v);
    const ALuint buffer = BufferFor(clip);
    if (!buffer) return;
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    // Must precede Seek, which returns at once on a voice without a clip.
    v.clip = clip;
    // No force needed: AL properties survive Release, so `applied` still describes the source. It
    // comes before Seek, which needs the new loop flag.
    Push(v, params, false);
    // A start at or past the end of a clip that does not loop makes Seek release the voice; the
    // play call below then has no buffer to sound.
    if (startTime > 0.0f) Seek(voice, startTime);
    alSourcePlay(v.source);
}

void OpenALDevice::Apply(int voice, const VoiceParams& params) {
    Voice& v = voices_[static_cast<size_t>(voice)];
    if (!v.clip) return;
    MakeCurrent();
    Push(v, params, false);
}

void OpenALDevice::Stop(int voice) {
    Voice& v = voices_[static_cast<size_t>(voice)];
    if (!v.clip) return;
    MakeCurrent();
    Release(v);
}

void OpenALDevice::Pause(int voice) {
    // State makes the context current, so no separate call is needed here or in Resume.
    if (State(voice) == AL_PLAYING) alSourcePause(voices_[static_cast<size_t>(voice)].source);
}

void OpenALDevice::Resume(int voice) {
    // The check matters: alSourcePlay on a source that is already playing would restart it from
    // the beginning.
    if (State(voice) == AL_PAUSED) alSourcePlay(voices_[static_cast<size_t>(voice)].source);
}

// With a 3 s clip, a seek to 7.5 s lands on 1.5 s when looping and ends the voice when not.
// Negative times become 0.
void OpenALDevice::Seek(int voice, float time) {
    Voice& v = voices_[static_cast<size_t>(voice)];
    if (!v.clip) return;
    MakeCurrent();
    const float duration = v.clip->Duration();
    float t = std::max(time, 0.0f);
    if (v.applied.loop && duration > 0.0f) {
        t = std::fmod(t, duration);
    } else if (t >= duration) {
        Release(v); // past the end: ended, as on the silent device
        return;
    }
    alSourcef(v.source, AL_SEC_OFFSET, t);
}

float OpenALDevice::Time(int voice) const {
    const Voice& v = voices_[static_cast<size_t>(voice)];
    if (!v.clip) return 0.0f;
    MakeCurrent();
    ALfloat offset = 0.0f;
    alGetSourcef(v.source, AL_SEC_OFFSET, &offset);
    // Counted in clip seconds, not real ones: at pitch 2 it grows by two each second.
    return offset;
}

// The frame time is ignored because AL advances playback itself. Paused voices are not AL_STOPPED
// and so keep their clip.
void OpenALDevice::Update(float) {
    MakeCurrent();
    // Voices that ran out give back their clip so that clip memory can go.
    for (Voice& v : voices_) {
        if (!v.clip) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) Release(v);
    }
    if (canDetectDisconnect_ && !warnedDisconnect_) {
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
        if (!connected) {
            Log::Warning("audio: output device '" + name_ + "' was disconnected; sounds are no longer heard");
            warnedDisconnect_ = true;
        }
    }
}

bool OpenALDevice::Render(int frames, int16_t* out) {
    // Works on loopback devices only. `out` must hold frames times channels samples: 512 stereo
    // frames need 1024 values, and quad needs twice that.
    if (!render_ || frames <= 0) return false;
    render_(device_, out, frames);
    return true;
}

} // namespace

// The class is local to this file, so this is the way in from outside.
OpenALResult OpenOpenALDevice(const OpenALOptions& options) {
    return OpenALDevice::Open(options);
}

} // namespace vorn

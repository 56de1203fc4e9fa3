#pragma once
// AudioModule: the engine's audio. Owns the AudioSystem, keeps the AudioSource and AudioListener
// components' sounds and the listener in step with their transforms once a frame (the EndFrame
// stage, after LateUpdate), advances playback by the unscaled frame time, and stops every sound
// when a level unloads.
//
// Backend: a headless engine (tests, CI, the headless tour) gets the silent backend unless the
// settings ask for OpenAL; otherwise OpenAL when an output opens, else silent (see AudioSettings).

#include <memory>
#include <vector>

#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Ref.h"
#include "engine/scene/Engine.h"

namespace vorn {

class AudioModule : public EngineModule {
public:
    /// Added with `engine.AddModule<AudioModule>(engine)`.
    explicit AudioModule(Engine& engine, AudioSettings settings = {});
    /// Runs on the given device (tests, ports).
    AudioModule(Engine& engine, std::unique_ptr<AudioDevice> device, const AudioSettings& settings = {});
    ~AudioModule() override;
    AudioModule(const AudioModule&) = delete;
    AudioModule& operator=(const AudioModule&) = delete;

    /// The module of Engine::Current(), or null.
    static AudioModule* Current();

    AudioSystem& system() { return *system_; }
    const AudioSystem& system() const { return *system_; }
    /// The listener in use: the first enabled one on an active object; null when none.
    AudioListener* activeListener() const;
    /// Live AudioSource components that have woken.
    int sourceCount() const { return static_cast<int>(sources_.size()); }

    // --- EngineModule ---
    void EndFrame(Engine& engine) override;
    void LevelUnloading(Engine& engine) override;

private:
    friend class AudioSource;
    friend class AudioListener;
    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    void Add(AudioListener& listener);
    void Remove(AudioListener& listener);

    std::unique_ptr<AudioSystem> system_;
    // Refs, so a component that went without its OnDestroy can never be touched.
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Ref<AudioListener>> listeners_; ///< in the order they woke
    bool warnedListeners_ = false;
};

} // namespace vorn

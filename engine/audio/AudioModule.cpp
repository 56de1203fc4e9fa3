// AudioModule: the audio system in the frame loop.
#include "engine/audio/AudioModule.h"

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vorn {
namespace {
// Only Auto is replaced, so a headless engine whose settings name OpenAL keeps it. The choice made
// here is still only a request: OpenBackend lets a valid VORN_AUDIO value override it.
AudioSettings ForEngine(const Engine& engine, AudioSettings settings) {
    if (settings.backend == AudioBackend::Auto && engine.settings().headless)
        settings.backend = AudioBackend::Silent;
    return settings;
}

// Matches by address and leaves the rest in order, which matters for the listeners because the
// first active one wins. An item that isn't in the list changes nothing.
template <class T> void RemoveFrom(std::vector<Ref<T>>& list, const T& item) {
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Ref<T>& r) { return r.RawTarget() == &item; }),
        list.end());
}
} // namespace

AudioModule::AudioModule(Engine& engine, AudioSettings settings)
    : system_(std::make_unique<AudioSystem>(ForEngine(engine, std::move(settings)))) {}

AudioModule::AudioModule(Engine&, std::unique_ptr<AudioDevice> device, const AudioSettings& settings)
    : system_(std::make_unique<AudioSystem>(std::move(device), settings)) {}

AudioModule::~AudioModule() {
    // Components that outlive the module (it normally goes after the world) forget it.
    for (const Ref<AudioSource>& r : sources_)
        if (AudioSource* s = r.get()) {
            // The body runs while system_ still exists, but the system is destroyed right after
            // it, so the component must lose both its pointer to the module and its handle into
            // the system.
            s->module_ = nullptr;
            s->handle_ = {};
        }
    for (const Ref<AudioListener>& r : listeners_)
        if (AudioListener* l = r.get()) l->module_ = nullptr;
}

AudioModule* AudioModule::Current() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetModule<AudioModule>() : nullptr;
}

void AudioModule::Add(AudioSource& source) {
    sources_.emplace_back(source);
}
void AudioModule::Remove(AudioSource& source) {
    RemoveFrom(sources_, source);
}
void AudioModule::Add(AudioListener& listener) {
    listeners_.emplace_back(listener);
}
void AudioModule::Remove(AudioListener& listener) {
    RemoveFrom(listeners_, listener);
}

AudioListener* AudioModule::activeListener() const {
    for (const Ref<AudioListener>& r : listeners_)
        if (AudioListener* l = r.get(); l && l->isActiveAndEnabled()) return l;
    return nullptr;
}

// The order matters: sources sync and the listener moves before Update, because Update derives
// gain and direction from the settings and pose stored at that moment. Updating first would play
// this frame with the last frame's positions.
void AudioModule::EndFrame(Engine& engine) {
    for (const Ref<AudioSource>& r : sources_)
        if (AudioSource* s = r.get(); s && s->isActiveAndEnabled()) s->Sync();

    AudioListener* listener = nullptr;
    int active = 0;
    // Picks the same listener as activeListener, but keeps looping after the first match so that
    // the warning can give the full count.
    for (const Ref<AudioListener>& r : listeners_)
        if (AudioListener* l = r.get(); l && l->isActiveAndEnabled() && ++active == 1) listener = l;
    if (active > 1 && !warnedListeners_) {
        warnedListeners_ = true;
        Log::Warning("audio: " + std::to_string(active) + " audio listeners are active; using the one on '" +
                     listener->gameObject().name + "'");
    }
    // With no active listener the system keeps the last pose it was given.
    if (listener) system_->SetListener(listener->transform().position(), listener->transform().rotation());

    system_->Update(engine.time().unscaledDeltaTime);
}

// Frees the voices only; the sources and their handles stay valid and can play again.
void AudioModule::LevelUnloading(Engine&) {
    system_->StopAll();
}

} // namespace vorn

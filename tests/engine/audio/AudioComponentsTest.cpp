// AudioSource and AudioListener on the silent device: fields from levels, play/stop/one-shot
// counts, per-shot pitch, destruction and deactivation, level unloads, the listener and 3D gain,
// clip errors, and steady frames without allocation.
#include "AllocationCounter.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

struct AudioWorld {
    Engine engine{EngineSettings{true, false}};
    SilentAudioDevice* device = nullptr;
    // Make runs as this member's initialiser, uses `engine` and writes `device`, so both must stay
    // declared above it. If `device` came later, its own nullptr initialiser would run afterwards
    // and wipe the pointer.
    AudioModule& audio = Make();

    AudioModule& Make() {
        auto owned = std::make_unique<SilentAudioDevice>(16);
        // Takes the raw pointer before ownership moves to the module; afterwards `owned` is empty.
        device = owned.get();
        return engine.AddModule<AudioModule>(engine, std::move(owned));
    }
    AudioSystem& system() { return audio.system(); }
    void Load(const std::string& objects) {
        auto error = engine.levels().LoadLevelText(R"({"objects": [)" + objects + "]}", "audio-test.json",
                                                   "AudioTest");
        // A fatal assertion in a helper returns from the helper only, so after a failed load the
        // test carries on.
        ASSERT_FALSE(error) << error->ToString();
    }
    GameObject& Spawn(const std::string& name, Vector3 position = Vector3(0.0f)) {
        GameObject& go = engine.world().CreateGameObject(name);
        go.transform().SetPosition(position);
        return go;
    }
    AudioSource& Get(const std::string& name) {
        // Dereferences both lookups unchecked: the object must exist and have an AudioSource.
        return *engine.world().Find(name)->GetComponent<AudioSource>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Tick(1.0f / 60.0f);
    }
    /// Pitches of the source's sounding voices, main voice first, one-shots oldest first.
    std::vector<float> Pitches(const AudioSource& s) {
        std::vector<float> out;
        for (const VoiceParams& p : system().VoiceParamsOf(s.handle()))
            out.push_back(p.pitch);
        return out;
    }
};

TEST(AudioSourceComponent, LevelFieldsReachTheSoundAndLaterWritesFollow) {
    AudioWorld w;
    w.Load(R"({"name": "Engine", "components": [{"type": "AudioSource", "clip": "engine_hum", "volume": 0.5,
               "pitch": 1.25, "loop": true, "playOnAwake": true}]},
              {"name": "Gun", "components": [{"type": "AudioSource", "clip": "gunshot"}]})");
    AudioSource& hum = w.Get("Engine");
    AudioSource& gun = w.Get("Gun");
    // Checked without a tick, so playOnAwake must already have started the sound during the load.
    EXPECT_TRUE(hum.isPlaying()); // playOnAwake
    EXPECT_FALSE(gun.isPlaying());
    ASSERT_EQ(w.system().VoiceParamsOf(hum.handle()).size(), 1u);
    VoiceParams p = w.system().VoiceParamsOf(hum.handle())[0];
    EXPECT_FLOAT_EQ(p.gain, 0.5f);
    EXPECT_FLOAT_EQ(p.pitch, 1.25f);
    EXPECT_TRUE(p.loop);

    // A plain field write notifies nobody. The voice picks it up in the next frame, which is why a
    // tick comes before the values are read again.
    hum.volume = 0.2f; // written directly, as gameplay does
    hum.SetPitch(0.75f);
    w.Frames(1);
    p = w.system().VoiceParamsOf(hum.handle())[0];
    EXPECT_FLOAT_EQ(p.gain, 0.2f);
    EXPECT_FLOAT_EQ(p.pitch, 0.75f);
    w.Frames(600); // ten seconds: the loop keeps sounding
    EXPECT_TRUE(hum.isPlaying());
}

TEST(AudioSourceComponent, PlayStopPauseAndOneShotsCountVoices) {
    AudioWorld w;
    AudioSource& s = w.Spawn("Gun").AddComponent<AudioSource>();
    s.clip = "engine_hum";
    s.loop = true;
    struct Step {
        const char* what;
        void (*act)(AudioSource&);
        int voices;
        bool playing;
    };
    // The steps run in order on one source, each building on the last. One main voice plus three
    // one-shots makes 4; playing again replaces the main voice and leaves the shots, so it stays
    // 4. Pausing keeps the voices but reports not playing, while stopping frees them all.
    const Step steps[] = {
        {"play", [](AudioSource& a) { a.Play(); }, 1, true},
        {"three one-shots",
         [](AudioSource& a) {
             for (int i = 0; i < 3; ++i)
                 a.PlayOneShot("gunshot");
         },
         4, true},
        {"play again restarts the main voice", [](AudioSource& a) { a.Play(); }, 4, true},
        {"pause holds them all", [](AudioSource& a) { a.Pause(); }, 4, false},
        {"unpause", [](AudioSource& a) { a.UnPause(); }, 4, true},
        {"stop ends them all", [](AudioSource& a) { a.Stop(); }, 0, false},
        {"a one-shot alone", [](AudioSource& a) { a.PlayOneShot("reload_click", 0.5f); }, 1, true},
    };
    for (const Step& step : steps) {
        step.act(s);
        EXPECT_EQ(w.system().ActiveVoiceCount(), step.voices) << step.what;
        EXPECT_EQ(s.isPlaying(), step.playing) << step.what;
    }
    EXPECT_TRUE(s.isPlaying());
    // Two seconds of frames. The source's `loop` is still true from the setup, so a one-shot that
    // copied it would never end.
    w.Frames(120); // the click ends on its own; a one-shot never loops
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(w.system().ActiveVoiceCount(), 0);
}

TEST(AudioSourceComponent, EachOneShotKeepsThePitchSetJustBeforeIt) {
    AudioWorld w;
    AudioSource& s = w.Spawn("Gun").AddComponent<AudioSource>();
    s.pitch = 0.9f; // a random pitch per shot, written as a field
    s.PlayOneShot("gunshot");
    s.pitch = 1.1f;
    s.PlayOneShot("gunshot");
    w.Frames(1);
    // Play was never called, so there is no main voice and the list holds the two shots, oldest
    // first. Each must keep the value the field had at its own PlayOneShot call, although both
    // happened before a single tick.
    EXPECT_EQ(w.Pitches(s), (std::vector<float>{0.9f, 1.1f}));
    s.pitch = 1.0f; // a later change bends neither ringing shot
    w.Frames(1);
    EXPECT_EQ(w.Pitches(s), (std::vector<float>{0.9f, 1.1f}));
}

TEST(AudioSourceComponent, DestroyedOrDeactivatedSourcesFallSilent) {
    struct Case {
        const char* what;
        void (*act)(AudioWorld&, GameObject&);
        int sourcesAfter;
    };
    // Destroying the object or the component removes its source from the system, so the count
    // drops to 0. Deactivating or disabling only silences it and the source stays registered, so
    // the count remains 1.
    const Case cases[] = {
        {"destroyed at the end of the frame",
         [](AudioWorld& w, GameObject& go) { w.engine.world().Destroy(go); }, 0},
        {"destroyed now", [](AudioWorld& w, GameObject& go) { w.engine.world().DestroyImmediate(go); }, 0},
        {"component destroyed",
         [](AudioWorld& w, GameObject& go) { w.engine.world().Destroy(*go.GetComponent<AudioSource>()); }, 0},
        {"object deactivated", [](AudioWorld&, GameObject& go) { go.SetActive(false); }, 1},
        {"component disabled",
         [](AudioWorld&, GameObject& go) { go.GetComponent<AudioSource>()->set_enabled(false); }, 1},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so that no voice or source count carries over.
        AudioWorld w;
        LogCapture log;
        GameObject& go = w.Spawn("Radio");
        AudioSource& s = go.AddComponent<AudioSource>();
        s.clip = "engine_hum";
        s.loop = true;
        s.Play();
        s.PlayOneShot("glass_break");
        w.Frames(1);
        // One looping main voice and one one-shot must both be sounding first, or the silence
        // checked afterwards would prove little.
        ASSERT_EQ(w.system().ActiveVoiceCount(), 2) << c.what;
        c.act(w, go);
        // A deferred Destroy takes effect only at the end of a frame, so one tick has to pass
        // before counting.
        w.Frames(1);
        EXPECT_EQ(w.system().ActiveVoiceCount(), 0) << c.what;
        EXPECT_EQ(w.system().SourceCount(), c.sourcesAfter) << c.what;
        EXPECT_EQ(w.audio.sourceCount(), c.sourcesAfter) << c.what;
        EXPECT_EQ(log.Count("", LogLevel::Error), 0) << c.what;
    }
}

TEST(AudioSourceComponent, InactiveSourceWarnsOnceAndPlaysOnAwakeWhenReactivated) {
    AudioWorld w;
    LogCapture log;
    w.Load(R"({"name": "Alarm", "components": [{"type": "AudioSource", "clip": "engine_hum", "loop": true,
               "playOnAwake": true}]})");
    GameObject& go = *w.engine.world().Find("Alarm");
    AudioSource& s = *go.GetComponent<AudioSource>();
    // Silences the sound that playOnAwake started. The two calls that follow are refused, and
    // together they give one warning, not two.
    go.SetActive(false);
    s.Play();
    s.PlayOneShot("gunshot");
    EXPECT_EQ(w.system().ActiveVoiceCount(), 0);
    EXPECT_EQ(log.Count("'Alarm'", LogLevel::Warning), 1);
    // Turning the object on again starts the sound through playOnAwake; the Play call refused
    // above is not what brings it back.
    go.SetActive(true);
    EXPECT_TRUE(s.isPlaying());
}

TEST(AudioSourceComponent, LevelUnloadStopsEverySound) {
    AudioWorld w;
    w.Load(R"({"name": "A", "components": [{"type": "AudioSource", "clip": "engine_hum", "loop": true,
               "playOnAwake": true}]},
              {"name": "B", "components": [{"type": "AudioSource", "clip": "engine_hum", "loop": true,
               "playOnAwake": true}]})");
    w.Get("B").PlayOneShot("glass_break");
    w.Frames(1);
    // Two loops plus the one-shot on B.
    EXPECT_EQ(w.system().ActiveVoiceCount(), 3);
    // Loading another level unloads the first. The voices must be gone at once, before any tick,
    // and only the new level's source remains; it has no playOnAwake, so it stays quiet.
    w.Load(R"({"name": "Quiet", "components": [{"type": "AudioSource", "clip": "gunshot"}]})");
    EXPECT_EQ(w.system().ActiveVoiceCount(), 0);
    EXPECT_EQ(w.system().SourceCount(), 1);
    w.Frames(1);
    EXPECT_EQ(w.system().ActiveVoiceCount(), 0);
}

TEST(AudioListenerComponent, ListenerFollowsItsObjectAndPlacesThe3DSound) {
    AudioWorld w;
    LogCapture log;
    GameObject& camera = w.Spawn("Camera", {0, 1, 0});
    camera.transform().SetRotation(Euler(0, 90, 0)); // looking along +X
    camera.AddComponent<AudioListener>();
    GameObject& go = w.Spawn("Speaker", {10, 1, 0});
    AudioSource& s = go.AddComponent<AudioSource>();
    s.clip = "engine_hum";
    s.loop = true;
    // Makes the sound fully 3D, so distance sets its gain.
    s.spatialBlend = 1;
    s.Play();
    w.Frames(1);
    EXPECT_EQ(w.system().ListenerPosition(), Vector3(0, 1, 0));
    VoiceParams p = w.system().VoiceParamsOf(s.handle())[0];
    EXPECT_NEAR(p.gain, 0.1f, 1e-5f);        // 1 m / 10 m
    EXPECT_NEAR(p.direction.z, 1.0f, 1e-5f); // straight ahead

    camera.transform().SetPosition({5, 1, 0}); // the listener moves...
    // Facing +X with Y up, the listener's right is -Z. The source is now 2 m away, giving a gain
    // of 1/2, and its direction is +X in the listener's own frame.
    go.transform().SetPosition({5, 1, -2});    // ...and the source, to the listener's right
    w.Frames(1);
    p = w.system().VoiceParamsOf(s.handle())[0];
    EXPECT_NEAR(p.gain, 0.5f, 1e-5f);
    EXPECT_NEAR(p.direction.x, 1.0f, 1e-5f);

    // A second active listener: the first keeps the ears, one warning.
    w.Spawn("Other camera", {100, 0, 0}).AddComponent<AudioListener>();
    // Several frames with two listeners show that the warning is not repeated on every tick.
    w.Frames(3);
    EXPECT_EQ(w.system().ListenerPosition(), Vector3(5, 1, 0));
    EXPECT_EQ(w.audio.activeListener(), camera.GetComponent<AudioListener>());
    EXPECT_EQ(log.Count("audio listeners", LogLevel::Warning), 1);
    // With the first listener inactive, the second takes over on the next frame, so the position
    // jumps to its object.
    camera.SetActive(false);
    w.Frames(1);
    EXPECT_EQ(w.system().ListenerPosition(), Vector3(100, 0, 0));
}

TEST(AudioSourceComponent, UnknownClipLogsOneErrorNamingTheObject) {
    AudioWorld w;
    LogCapture log;
    w.Load(R"({"name": "Gun", "components": [{"type": "AudioSource", "clip": "gunshoot"}]})");
    AudioSource& s = w.Get("Gun");
    s.Play();
    // Each missing clip is reported once however often it is requested, whether through Play or
    // PlayOneShot.
    s.Play();
    s.PlayOneShot("no_such_clip");
    s.PlayOneShot("no_such_clip");
    w.Frames(2);
    EXPECT_EQ(w.system().ActiveVoiceCount(), 0);
    EXPECT_EQ(log.Count("'gunshoot'", LogLevel::Error), 1);
    EXPECT_EQ(log.Count("'no_such_clip'", LogLevel::Error), 1);
    // One error for each of the two missing clips, and both name the object so that it can be
    // found in the level.
    EXPECT_EQ(log.Count("'Gun'", LogLevel::Error), 2);
}

TEST(AudioModuleTest, HeadlessEngineIsSilentAndComponentsWithoutAModuleAreInert) {
    {
        // The inner scope destroys this engine and its module before the second engine is made, so
        // the component below has no module to talk to.
        Engine engine{EngineSettings{true, false}};
        auto& audio = engine.AddModule<AudioModule>(engine);
        EXPECT_STREQ(audio.system().BackendName(), "silent");
        EXPECT_EQ(AudioModule::Current(), &audio);
    }
    Engine engine{EngineSettings{true, false}};
    LogCapture log;
    AudioSource& s = engine.world().CreateGameObject("Lonely").AddComponent<AudioSource>();
    s.clip = "gunshot";
    s.Play();
    s.PlayOneShot("gunshot");
    EXPECT_FALSE(s.isPlaying());
    // Without a module the component never gets a sound handle, and its calls have to cope with
    // that without logging an error.
    EXPECT_FALSE(s.handle().IsValid());
    EXPECT_EQ(log.Count("", LogLevel::Error), 0);
}

TEST(AudioSourceComponent, SteadyFramesWithMovingSourcesAndShotsAllocateNothing) {
    AudioWorld w;
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 20; ++i) {
        std::string name = "S";
        name += std::to_string(i);
        AudioSource& s = w.Spawn(name, {float(i), 0, 0}).AddComponent<AudioSource>();
        s.clip = "engine_hum";
        s.loop = true;
        s.spatialBlend = 1;
        s.Play();
        sources.push_back(&s);
    }
    w.Spawn("Camera").AddComponent<AudioListener>();
    // Lets the first frames do their one-time set-up before counting starts; only the steady state
    // has to be free of allocations.
    w.Frames(3);
    // Only allocations on this thread count, so work done on other threads would not show up here.
    test::CountAllocations count;
    for (int frame = 0; frame < 60; ++frame) {
        for (AudioSource* s : sources)
            s->transform().SetPosition({float(frame), 0, 1});
        // Each frame picks the next of the 20 sources, so over 60 frames each fires three shots.
        // The pitch goes from 0.9 for the first source to 1.09 for the last, covering the path
        // where a shot takes its own pitch.
        sources[frame % 20]->pitch = 0.9f + 0.01f * float(frame % 20);
        sources[frame % 20]->PlayOneShot("gunshot");
        w.engine.Tick(1.0f / 60.0f);
    }
    EXPECT_EQ(count.Count(), 0);
}

} // namespace
} // namespace vorn

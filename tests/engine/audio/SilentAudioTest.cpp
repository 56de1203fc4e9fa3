// The audio front end on the silent device: the state machine gameplay relies on without output.
#include "AllocationCounter.h"
#include "AudioTestUtil.h"
#include "engine/audio/AudioSystem.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

// NaN compares false with everything, so a plain range check can let it through; it has to be
// refused explicitly.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// On the silent device time moves only by the `dt` given to Update, so clip positions and endings
// can be worked out exactly and a test covering seconds runs at once. Each test starts with 16
// voices and 8 one-shots per source; those about limits call Make again with smaller numbers.
class SilentAudio : public ::testing::Test {
protected:
    void SetUp() override { Make(16, 8); }
    // `voices` is the pool shared by all sources, `oneShotsPerSource` the cap for each one.
    // Calling this again destroys the previous system, so sources must be created afterwards.
    void Make(int voices, int oneShotsPerSource) {
        AudioSettings settings;
        settings.oneShotsPerSource = oneShotsPerSource;
        audio = std::make_unique<AudioSystem>(std::make_unique<SilentAudioDevice>(voices), settings);
    }
    AudioSourceHandle Source(std::shared_ptr<const AudioClip> clip = nullptr, bool loop = false) {
        AudioSourceSettings s;
        s.clip = std::move(clip);
        s.loop = loop;
        return audio->CreateSource(s);
    }
    void Run(float seconds, float dt = 1.0f / 240.0f) {
        // Rounds to whole steps so that float error cannot drop one: 0.1 s is 24 steps at the
        // default rate. A time that does not fit is approximated, as 0.01 s becomes 2 steps, about
        // 0.0083 s.
        const long steps = std::lround(seconds / dt);
        for (long i = 0; i < steps; ++i)
            audio->Update(dt);
    }
    /// Steps until the source falls silent; returns the time that took (s), or -1 past `limit`.
    float TimeUntilSilent(AudioSourceHandle h, float dt, float limit = 10.0f) {
        // The check follows the step, so the result is rounded up to a whole number of steps and
        // callers allow one `dt` of slack. Multiplying `i * dt` avoids the drift of a running sum.
        for (long i = 1; i * dt <= limit; ++i) {
            audio->Update(dt);
            // IsPlaying covers one-shots as well as the main clip, so this waits for the last of
            // them. It is also false for a paused source, which would look finished here.
            if (!audio->IsPlaying(h)) return float(i) * dt;
        }
        return -1.0f;
    }

    std::unique_ptr<AudioSystem> audio;
    std::shared_ptr<const AudioClip> halfSecond = test::MakeTone(0.5f);
    std::shared_ptr<const AudioClip> oneSecond = test::MakeTone(1.0f);
};

TEST_F(SilentAudio, ReportsItsBackend) {
    EXPECT_STREQ(audio->BackendName(), "silent");
}

TEST_F(SilentAudio, PlayLastsTheClipDurationDividedByPitchAtEveryFrameRate) {
    for (float hz : {30.0f, 60.0f, 120.0f, 240.0f}) {
        for (float pitch : {0.5f, 1.0f, 2.0f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz, pitch " << pitch);
            const float dt = 1.0f / hz;
            const AudioSourceHandle h = Source(halfSecond);
            audio->SetPitch(h, pitch);
            audio->Play(h);
            EXPECT_TRUE(audio->IsPlaying(h));
            const float heard = TimeUntilSilent(h, dt);
            // At pitch 3 the clip lasts 0.1667 s, which at 30 Hz is exactly 5 frames. Rounding may
            // end it on the 5th or the 6th, and the bounds below accept both.
            const float expected = 0.5f / pitch;
            EXPECT_GE(heard, expected - 1e-4f);
            EXPECT_LE(heard, expected + dt + 1e-4f);
            EXPECT_EQ(audio->ActiveVoiceCount(), 0);
            // Once the clip has ended the source reports time 0, not the clip's length.
            EXPECT_FLOAT_EQ(audio->Time(h), 0.0f);
            audio->DestroySource(h);
        }
    }
}

TEST_F(SilentAudio, TimeAdvancesWithPitchAndSeeks) {
    const AudioSourceHandle h = Source(oneSecond);
    audio->SetPitch(h, 2.0f);
    audio->Play(h);
    Run(0.2f);
    // Time is measured in the clip, not in real seconds: 0.2 s at pitch 2 covers 0.4 s.
    EXPECT_NEAR(audio->Time(h), 0.4f, 1e-3f);
    audio->SetTime(h, 0.9f);
    EXPECT_NEAR(audio->Time(h), 0.9f, 1e-6f);
    // 0.1 s of clip is left after the seek, and pitch 2 plays it in 0.05 s, or 12 steps.
    EXPECT_NEAR(TimeUntilSilent(h, 1.0f / 240.0f), 0.05f, 1.0f / 240.0f + 1e-4f);
    audio->Play(h);
    audio->SetTime(h, 5.0f); // past the end of a non-looping clip: it ends
    // A step of zero is enough to retire a voice that was moved past its end.
    audio->Update(0.0f);
    EXPECT_FALSE(audio->IsPlaying(h));
}

TEST_F(SilentAudio, PitchChangesBendTheMainVoiceButNotARingingOneShot) {
    // Main voice: 0.1 s at pitch 1, then the remaining 0.4 s of clip at pitch 2 take 0.2 s.
    const AudioSourceHandle main = Source(halfSecond);
    audio->Play(main);
    Run(0.1f);
    audio->SetPitch(main, 2.0f);
    EXPECT_NEAR(TimeUntilSilent(main, 1.0f / 240.0f), 0.2f, 1.0f / 240.0f + 1e-4f);

    // One-shot: starts at pitch 2 and keeps it when the source's pitch drops right after.
    const AudioSourceHandle shooter = Source();
    audio->SetPitch(shooter, 2.0f);
    audio->PlayOneShot(shooter, halfSecond);
    audio->SetPitch(shooter, 1.0f);
    // Had the shot followed the drop to pitch 1, it would have lasted 0.5 s.
    EXPECT_NEAR(TimeUntilSilent(shooter, 1.0f / 240.0f), 0.25f, 1.0f / 240.0f + 1e-4f);
}

TEST_F(SilentAudio, LoopRepeatsUntilStoppedOrUnlooped) {
    const AudioSourceHandle h = Source(halfSecond, /*loop*/ true);
    audio->Play(h);
    Run(1.3f);
    EXPECT_TRUE(audio->IsPlaying(h));
    // 1.3 s is two full passes of 0.5 s plus 0.3 s, and Time reports the place within the current
    // pass.
    EXPECT_NEAR(audio->Time(h), 0.3f, 1e-3f);
    // Unlooping lets the current pass finish: 0.2 s remain.
    audio->SetLoop(h, false);
    EXPECT_NEAR(TimeUntilSilent(h, 1.0f / 240.0f), 0.2f, 1.0f / 240.0f + 1e-4f);

    audio->SetLoop(h, true);
    audio->Play(h);
    // Four full passes, so only Stop can have ended the loop.
    Run(2.0f);
    audio->Stop(h);
    EXPECT_FALSE(audio->IsPlaying(h));
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
}

TEST_F(SilentAudio, PauseHoldsEveryVoiceAndResumeContinues) {
    const AudioSourceHandle h = Source(halfSecond);
    audio->Play(h);
    audio->PlayOneShot(h, oneSecond);
    Run(0.2f);
    audio->Pause(h);
    // A paused source is not playing although it still holds its voices, so a false result here
    // does not mean the sound is over.
    EXPECT_FALSE(audio->IsPlaying(h));
    EXPECT_TRUE(audio->IsPaused(h));
    // Far longer than either clip, so any voice still moving while paused would end.
    Run(5.0f);
    EXPECT_EQ(audio->ActiveVoiceCount(), 2); // paused voices are kept, not freed
    EXPECT_NEAR(audio->Time(h), 0.2f, 1e-3f);
    audio->Resume(h);
    EXPECT_TRUE(audio->IsPlaying(h));
    // The 0.2 s before the pause and this 0.35 s make 0.55 s of sound: past the 0.5 s main clip,
    // with 0.45 s of the one-shot left.
    Run(0.35f);
    EXPECT_EQ(audio->ActiveVoiceCount(), 1); // the main clip ended, the one-shot still rings
    EXPECT_NEAR(TimeUntilSilent(h, 1.0f / 240.0f), 0.45f, 2.0f / 240.0f);
}

TEST_F(SilentAudio, PlayRestartsTheMainVoiceInsteadOfAddingOne) {
    const AudioSourceHandle h = Source(halfSecond);
    audio->Play(h);
    Run(0.3f);
    audio->Play(h);
    EXPECT_EQ(audio->ActiveVoiceCount(), 1);
    EXPECT_FLOAT_EQ(audio->Time(h), 0.0f);
    // A voice that had kept its old position would fall silent after 0.2 s.
    EXPECT_NEAR(TimeUntilSilent(h, 1.0f / 240.0f), 0.5f, 1.0f / 240.0f + 1e-4f);
}

TEST_F(SilentAudio, OneShotsOverlapEachOtherAndTheMainClip) {
    const AudioSourceHandle h = Source(oneSecond, /*loop*/ true);
    audio->Play(h);
    for (int i = 0; i < 3; ++i) {
        // Shots start at 0, 0.1 and 0.2 s and end at 0.5, 0.6 and 0.7 s, while the loop goes on
        // beneath them.
        audio->PlayOneShot(h, halfSecond);
        Run(0.1f);
    }
    EXPECT_EQ(audio->ActiveVoiceCount(), 4);
    EXPECT_EQ(audio->VoiceParamsOf(h).size(), 4u);
    Run(0.25f); // t = 0.55: the first shot (0..0.5) is over
    EXPECT_EQ(audio->ActiveVoiceCount(), 3);
    Run(0.2f); // t = 0.75: all shots are over, the loop goes on
    EXPECT_EQ(audio->ActiveVoiceCount(), 1);
    EXPECT_TRUE(audio->IsPlaying(h));
    // Stop silences one-shots too.
    audio->PlayOneShot(h, halfSecond);
    audio->Stop(h);
    EXPECT_FALSE(audio->IsPlaying(h));
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
}

TEST_F(SilentAudio, ASourcePastItsOneShotLimitReusesItsOwnOldestOneShot) {
    // The pool of 16 is far from full, so only the limit of 3 per source can force a voice to be
    // reused.
    Make(16, 3);
    const AudioSourceHandle gun = Source(), other = Source();
    // Started first, this is the oldest one-shot in the whole pool; a search not restricted to the
    // source would take it.
    audio->PlayOneShot(other, oneSecond);
    for (int i = 0; i < 5; ++i) { // shots at 0, 0.1, .. 0.4 s, each 1 s long
        audio->PlayOneShot(gun, oneSecond);
        if (i < 4) Run(0.1f);
    }
    // Shots 4 and 5 replaced the ones started at 0 and 0.1 s.
    EXPECT_EQ(audio->VoiceParamsOf(gun).size(), 3u);
    EXPECT_TRUE(audio->IsPlaying(other)); // another source's voice is never taken for this
    // The survivors are the three newest shots, ending at 1.2, 1.3 and 1.4 s.
    Run(0.75f); // t = 1.15
    EXPECT_EQ(audio->VoiceParamsOf(gun).size(), 3u);
    Run(0.1f); // t = 1.25
    EXPECT_EQ(audio->VoiceParamsOf(gun).size(), 2u);
    Run(0.2f); // t = 1.45
    EXPECT_FALSE(audio->IsPlaying(gun));
}

TEST_F(SilentAudio, AFullPoolReusesTheOldestOneShotAndWarnsOnce) {
    // With a cap of 8 and a pool of 4, the pool runs out first.
    Make(4, 8);
    LogCapture log;
    const AudioSourceHandle engine = Source(oneSecond, /*loop*/ true), gun = Source();
    audio->Play(engine);
    // The loop leaves three voices free, so shots 4, 5 and 6 each have to take one over, yet only
    // one warning may appear.
    for (int i = 0; i < 6; ++i) {
        audio->PlayOneShot(gun, oneSecond);
        Run(0.01f);
    }
    EXPECT_EQ(audio->ActiveVoiceCount(), 4);
    EXPECT_EQ(audio->VoiceParamsOf(gun).size(), 3u);
    // The loop is older than every shot; it survives because one-shots are taken before main
    // voices.
    EXPECT_TRUE(audio->IsPlaying(engine)); // the loop outlived the one-shots
    EXPECT_EQ(log.Count("raise AudioSettings::voiceCount", LogLevel::Warning), 1);

    // Only main voices left to take: the oldest one goes.
    audio->Stop(gun);
    // These three loops fill the voices that stopping `gun` freed, so the next Play finds four
    // main voices and no one-shot.
    AudioSourceHandle loops[3];
    for (AudioSourceHandle& h : loops) {
        h = Source(oneSecond, true);
        audio->Play(h);
    }
    const AudioSourceHandle late = Source(oneSecond, true);
    audio->Play(late);
    // `engine` started before the other loops, so it is the one that gives up its voice.
    EXPECT_FALSE(audio->IsPlaying(engine));
    for (AudioSourceHandle h : loops)
        EXPECT_TRUE(audio->IsPlaying(h));
    EXPECT_TRUE(audio->IsPlaying(late));
    // The second shortage adds no further warning.
    EXPECT_EQ(log.Count("raise AudioSettings::voiceCount"), 1);
}

TEST_F(SilentAudio, HandlesDieWithTheirSourceAndStayDeadWhenTheSlotIsReused) {
    const AudioSourceHandle first = Source(halfSecond);
    audio->Play(first);
    audio->DestroySource(first);
    EXPECT_FALSE(audio->IsAlive(first));
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
    EXPECT_EQ(audio->SourceCount(), 0);

    const AudioSourceHandle second = Source(halfSecond);
    // The index alone would make the old handle point at the new source; the generation is what
    // tells them apart.
    EXPECT_EQ(second.index, first.index); // slot reused...
    EXPECT_NE(second, first);             // ...under a new generation
    LogCapture log;
    audio->Play(first);
    audio->SetVolume(first, 0.0f);
    EXPECT_FALSE(audio->IsPlaying(first));
    // Play, SetVolume and IsPlaying each report the dead handle; the query counts as a use as
    // well.
    EXPECT_EQ(log.Count("on a destroyed source", LogLevel::Error), 3);
    EXPECT_FALSE(audio->IsPlaying(second));
    // Volume 0 sent through the old handle must not reach the source now in that slot.
    EXPECT_FLOAT_EQ(audio->GetSettings(second).volume, 1.0f);

    // A default-constructed handle has its own message, separate from that for a destroyed source.
    audio->Play(AudioSourceHandle{});
    EXPECT_EQ(log.Count("Play on an empty source handle", LogLevel::Error), 1);
    // Empties the capture so that the check below covers only the repeated destroys.
    log.Clear();
    audio->DestroySource(first); // destroying twice is harmless and quiet
    audio->DestroySource(AudioSourceHandle{});
    EXPECT_TRUE(log.Records().empty());
    EXPECT_TRUE(audio->IsAlive(second));
}

TEST_F(SilentAudio, GainFollowsVolumesDistanceAndBlend) {
    struct Case {
        const char* name;
        float blend;
        glm::vec3 position;
        float minDistance, maxDistance;
        float gain;
    };
    // Full gain holds up to the minimum distance, then falls as minimum / distance, with distance
    // capped at the maximum: 100 m gives 0.01, and × volume 0.8 that is 0.008. Blend mixes this
    // with the undamped gain: half 3D at 4 m is (1 + 0.25) / 2 = 0.625, × 0.8 = 0.5.
    const Case cases[] = {
        {"2D ignores distance", 0.0f, {0, 0, 40}, 1, 500, 0.8f},
        {"3D inside min distance", 1.0f, {0, 0.5f, 0}, 1, 500, 0.8f},
        {"3D at 4x min distance", 1.0f, {0, 0, -4}, 1, 500, 0.2f},
        {"3D min distance 2 at 4 m", 1.0f, {4, 0, 0}, 2, 500, 0.4f},
        {"3D beyond max distance", 1.0f, {0, 0, 1000}, 1, 100, 0.008f},
        {"half 3D at 4 m", 0.5f, {0, 0, 4}, 1, 500, 0.5f},
    };
    audio->SetMasterVolume(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSourceSettings s;
        s.clip = oneSecond, s.loop = true, s.volume = 0.8f;
        s.spatialBlend = c.blend, s.position = c.position, s.minDistance = c.minDistance,
        s.maxDistance = c.maxDistance;
        const AudioSourceHandle h = audio->CreateSource(s);
        audio->Play(h);
        audio->PlayOneShot(h, oneSecond, 0.5f);
        audio->Update(0.0f);
        const auto voices = audio->VoiceParamsOf(h);
        // Fatal on a mismatch, because the lines below index both voices. The main voice comes
        // first.
        ASSERT_EQ(voices.size(), 2u);
        EXPECT_NEAR(voices[0].gain, c.gain * 0.5f, 1e-5f);  // × master volume
        // The shot's scale multiplies the source's volume and the master volume: 0.5 × 0.5 = 0.25.
        EXPECT_NEAR(voices[1].gain, c.gain * 0.25f, 1e-5f); // × one-shot volume scale
        audio->DestroySource(h);
    }
}

TEST_F(SilentAudio, DirectionIsInListenerSpaceWithZAhead) {
    const glm::quat identity(1, 0, 0, 0);
    const glm::quat facingRight = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)); // forward = +X
    const glm::quat facingBack = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)); // forward = -Z
    struct Case {
        const char* name;
        glm::vec3 listenerPosition;
        glm::quat listenerRotation;
        float blend;
        glm::vec3 source, direction;
    };
    // Half way between ahead (0, 0, 1) and right (1, 0, 0), brought back to length 1, each part is
    // √0.5, about 0.707.
    const float h = std::sqrt(0.5f);
    // Expected values are the unit offset from listener to source, turned by the inverse of the
    // listener's rotation: facing +X, an offset along +Z becomes -X. A source at the listener has
    // no direction to normalise, so it must give zero and not NaN.
    const Case cases[] = {
        {"right of an unturned listener", {0, 0, 0}, identity, 1, {3, 0, 0}, {1, 0, 0}},
        {"ahead", {0, 0, 0}, identity, 1, {0, 0, 3}, {0, 0, 1}},
        {"above, listener elsewhere", {5, 0, 5}, identity, 1, {5, 2, 5}, {0, 1, 0}},
        {"turned right: +X is ahead", {0, 0, 0}, facingRight, 1, {3, 0, 0}, {0, 0, 1}},
        {"turned right: +Z is on the left", {0, 0, 0}, facingRight, 1, {0, 0, 3}, {-1, 0, 0}},
        {"turned round: +X is on the left", {0, 0, 0}, facingBack, 1, {3, 0, 0}, {-1, 0, 0}},
        {"half 3D pans half way from ahead", {0, 0, 0}, identity, 0.5f, {3, 0, 0}, {h, 0, h}},
        {"2D does not pan", {0, 0, 0}, identity, 0, {3, 0, 0}, {0, 0, 0}},
        {"at the listener does not pan", {1, 1, 1}, identity, 1, {1, 1, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio->SetListener(c.listenerPosition, c.listenerRotation);
        AudioSourceSettings s;
        s.clip = oneSecond, s.spatialBlend = c.blend, s.position = c.source;
        const AudioSourceHandle src = audio->CreateSource(s);
        audio->Play(src);
        audio->Update(0.0f);
        // `at` throws if the source has no voice, which fails the test instead of reading past the
        // end.
        const glm::vec3 d = audio->VoiceParamsOf(src).at(0).direction;
        EXPECT_NEAR(d.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(d.y, c.direction.y, 1e-5f);
        EXPECT_NEAR(d.z, c.direction.z, 1e-5f);
        audio->DestroySource(src);
    }
}

TEST_F(SilentAudio, SettingsChangesReachSoundingVoicesAtTheNextUpdate) {
    // The cast holds because Make always builds the system on a SilentAudioDevice.
    auto& device = static_cast<SilentAudioDevice&>(audio->Device());
    AudioSourceSettings s;
    s.clip = oneSecond, s.spatialBlend = 1.0f, s.position = {0, 0, 2};
    const AudioSourceHandle h = audio->CreateSource(s);
    audio->Play(h);
    audio->PlayOneShot(h, oneSecond);
    audio->SetPosition(h, {0, 0, 8});
    audio->SetVolume(h, 0.5f);
    // Still the gain from 2 m at full volume: minimum distance 1 / 2 = 0.5. Setters store the new
    // values and Update applies them.
    EXPECT_NEAR(device.Voice(0).params.gain, 0.5f, 1e-6f); // not yet
    audio->Update(0.0f);
    // At 8 m the distance gives 1/8, and volume 0.5 halves it to 0.0625. The ringing one-shot
    // follows too, unlike with pitch.
    EXPECT_NEAR(device.Voice(0).params.gain, 0.0625f, 1e-6f);
    EXPECT_NEAR(device.Voice(1).params.gain, 0.0625f, 1e-6f);
}

TEST_F(SilentAudio, BadValuesAreRefusedOrClamped) {
    const AudioSourceHandle h = Source(halfSecond);
    LogCapture log;
    audio->SetPitch(h, kNaN);
    audio->SetVolume(h, kNaN);
    audio->SetPosition(h, {0, kNaN, 0});
    audio->SetListener({kNaN, 0, 0}, glm::quat(1, 0, 0, 0));
    // An all-zero quaternion is finite but describes no rotation, so it is refused like the NaN
    // values.
    audio->SetListener({0, 0, 0}, glm::quat(0, 0, 0, 0));
    audio->PlayOneShot(h, halfSecond, kNaN);
    // One error for each of the six calls above.
    EXPECT_EQ(log.Count("audio:", LogLevel::Error), 6);
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
    // A refused value leaves the previous one in place instead of resetting or clamping it.
    AudioSourceSettings kept = audio->GetSettings(h);
    EXPECT_FLOAT_EQ(kept.pitch, 1.0f);
    EXPECT_FLOAT_EQ(kept.volume, 1.0f);
    EXPECT_EQ(kept.position, glm::vec3(0.0f));

    audio->SetPitch(h, 100.0f);
    // Finite pitches are clamped to 0.01 to 10 instead of refused. The lower bound stays above
    // zero, so a clip's duration divided by pitch is always finite.
    EXPECT_FLOAT_EQ(audio->GetSettings(h).pitch, 10.0f);
    audio->SetPitch(h, -1.0f);
    EXPECT_FLOAT_EQ(audio->GetSettings(h).pitch, 0.01f);
    audio->SetVolume(h, 3.0f);
    EXPECT_FLOAT_EQ(audio->GetSettings(h).volume, 1.0f);
    audio->SetDistanceRange(h, 5.0f, 2.0f);
    // When the maximum is below the minimum, the maximum is raised to meet it: (5, 2) becomes (5,
    // 5).
    EXPECT_FLOAT_EQ(audio->GetSettings(h).maxDistance, 5.0f);
    audio->SetMasterVolume(-2.0f);
    EXPECT_FLOAT_EQ(audio->MasterVolume(), 0.0f);

    log.Clear();
    // Undoes the 0.01 left by the clamp check, so a wrongly accepted frame time would show up in
    // Time.
    audio->SetPitch(h, 1.0f);
    audio->Play(h);
    audio->Update(-1.0f);
    audio->Update(kNaN);
    EXPECT_EQ(log.Count("invalid frame time", LogLevel::Error), 2);
    // A refused frame time moves nothing, neither backwards nor to NaN.
    EXPECT_FLOAT_EQ(audio->Time(h), 0.0f);
}

TEST_F(SilentAudio, MissingOrUnplayableClipsAreReportedNotPlayed) {
    const AudioSourceHandle h = Source();
    auto threeChannels = std::make_shared<AudioClip>(*test::MakeTone(0.5f));
    threeChannels->channels = 3;
    threeChannels->name = "odd";
    LogCapture log;
    audio->Play(h);
    audio->PlayOneShot(h, nullptr);
    audio->PlayOneShot(h, threeChannels);
    // A missing clip is only a warning, while a clip with an unsupported channel count is an error
    // that names it. None of the three calls takes a voice.
    EXPECT_EQ(log.Count("Play without a clip", LogLevel::Warning), 1);
    EXPECT_EQ(log.Count("PlayOneShot without a clip", LogLevel::Warning), 1);
    EXPECT_EQ(log.Count("clip 'odd' cannot play: channel count", LogLevel::Error), 1);
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
}

TEST_F(SilentAudio, SteadyPlayAllocatesNothing) {
    Make(8, 4);
    const AudioSourceHandle engine = Source(oneSecond, true), gun = Source();
    audio->SetSpatialBlend(gun, 1.0f);
    audio->Play(engine);
    // One game frame; the warm-up and the counted run share it, so both take the same paths.
    const auto frame = [&](int i) {
        audio->SetPitch(engine, 1.0f + 0.001f * float(i % 500));
        audio->SetPosition(gun, {std::sin(float(i)), 0, 3});
        // A shot every 3 frames is one per 0.05 s. Ten of these 0.5 s clips would ring together,
        // but the cap of 4 makes each new shot reuse an old voice.
        if (i % 3 == 0) audio->PlayOneShot(gun, halfSecond, 0.7f); // overlaps, hits the per-source cap
        if (i % 200 == 0) audio->Play(engine);
        (void)audio->IsPlaying(gun);
        audio->Update(1.0f / 60.0f);
    };
    LogCapture log; // the first pool warning may allocate; it is out of the window below
    // Ten seconds of warm-up pass through the pitch cycle, the one-shot reuse and the restarts of
    // `engine`, so first-time allocations are over before counting.
    for (int i = 0; i < 600; ++i)
        frame(i);
    test::CountAllocations count;
    // The index carries on from 600, keeping the rhythm of shots and restarts unbroken.
    for (int i = 600; i < 1800; ++i)
        frame(i);
    EXPECT_EQ(count.Count(), 0);
}

TEST(AudioBackendChoice, EnvironmentAndSettingsPickTheBackendAndSayWhichOnce) {
    struct Case {
        const char* name;
        const char* env;
        AudioBackend backend;
        const char* deviceName;
        const char* line;
        LogLevel level;
    };
    // The environment outranks the settings, and a named device that cannot be opened falls back
    // to silence with an error instead of failing construction.
    const Case cases[] = {
        {"VORN_AUDIO=silent beats asking for OpenAL", "silent", AudioBackend::OpenAL, "",
         "using the silent backend (VORN_AUDIO=silent)", LogLevel::Info},
        {"silent by settings", nullptr, AudioBackend::Silent, "", "using the silent backend (as configured)",
         LogLevel::Info},
        {"an OpenAL device that does not exist", nullptr, AudioBackend::OpenAL, "no such device here",
         "'no such device here' could not be opened; using the silent backend", LogLevel::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable must be in place before AudioSystem is constructed, as must the capture,
        // since the choice is made and logged there. The guard restores the old value after each
        // case.
        test::ScopedEnv env("VORN_AUDIO", c.env);
        LogCapture log;
        AudioSettings settings;
        settings.backend = c.backend;
        settings.deviceName = c.deviceName;
        AudioSystem audio(settings);
        EXPECT_STREQ(audio.BackendName(), "silent");
        EXPECT_EQ(log.Count(c.line, c.level), 1);
        // The failed open is reported by its own error line alone, not followed by an info line as
        // well.
        EXPECT_EQ(log.Count("audio: using"), c.level == LogLevel::Info ? 1 : 0);
        EXPECT_EQ(log.Records().size(), 1u);
    }
    // An unknown value draws a warning. The settings ask for silence here, so the check needs no
    // output device.
    test::ScopedEnv env("VORN_AUDIO", "loud");
    LogCapture log;
    AudioSettings settings;
    settings.backend = AudioBackend::Silent;
    AudioSystem audio(settings);
    EXPECT_EQ(log.Count("VORN_AUDIO='loud' is not silent, openal or auto", LogLevel::Warning), 1);
}

} // namespace
} // namespace vorn

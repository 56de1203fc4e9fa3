// The OpenAL backend, exercised without sound hardware: a loopback device renders into memory so
// the tests can hear what OpenAL made of our voices, and OpenAL Soft's "null" output driver
// stands in for a real output device on machines (CI) that have none.
#include "AllocationCounter.h"
#include "AudioTestUtil.h"
#include "engine/audio/AudioSystem.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace vorn {
namespace {

// Before OpenAL reads its configuration (on the first device opened in this process): use the
// null output unless the caller chose a driver, so tests never play through speakers and behave
// the same with or without hardware.
const bool kNullDriver = [] { return setenv("ALSOFT_DRIVERS", "null", /*overwrite*/ 0) == 0; }();

// The device and the clips made here share this rate, so no resampling gets in the way and 0.1 s
// is 4410 frames on both sides.
constexpr int kRate = 44100;

// A loopback device has no clock of its own: voices move on only by the frames a test renders,
// while Update hands changed settings to the voices and retires the ended ones. Tests therefore
// pair the two calls, and what they measure does not depend on how fast the machine runs.
class OpenALLoopback : public ::testing::Test {
protected:
    void SetUp() override { Open(2); }
    void Open(int channels) {
        OpenALOptions options;
        options.loopback = true;
        options.loopbackRate = kRate;
        options.loopbackChannels = channels;
        options.voiceCount = 8;
        OpenALResult opened = OpenOpenALDevice(options);
        // Called from SetUp, the skip keeps the test body from running, so bodies use `audio`
        // without a null check.
        if (!opened.device)
            GTEST_SKIP() << "OpenAL loopback rendering is not available here: " << opened.error;
        // When a test opens again with another layout, the new device already exists before this
        // assignment destroys the old system. Handles from the old system mean nothing to the new
        // one.
        audio = std::make_unique<AudioSystem>(std::move(opened.device));
        channels_ = channels;
    }
    /// Renders `seconds` of output; returns interleaved samples.
    std::vector<int16_t> Render(float seconds) {
        // Frames count once for all channels: 0.1 s is 4410 frames, which in stereo makes a buffer
        // of 8820 samples. `channels_` must match the open device, or the device would write past
        // the end.
        const int frames = int(seconds * kRate);
        std::vector<int16_t> out(size_t(frames) * size_t(channels_));
        EXPECT_TRUE(audio->Device().Render(frames, out.data()));
        return out;
    }
    // Starts at the channel's own offset and strides over whole frames, so channel 1 of stereo
    // reads samples 1, 3, 5 and so on. Rms cuts SIZE_MAX down to the buffer's length.
    double Channel(const std::vector<int16_t>& s, int channel) const {
        return test::Rms(s, size_t(channel), SIZE_MAX, size_t(channels_));
    }
    double Left(const std::vector<int16_t>& s) const { return Channel(s, 0); }
    double Right(const std::vector<int16_t>& s) const { return Channel(s, 1); }

    std::unique_ptr<AudioSystem> audio;
    int channels_ = 2;
    // Mono, because OpenAL by default positions only mono buffers. One second holds 440 whole
    // cycles, so the loop joins without a click.
    std::shared_ptr<const AudioClip> tone = test::MakeTone(1.0f, kRate, 1, 440.0f);
};

TEST_F(OpenALLoopback, ReportsItsBackend) {
    EXPECT_STREQ(audio->BackendName(), "openal");
}

TEST_F(OpenALLoopback, ASoundIsLouderOnTheSideItComesFromInTheEnginesFrame) {
    const glm::quat identity(1, 0, 0, 0);
    // A turn of +90° about +Y takes the forward axis +Z to +X, which puts +Z on the listener's
    // left.
    const glm::quat facingRight = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const glm::quat facingBack = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
    // The trailing underscores matter: an enumerator called Left would hide the fixture's Left()
    // inside this test.
    enum Side { Left_, Centre, Right_ };
    struct Case {
        const char* name;
        glm::quat listener;
        float blend;
        glm::vec3 source;
        Side side;
    };
    // OpenAL's default listener looks down -Z while the engine looks down +Z. The turned listeners
    // catch a conversion that is right only for the identity rotation.
    const Case cases[] = {
        {"+X is on the right", identity, 1, {5, 0, 0}, Right_},
        {"-X is on the left", identity, 1, {-5, 0, 0}, Left_},
        {"+Z is ahead", identity, 1, {0, 0, 5}, Centre},
        {"facing +X, +Z is on the left", facingRight, 1, {0, 0, 5}, Left_},
        {"facing +X, +X is ahead", facingRight, 1, {5, 0, 0}, Centre},
        {"facing -Z, +X is on the left", facingBack, 1, {5, 0, 0}, Left_},
        {"2D sounds are not panned", identity, 0, {5, 0, 0}, Centre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio->SetListener({0, 0, 0}, c.listener);
        AudioSourceSettings s;
        // At 5 m the source is inside its 10 m minimum distance, so distance takes nothing off the
        // gain and the two channels differ by panning alone.
        s.clip = tone, s.loop = true, s.spatialBlend = c.blend, s.position = c.source, s.minDistance = 10.0f;
        const AudioSourceHandle h = audio->CreateSource(s);
        audio->Play(h);
        audio->Update(0.0f);
        Render(0.02f); // let OpenAL's gain ramps settle
        const auto out = Render(0.1f);
        const double l = Left(out), r = Right(out);
        // Ratios between near-silent channels would be noise, so the sound has to be audible
        // before the sides are compared. A full-scale tone of this clip has an RMS of about 8485.
        EXPECT_GT(l + r, 1000.0) << "nothing audible";
        switch (c.side) {
        case Right_:
            EXPECT_GT(r, 2.0 * l) << l << " / " << r;
            break;
        case Left_:
            EXPECT_GT(l, 2.0 * r) << l << " / " << r;
            break;
        case Centre:
            EXPECT_NEAR(l / r, 1.0, 0.1) << l << " / " << r;
            break;
        }
        // The removed voice fades out in this discarded render instead of leaking into the next
        // case's measurement.
        audio->DestroySource(h);
        audio->Update(0.0f);
        Render(0.02f);
    }
}

// Stereo cannot tell ahead from behind; quad output can, which pins the depth axis's sign.
TEST_F(OpenALLoopback, ASoundAheadIsInFrontAndOneBehindIsBehind) {
    // Replaces the stereo system that SetUp opened; sources must be created after this.
    Open(4);
    const glm::quat facingRight = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    struct Case {
        const char* name;
        glm::quat listener;
        glm::vec3 source;
        bool ahead;
    };
    const Case cases[] = {
        {"+Z is ahead", glm::quat(1, 0, 0, 0), {0, 0, 5}, true},
        {"-Z is behind", glm::quat(1, 0, 0, 0), {0, 0, -5}, false},
        {"facing +X, +X is ahead", facingRight, {5, 0, 0}, true},
        {"facing +X, -X is behind", facingRight, {-5, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio->SetListener({0, 0, 0}, c.listener);
        const AudioSourceHandle h = audio->CreateSource(
            {.clip = tone, .loop = true, .spatialBlend = 1.0f, .position = c.source, .minDistance = 10});
        audio->Play(h);
        audio->Update(0.0f);
        Render(0.02f);
        const auto out = Render(0.1f);
        // Quad frames are interleaved as front left, front right, back left, back right.
        const double front = Channel(out, 0) + Channel(out, 1), back = Channel(out, 2) + Channel(out, 3);
        EXPECT_GT(front + back, 1000.0) << "nothing audible";
        if (c.ahead) {
            EXPECT_GT(front, 2.0 * back) << front << " / " << back;
        } else {
            EXPECT_GT(back, 2.0 * front) << front << " / " << back;
        }
        audio->DestroySource(h);
        audio->Update(0.0f);
        Render(0.02f);
    }
}

TEST_F(OpenALLoopback, VoicesEndWithTheirClipAtTheirPitchAndOneShotsOverlap) {
    const auto short_ = test::MakeTone(0.2f, kRate, 1, 440.0f, "short");
    const AudioSourceHandle h = audio->CreateSource({.clip = short_, .pitch = 2.0f});
    audio->Play(h);
    Render(0.05f);
    // The render moved the voice by 0.05 s × pitch 2 = 0.1 s of clip, which is the position
    // checked below.
    audio->Update(0.05f);
    EXPECT_TRUE(audio->IsPlaying(h));
    EXPECT_NEAR(audio->Time(h), 0.1f, 0.01f);
    Render(0.06f); // 0.11 s at pitch 2 covers the 0.2 s clip
    // Rendering ran the clip out, and this Update lets the system notice and free the voice before
    // the count is read.
    audio->Update(0.06f);
    EXPECT_FALSE(audio->IsPlaying(h));
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);

    for (int i = 0; i < 3; ++i)
        audio->PlayOneShot(h, short_);
    // One-shots take their voices at once, without an Update, and work although the main clip has
    // ended. They start at the source's pitch of 2, so each lasts 0.1 s and the 0.15 s rendered
    // below outlasts them.
    EXPECT_EQ(audio->ActiveVoiceCount(), 3);
    const auto out = Render(0.05f);
    EXPECT_GT(Left(out), 1000.0);
    Render(0.1f);
    audio->Update(0.15f);
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
}

TEST_F(OpenALLoopback, PauseHoldsThePositionAndMasterVolumeAndStopSilence) {
    const AudioSourceHandle h = audio->CreateSource({.clip = tone, .loop = true});
    audio->Play(h);
    Render(0.1f);
    audio->Pause(h);
    // Read before the further renders, so the later comparison shows that 0.12 s of output did not
    // move the paused voice.
    const float held = audio->Time(h);
    EXPECT_NEAR(held, 0.1f, 0.01f);
    Render(0.02f);
    // The render before this one absorbs the fade, so what is left must be under one 16-bit step.
    EXPECT_LT(Left(Render(0.1f)), 1.0);
    EXPECT_FLOAT_EQ(audio->Time(h), held);
    EXPECT_TRUE(audio->IsPaused(h));

    audio->Resume(h);
    audio->Update(0.0f);
    Render(0.02f);
    const double loud = Left(Render(0.1f));
    EXPECT_GT(loud, 1000.0);
    audio->SetMasterVolume(0.25f);
    // Master volume reaches sounding voices through Update. Gain is linear, so a volume of 0.25
    // should give a quarter of the RMS.
    audio->Update(0.0f);
    Render(0.02f);
    EXPECT_NEAR(Left(Render(0.1f)) / loud, 0.25, 0.03);

    audio->Stop(h);
    // No Update comes between Stop and this render: stopping acts on the device directly.
    Render(0.02f);
    EXPECT_LT(Left(Render(0.1f)), 1.0);
    EXPECT_FALSE(audio->IsPlaying(h));
}

TEST_F(OpenALLoopback, SteadyPlayOfPreloadedClipsAllocatesNothing) {
    const auto shot = test::MakeTone(0.1f, kRate, 1, 440.0f, "shot");
    // Preloading happens before the counter starts, so handing clip data to OpenAL is not charged
    // to the steady frames.
    audio->Preload(shot);
    audio->Preload(tone);
    const AudioSourceHandle engine = audio->CreateSource({.clip = tone, .loop = true});
    const AudioSourceHandle gun = audio->CreateSource({.clip = nullptr, .spatialBlend = 1.0f});
    audio->Play(engine);
    std::vector<int16_t> out(size_t(kRate / 60) * 2);
    // Must come after the sources and the output buffer are made, since their allocations would
    // otherwise count.
    test::CountAllocations count;
    for (int i = 0; i < 300; ++i) {
        audio->SetPitch(engine, 1.0f + 0.002f * float(i));
        audio->SetPosition(gun, {std::sin(float(i)), 0, 2});
        // A shot every 4 frames is one per 67 ms, so the 0.1 s clips overlap.
        if (i % 4 == 0) audio->PlayOneShot(gun, shot);
        audio->Update(1.0f / 60.0f);
        // Goes to the device directly because the fixture's Render allocates a new vector on each
        // call. 44100 / 60 is exactly 735 frames.
        audio->Device().Render(kRate / 60, out.data());
    }
    EXPECT_EQ(count.Count(), 0);
}

// The path the game takes: the system picks OpenAL by itself when an output device opens.
TEST(OpenALOutput, AutomaticChoiceOpensTheOutputAndPlays) {
    ASSERT_TRUE(kNullDriver);
    // Clears any VORN_AUDIO set by whoever runs the tests, which could otherwise force a backend.
    test::ScopedEnv noOverride("VORN_AUDIO", nullptr);
    // The backend is chosen and logged in AudioSystem's constructor, so the capture has to be in
    // place first.
    LogCapture log;
    AudioSystem audio;
    if (std::string(audio.BackendName()) != "openal") {
        EXPECT_EQ(log.Count("using the silent backend", LogLevel::Info), 1);
        GTEST_SKIP() << "no OpenAL output device could be opened (ALSOFT_DRIVERS="
                     << (std::getenv("ALSOFT_DRIVERS") ? std::getenv("ALSOFT_DRIVERS") : "") << ")";
    }
    EXPECT_EQ(log.Count("audio: using OpenAL Soft on '", LogLevel::Info), 1);
    // One record in total: a successful open adds no warnings or errors to its single info line.
    EXPECT_EQ(log.Records().size(), 1u);

    // This device plays on its own clock, not by Render calls, so the clip is long enough to
    // outlast the checks.
    const auto clip = test::MakeTone(2.0f, kRate, 1, 440.0f);
    const AudioSourceHandle h =
        audio.CreateSource({.clip = clip, .spatialBlend = 1.0f, .position = {1, 0, 2}});
    audio.Play(h);
    audio.PlayOneShot(h, clip, 0.5f);
    audio.Update(1.0f / 60.0f);
    EXPECT_TRUE(audio.IsPlaying(h));
    EXPECT_EQ(audio.ActiveVoiceCount(), 2);
    audio.Pause(h);
    EXPECT_TRUE(audio.IsPaused(h));
    audio.Resume(h);
    EXPECT_TRUE(audio.IsPlaying(h));
    audio.Stop(h);
    audio.Update(1.0f / 60.0f);
    EXPECT_FALSE(audio.IsPlaying(h));
    // Stop ended both the main voice and the one-shot.
    EXPECT_EQ(audio.ActiveVoiceCount(), 0);
}

} // namespace
} // namespace vorn

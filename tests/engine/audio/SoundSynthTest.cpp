/*
 * Checks the clips that SoundSynth generates and the AudioClips library that hands them out by
 * name. The first tests call Make directly and measure the samples: level, length, dependence on
 * the seed, contrast between two surfaces, and the join of the looping hum. The library tests go
 * through AudioClips::Get, which keeps its cache and content root between calls. Their fixture
 * therefore swaps in a temporary folder before each test and puts the old root back afterwards.
 */
#include "engine/audio/SoundSynth.h"
#include "AudioTestUtil.h"
#include "engine/audio/AudioClip.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace vorn {
namespace {

// Zero crossings per second: a rough brightness measure that tells noise-like rustle from thuds.
double CrossingRate(const AudioClip& c) {
    // Zero counts as non-negative, so falling to exactly zero is no crossing. For {-1, 0, 3, -2}
    // the count is 2: once from -1 to 0 and once from 3 to -2.
    int crossings = 0;
    for (size_t i = 1; i < c.samples.size(); ++i)
        crossings += (c.samples[i - 1] < 0) != (c.samples[i] < 0);
    return crossings / double(c.Duration());
}

TEST(SoundSynth, MakesEveryNamedClipAudibleWithAPlausibleLength) {
    // Seconds: long enough to be heard as that sound, short enough not to smear gameplay.
    const std::map<std::string, std::pair<float, float>> lengths = {
        {"gunshot", {0.2f, 0.8f}},        {"rifle_shot", {0.3f, 1.0f}},
        {"shotgun_shot", {0.4f, 1.2f}},   {"sniper_shot", {0.6f, 2.0f}},
        {"reload_click", {0.15f, 0.8f}},  {"bolt_pull", {0.3f, 1.0f}},
        {"casing", {0.1f, 0.6f}},         {"footstep_concrete", {0.08f, 0.4f}},
        {"footstep_grass", {0.1f, 0.5f}}, {"footstep_wood", {0.08f, 0.4f}},
        {"punch", {0.1f, 0.5f}},          {"punch_hit", {0.1f, 0.5f}},
        {"engine_hum", {0.5f, 2.0f}},     {"glass_break", {0.4f, 1.5f}},
        {"crate_break", {0.3f, 1.2f}},    {"ui_click", {0.02f, 0.2f}},
    };
    // Equal sizes here and the lookup of each name below tie the table to the synth's list: a new
    // sound fails until it gets a length range.
    ASSERT_EQ(SoundSynth::Names().size(), lengths.size());
    const SoundSynth synth;
    for (std::string_view name : SoundSynth::Names()) {
        SCOPED_TRACE(std::string(name));
        ASSERT_TRUE(lengths.count(std::string(name)));
        const auto clip = synth.Make(name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name, name);
        EXPECT_EQ(ClipProblem(*clip), nullptr);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_EQ(clip->sampleRate, SoundSynth::kSampleRate);
        const auto [lo, hi] = lengths.at(std::string(name));
        EXPECT_GE(clip->Duration(), lo);
        EXPECT_LE(clip->Duration(), hi);
        // The lambda compares magnitudes, so the element found may be negative and the outer abs
        // makes it positive. Working in int matters for -32768, whose magnitude does not fit in
        // int16_t; as 32768 it fails the upper limit below.
        const int peak =
            std::abs(int(*std::max_element(clip->samples.begin(), clip->samples.end(),
                                           [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); })));
        EXPECT_GT(peak, 8000) << "too quiet";
        EXPECT_LT(peak, 32767) << "clipped";
        // A lone spike can pass the peak check but not this one: one sample of 10000 among 11025,
        // the rest zero, has an RMS of 10000 / 105, about 95.
        EXPECT_GT(test::Rms(clip->samples), 300.0) << "hardly any energy";
    }
    EXPECT_FALSE(synth.Make("kazoo"));
    EXPECT_FALSE(SoundSynth::Knows("kazoo"));
}

TEST(SoundSynth, SameSeedSameSamplesInAnyOrderOtherSeedOtherSamples) {
    const SoundSynth a, b, other(1234);
    // b makes the clips in reverse order: a clip must not depend on what was made before it.
    std::map<std::string, std::vector<int16_t>> fromB;
    for (auto it = SoundSynth::Names().rbegin(); it != SoundSynth::Names().rend(); ++it) {
        fromB[std::string(*it)] = b.Make(*it)->samples;
    }
    for (std::string_view name : SoundSynth::Names()) {
        SCOPED_TRACE(std::string(name));
        // a runs forward and b ran backward, so equal samples show that the seed alone fixes the
        // result and that no random state carries over from clip to clip.
        EXPECT_EQ(a.Make(name)->samples, fromB[std::string(name)]);
        // Every clip draws on the seed somewhere (noise, phases or timing).
        EXPECT_NE(other.Make(name)->samples, fromB[std::string(name)]);
    }
}

TEST(SoundSynth, TheTwoFootstepSurfacesSoundDifferent) {
    const SoundSynth synth;
    const auto concrete = synth.Make("footstep_concrete"), grass = synth.Make("footstep_grass");
    // Grass is a high rustle without a hard attack; concrete is a short thud with a tick.
    EXPECT_GT(CrossingRate(*grass), 2.0 * CrossingRate(*concrete));
    const auto attack = [](const AudioClip& c) {
        // Dividing by the RMS of the whole clip cancels its loudness and leaves how front-loaded
        // it is. An opening of 6000 in a clip of 2000 gives 3, and so does 3000 in 1000.
        return test::Rms(c.samples, 0, 220) / test::Rms(c.samples);
    };
    EXPECT_GT(attack(*concrete), 1.5 * attack(*grass));
}

TEST(SoundSynth, EngineHumLoopsWithoutASeam) {
    const auto hum = SoundSynth().Make("engine_hum");
    const auto& s = hum->samples;
    double typicalStep = 0, largestStep = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const double step = std::abs(double(s[i]) - s[i - 1]);
        typicalStep += step;
        largestStep = std::max(largestStep, step);
    }
    typicalStep /= double(s.size() - 1);
    // When the clip repeats, its last sample is followed by its first, a step the loop above did
    // not measure.
    const double seam = std::abs(double(s.front()) - s.back());
    EXPECT_LE(seam, largestStep);
    // One big jump inside the clip would loosen the check above, so the mean bounds the seam too.
    // With a mean of 100 and a largest step of 900, a seam of 500 passes there but fails here at
    // 300.
    EXPECT_LE(seam, 3.0 * typicalStep);
}

class AudioClipsLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot_ = AudioClips::ContentRoot();
        // Clips cached by an earlier test would otherwise answer for the same names.
        AudioClips::Clear();
        AudioClips::SetContentRoot(dir_.Path().string());
    }
    void TearDown() override {
        // Drops clips loaded from the temporary folder, so that later tests cannot be served them
        // from the cache.
        AudioClips::Clear();
        AudioClips::SetContentRoot(previousRoot_);
    }
    test::TempDir dir_;
    std::string previousRoot_;
};

TEST_F(AudioClipsLibrary, SynthesisedNamesResolveToOneSharedDeterministicClip) {
    for (std::string_view name : SoundSynth::Names()) {
        SCOPED_TRACE(std::string(name));
        const auto first = AudioClips::Get(name), again = AudioClips::Get(name);
        ASSERT_TRUE(first);
        // Compares the pointers, not the contents: the second call must return the very same
        // object.
        EXPECT_EQ(first, again);
        EXPECT_EQ(first->samples, SoundSynth().Make(name)->samples);
    }
}

TEST_F(AudioClipsLibrary, WavPathsLoadFromTheContentAudioFolder) {
    test::WavSpec spec;
    spec.data = test::Bytes16({5, 6, 7});
    // Get takes names relative to "audio" under the content root, so the folder appears here but
    // not in the name asked for.
    dir_.Write("audio/doors/creak.wav", test::BuildWav(spec));
    const auto clip = AudioClips::Get("doors/creak.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "doors/creak.wav");
    EXPECT_EQ(clip->samples, (std::vector<int16_t>{5, 6, 7}));
    EXPECT_EQ(AudioClips::Get("doors/creak.wav"), clip);
}

TEST_F(AudioClipsLibrary, BadNamesGiveNullAndOneErrorEach) {
    dir_.Write("audio/broken.wav", {'R', 'I', 'F', 'F'});
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"kazoo", "unknown clip 'kazoo'"},
        {"missing.wav", "missing.wav: cannot open the file"},
        {"broken.wav", "broken.wav: too short"},
        {"../secret.wav", "'..' is not allowed"},
        {"/etc/x.wav", "absolute paths are not allowed"},
        {"", "empty clip name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so its counts start from zero.
        LogCapture log;
        EXPECT_FALSE(AudioClips::Get(c.name));
        EXPECT_FALSE(AudioClips::Get(c.name)); // asked again: no second error
        EXPECT_EQ(log.Count(c.message, LogLevel::Error), 1);
        // The line above pins the message and its level; this one shows that the two calls logged
        // nothing else at any level.
        EXPECT_EQ(log.Records().size(), 1u);
    }
}

} // namespace
} // namespace vorn

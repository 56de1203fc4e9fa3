/*
 * Builds small WAV files from a WavSpec, lets the test bend single fields or bytes, and checks
 * what the reader makes of them. ReadWav takes a path and ParseWav takes bytes in memory; both
 * return a result with either a clip or an error text. LoadWav reports the same problems by
 * logging one error and returning null. Valid input is judged by its exact samples and format,
 * broken input by the wording of the error.
 */
#include "AudioTestUtil.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundSynth.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorn {
namespace {

using test::BuildWav;
using test::Bytes16;
using test::TempDir;
using test::WavSpec;

TEST(Wav, ReadsHandWrittenPcmFilesOfEveryLayout) {
    struct Case {
        const char* name;
        uint16_t channels, bits;
        uint32_t rate;
    };
    const Case cases[] = {{"mono16.wav", 1, 16, 22050},
                          {"stereo16.wav", 2, 16, 44100},
                          {"mono8.wav", 1, 8, 8000},
                          {"stereo8.wav", 2, 8, 11025}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Extremes and a ramp, so sign, byte order and the 8-bit offset all show.
        std::vector<int16_t> expected;
        WavSpec spec;
        spec.channels = c.channels, spec.bits = c.bits, spec.rate = c.rate;
        // 120 values make 120 mono frames or 60 stereo frames, so the same loop serves both
        // layouts.
        const int values = 2 * 60; // whole frames for mono and stereo
        for (int i = 0; i < values; ++i) {
            if (c.bits == 16) {
                // The ramp stays inside int16_t: it runs from 2 * 517 - 30000 = -28966 up to 119 *
                // 517 - 30000 = 31523.
                const int16_t v = i == 0 ? -32768 : i == 1 ? 32767 : int16_t(i * 517 - 30000);
                expected.push_back(v);
            } else {
                // The ramp ends at 119 * 2 = 238, so it never wraps around in a byte.
                const uint8_t b = i == 0 ? 0 : i == 1 ? 255 : uint8_t(i * 2);
                spec.data.push_back(b);
                // 8-bit WAV samples are unsigned with silence at 128. Byte 0 becomes -32768, 128
                // becomes 0 and 255 becomes 127 * 256 = 32512, so full positive scale is not
                // reached.
                expected.push_back(int16_t((b - 128) * 256));
            }
        }
        // The 8-bit bytes were added in the loop; for 16 bits the expected samples themselves are
        // turned into the file's bytes.
        if (c.bits == 16) spec.data = Bytes16(expected);
        const std::string path = dir.Write(c.name, BuildWav(spec));

        const WavResult r = ReadWav(path);
        ASSERT_TRUE(r.clip) << r.error;
        EXPECT_EQ(r.clip->name, path);
        EXPECT_EQ(r.clip->channels, c.channels);
        EXPECT_EQ(r.clip->sampleRate, int(c.rate));
        EXPECT_EQ(r.clip->samples, expected);
        EXPECT_EQ(r.clip->FrameCount(), values / c.channels);
        EXPECT_FLOAT_EQ(r.clip->Duration(), float(values / c.channels) / float(c.rate));
    }
}

TEST(Wav, SaveThenReadGivesTheSameClip) {
    TempDir dir;
    // One synthesised clip and one stereo tone at 48000 Hz, so that a writer with a fixed channel
    // count or rate would be caught.
    std::vector<std::shared_ptr<AudioClip>> clips = {SoundSynth().Make("gunshot"),
                                                     test::MakeTone(0.25f, 48000, 2)};
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip->name);
        const std::string path = (dir.Path() / (clip->name + ".wav")).string();
        ASSERT_TRUE(SaveWav(*clip, path));
        const WavResult r = ReadWav(path);
        ASSERT_TRUE(r.clip) << r.error;
        EXPECT_EQ(r.clip->channels, clip->channels);
        EXPECT_EQ(r.clip->sampleRate, clip->sampleRate);
        // 16-bit samples go to disk and back without conversion, so they must match exactly, not
        // just closely.
        EXPECT_EQ(r.clip->samples, clip->samples);
    }
}

TEST(Wav, SkipsUnknownChunksHonoursPaddingAndAcceptsExtensiblePcm) {
    // A "LIST" chunk of odd size before the data: the pad byte must be skipped to find "data".
    WavSpec spec;
    // The size field says 3 and does not count the pad byte, so the chunk takes 8 + 3 + 1 = 12
    // bytes. A reader that steps over only 3 would look for the next chunk one byte early.
    spec.extraChunkBeforeData = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    spec.bits = 8;
    spec.data = {128, 255, 0}; // odd-sized data is padded too
    WavResult r = ParseWav(BuildWav(spec), "padded");
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->samples, (std::vector<int16_t>{0, 127 * 256, -32768}));

    // Extensible header whose sub-format GUID starts with PCM (1).
    WavSpec ext;
    // This format tag only says that the real encoding is in the sub-format, which needs the
    // longer 40-byte fmt chunk to hold it.
    ext.format = 0xFFFE;
    ext.fmtSize = 40;
    ext.data = Bytes16({1, -2, 3});
    std::vector<uint8_t> bytes = BuildWav(ext);
    bytes[20 + 24] = 1; // fmt body starts at byte 20; sub-format at offset 24 within it
    r = ParseWav(bytes, "extensible");
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->samples, (std::vector<int16_t>{1, -2, 3}));
}

TEST(Wav, BrokenFilesGiveOneErrorNamingTheFileAndTheProblem) {
    struct Case {
        const char* name;
        // A function rather than ready bytes, so each file is built only when its case runs.
        std::function<std::vector<uint8_t>()> bytes;
        const char* problem;
    };
    // The valid file that the cases start from: four 16-bit samples, 8 bytes of data. Each case
    // breaks one aspect of it, so the error can be traced to that change.
    const auto good = [] {
        WavSpec s;
        s.data = Bytes16({100, -100, 200, -200});
        return s;
    };
    const auto with = [&](std::function<void(WavSpec&)> change) {
        // Captures by value because the returned function outlives this call; a reference to the
        // parameter change would dangle by the time the case runs.
        return [=] {
            WavSpec s = good();
            change(s);
            return BuildWav(s);
        };
    };
    const Case cases[] = {
        {"empty", [] { return std::vector<uint8_t>{}; }, "too short"},
        {"not_riff", with([](WavSpec& s) { s.riff = "RIFX"; }), "not a RIFF file"},
        {"not_wave", with([](WavSpec& s) { s.wave = "AVI "; }), "is not WAVE"},
        {"no_fmt", with([](WavSpec& s) { s.writeFmt = false; }), "no 'fmt ' chunk"},
        {"short_fmt", with([](WavSpec& s) { s.fmtSize = 12; }), "needs at least 16"},
        {"no_data", with([](WavSpec& s) { s.writeData = false; }), "no 'data' chunk"},
        {"float", with([](WavSpec& s) { s.format = 3, s.bits = 32; }), "unsupported encoding 3"},
        {"adpcm", with([](WavSpec& s) { s.format = 2; }), "unsupported encoding 2"},
        {"extensible_float",
         [&] {
             // The same header shape as the accepted extensible file, but with sub-format 3. The
             // expected message names 3 and not 0xFFFE, so the reader must report the encoding it
             // found inside.
             WavSpec s = good();
             s.format = 0xFFFE, s.fmtSize = 40;
             auto b = BuildWav(s);
             b[20 + 24] = 3;
             return b;
         },
         "unsupported encoding 3"},
        {"zero_channels", with([](WavSpec& s) { s.channels = 0, s.blockAlign = 2; }), "channel count 0"},
        {"six_channels", with([](WavSpec& s) { s.channels = 6; }), "channel count 6"},
        {"24_bit", with([](WavSpec& s) { s.bits = 24; }), "24-bit"},
        {"zero_rate", with([](WavSpec& s) { s.rate = 0; }), "sample rate 0"},
        {"bad_align", with([](WavSpec& s) { s.blockAlign = 4; }), "block align 4"},
        {"lying_size", with([](WavSpec& s) { s.dataSizeOverride = 1000; }), "claims 1000 bytes"},
        {"empty_data", with([](WavSpec& s) { s.data.clear(); }), "'data' chunk is empty"},
        {"partial_frame", with([](WavSpec& s) { s.data.resize(3); }), "whole number of 2-byte frames"},
        {"truncated",
         [&] {
             // Cut after building, so the headers still describe the full file and promise three
             // bytes more than remain.
             auto b = BuildWav(good());
             b.resize(b.size() - 3);
             return b;
         },
         "file truncated"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(std::string(c.name) + ".wav", c.bytes());
        const WavResult r = ReadWav(path);
        EXPECT_FALSE(r.clip);
        // rfind with start position 0 can only match at the very beginning, so this is a prefix
        // test: the error must open with the path.
        EXPECT_EQ(r.error.rfind(path + ": ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.problem), std::string::npos) << r.error;

        // Starts after ReadWav, so the single record counted below comes from LoadWav.
        LogCapture log;
        EXPECT_FALSE(LoadWav(path));
        // Must be an ASSERT, since the next line indexes the first record.
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].level, LogLevel::Error);
        EXPECT_TRUE(log.Contains(path));
        EXPECT_TRUE(log.Contains(c.problem));
    }
}

TEST(Wav, MissingFileIsAnErrorNotACrash) {
    TempDir dir;
    // The folder exists but the file was never written, so opening it is the step that fails.
    const std::string path = (dir.Path() / "nothing_here.wav").string();
    LogCapture log;
    EXPECT_FALSE(LoadWav(path));
    EXPECT_EQ(log.Count(path + ": cannot open the file", LogLevel::Error), 1);
}

} // namespace
} // namespace vorn

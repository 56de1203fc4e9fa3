#pragma once
// Sound clips: 16-bit PCM in memory, loaded from WAV files or made by the synthesiser.
//
// Index
//   AudioClip     the samples, rate and name of one sound
//   WAV files     ReadWav / ParseWav (no logging), LoadWav (logs), SaveWav
//   AudioClips    the clip library that content names resolve through
//
// Clips are immutable once shared: everything hands out std::shared_ptr<const AudioClip>, and a
// sounding voice keeps its clip alive until it ends.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// One sound: interleaved 16-bit PCM, mono or stereo.
struct AudioClip {
    std::string name;             ///< synthesised clip name or WAV path; used in messages
    int sampleRate = 44100;       ///< frames per second
    int channels = 1;             ///< 1 = mono, 2 = stereo (samples interleaved left, right)
    std::vector<int16_t> samples; ///< channels × FrameCount() values

    /// Number of sample frames (one value per channel each).
    int FrameCount() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
    /// Length in seconds at pitch 1; 0 for an empty or malformed clip.
    float Duration() const {
        return sampleRate > 0 ? static_cast<float>(FrameCount()) / static_cast<float>(sampleRate) : 0.0f;
    }
};

/// Why a clip cannot be played (wrong channel count, no rate, no samples), or null when it can.
const char* ClipProblem(const AudioClip& clip);

// ---------------------------------------------------------------------------------------------
// WAV files
// - Read: PCM 8-bit (unsigned) or 16-bit (signed), mono or stereo, any positive rate; the
//   extensible header is accepted when its sub-format is PCM. 8-bit data is widened to 16 bits.
// - Unknown chunks are skipped; odd-sized chunks carry their pad byte as the format requires.
// - Write: always 16-bit PCM.
// ---------------------------------------------------------------------------------------------

/// A parsed clip, or an empty clip and a one-line description of what is wrong.
struct WavResult {
    std::shared_ptr<AudioClip> clip; ///< null on failure
    std::string error;               ///< "<name>: <problem>" on failure, else empty
};

/// Parses WAV bytes; `name` becomes the clip's name and leads the error text. Logs nothing.
WavResult ParseWav(std::span<const uint8_t> bytes, std::string_view name);
/// Reads and parses a WAV file (the clip is named by `path`). Logs nothing.
WavResult ReadWav(const std::string& path);
/// ReadWav that logs one error naming the file and the problem on failure; null then.
std::shared_ptr<AudioClip> LoadWav(const std::string& path);
/// Writes the clip as 16-bit PCM WAV; false (and one logged error) when it cannot.
bool SaveWav(const AudioClip& clip, const std::string& path);

// ---------------------------------------------------------------------------------------------
// AudioClips: the library content names resolve through.
// - A synthesised name ("gunshot", "footstep_grass", ... see SoundSynth::Names()) gives the clip
//   made with SoundSynth's default seed; all of them are made together on the first lookup.
// - A name ending in ".wav" is a path relative to the content audio folder (<content>/audio/);
//   it is loaded on first use and kept. Absolute paths and ".." are refused.
// - An unknown name or a broken file gives null and one logged error; asking again does not
//   repeat the error.
// - Thread-safe. Clips stay alive while anyone holds them, even after Clear().
// ---------------------------------------------------------------------------------------------
namespace AudioClips {
/// The shared clip for a content name, or null (with one logged error the first time).
std::shared_ptr<const AudioClip> Get(std::string_view name);
/// The same; the one error also names `user` (the object that asked for the clip).
std::shared_ptr<const AudioClip> Get(std::string_view name, std::string_view user);
/// Folder that holds the content's audio/ folder; defaults to the source tree's content/.
/// Affects names not looked up yet (Clear() forgets the rest).
void SetContentRoot(const std::string& folder);
std::string ContentRoot();
/// Forgets every cached clip and remembered failure (tests, content reload).
void Clear();
} // namespace AudioClips

} // namespace vorn

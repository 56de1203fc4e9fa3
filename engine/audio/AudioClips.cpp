// The clip library: synthesised clips by name, WAV files under the content audio folder.
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundSynth.h"
#include "engine/platform/Log.h"

#include <map>
#include <mutex>

namespace vorn {
namespace {

#ifdef VORN_SOURCE_DIR
constexpr const char* kDefaultContentRoot = VORN_SOURCE_DIR "/content";
#else
constexpr const char* kDefaultContentRoot = "content";
#endif

// The mutex guards every other member; the functions in AudioClips take it before they touch them.
struct Library {
    std::mutex mutex;
    bool synthesised = false;
    std::string contentRoot = kDefaultContentRoot;
    // Null entries remember names that failed, so their error is logged once.
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
};

Library& State() {
    // Built on the first call, which C++ makes thread-safe, so lookups do not depend on the order
    // of static initialisation.
    static Library library;
    return library;
}

bool EndsWithWav(std::string_view name) {
    // Guards the subtraction below, which would wrap around for names shorter than the extension.
    if (name.size() < 4) return false;
    std::string_view ext = name.substr(name.size() - 4);
    return ext == ".wav" || ext == ".WAV";
}

// Content paths stay inside the audio folder: no absolute paths, no way up.
const char* WavNameProblem(std::string_view name) {
    // front() needs a non-empty name; Get has already dealt with the empty one.
    if (name.front() == '/' || name.front() == '\\') return "absolute paths are not allowed";
    size_t start = 0;
    // Compares whole path components: "a/../b.wav" is refused at its second component, while
    // "a..b.wav" passes. After the last component start becomes size + 1, which ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return "'..' is not allowed";
        start = end + 1;
    }
    return nullptr;
}

} // namespace

namespace AudioClips {

std::shared_ptr<const AudioClip> Get(std::string_view name) {
    return Get(name, {});
}

std::shared_ptr<const AudioClip> Get(std::string_view name, std::string_view user) {
    Library& lib = State();
    // Held through synthesis and file reading, so two threads asking for the same new name load it
    // once, and other lookups wait meanwhile.
    std::lock_guard lock(lib.mutex);
    if (!lib.synthesised) {
        // All synthesised clips at once: one predictable cost at start-up, none mid-game.
        const SoundSynth synth;
        for (std::string_view n : SoundSynth::Names())
            lib.clips.emplace(std::string(n), synth.Make(n));
        lib.synthesised = true;
    }
    // A remembered failure is also found here and returns null without another message.
    if (auto it = lib.clips.find(name); it != lib.clips.end()) return it->second;

    std::shared_ptr<const AudioClip> clip;
    const std::string who = user.empty() ? std::string() : " (asked for by '" + std::string(user) + "')";
    if (name.empty()) {
        Log::Error("audio: empty clip name" + who);
    } else if (!EndsWithWav(name)) {
        Log::Error("audio: unknown clip '" + std::string(name) +
                   "' (not a synthesised clip name, and not a .wav path under audio/)" + who);
    } else if (const char* problem = WavNameProblem(name)) {
        Log::Error("audio: refused clip path '" + std::string(name) + "': " + problem + who);
    } else {
        // Reads contentRoot directly because ContentRoot() would lock the same non-recursive mutex
        // again.
        WavResult read = ReadWav(lib.contentRoot + "/audio/" + std::string(name));
        if (read.clip) {
            // ReadWav named the clip by its full path; from here on it carries the name content
            // uses.
            read.clip->name = std::string(name);
            clip = std::move(read.clip);
        } else {
            Log::Error("audio: cannot load WAV " + read.error + who);
        }
    }
    // Runs for failures too, storing null so the name is not tried again until Clear().
    lib.clips.emplace(std::string(name), clip);
    return clip;
}

void SetContentRoot(const std::string& folder) {
    std::lock_guard lock(State().mutex);
    State().contentRoot = folder;
}

std::string ContentRoot() {
    std::lock_guard lock(State().mutex);
    return State().contentRoot;
}

void Clear() {
    std::lock_guard lock(State().mutex);
    State().clips.clear();
    // Must be reset together with the map, or the next Get would skip synthesis and report those
    // names as unknown. The content root is kept.
    State().synthesised = false;
}

} // namespace AudioClips
} // namespace vorn

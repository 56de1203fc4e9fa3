// Reading recordings and playing them back.

#include "apps/vorn/Replay.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/platform/Log.h"
#include "engine/platform/Number.h"
#include "engine/render/Screen.h"

namespace vorn {
namespace {

std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// Keeps empty pieces: "a,,b" gives three, and an empty text gives one empty piece because the loop
// also runs for start == size. The pieces are views, so the text has to outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        // find returns npos, the largest size, when no separator is left; min turns that into the
        // end of the text. start then becomes size + 1 and the loop stops.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Accepts the text only if all of it is one finite number, and leaves out unchanged otherwise.
bool ParseFloat(std::string_view text, float& out) {
    float value = 0;
    const auto [end, ec] = FromChars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Refuses empty text, values outside the range of T and trailing characters. Unlike ParseFloat it
// parses straight into out: "12x" returns false, yet out already holds 12.
template <class T> bool ParseWhole(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Needs exactly count parts and room for count floats at out. Callers that pass the address of a
// vector's x count on y following it. A bad part in the middle leaves the earlier ones written.
bool ParseFloats(std::string_view text, char separator, float* out, std::size_t count) {
    const auto parts = Split(text, separator);
    if (parts.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!ParseFloat(parts[i], out[i])) return false;
    return true;
}

/// Reads one file line by line, naming the line in errors.
class Reader {
public:
    Reader(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}

    /// The next line that is not a comment or blank; false at the end.
    bool Next(std::string_view& line) {
        // line is a view into text_, so it is valid only as long as this Reader.
        while (pos_ < text_.size()) {
            const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
            line = std::string_view(text_).substr(pos_, end - pos_);
            pos_ = end + 1;
            // Counted before comments and blanks are skipped, so that errors give the line number
            // an editor shows.
            ++lineNumber_;
            // LoadRecording opens the file in binary mode, so a file with Windows line ends still
            // has its carriage returns here.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty() || line[0] == '#') continue;
            return true;
        }
        return false;
    }
    std::string Error(const std::string& problem) const {
        return path_ + ":" + std::to_string(lineNumber_) + ": " + problem;
    }
    // For problems that belong to the file as a whole, such as a missing end, where a line number
    // would mislead.
    std::string AtEnd(const std::string& problem) const { return path_ + ": " + problem; }

private:
    std::string path_;
    std::string text_;
    std::size_t pos_ = 0;
    int lineNumber_ = 0;
};

// Replaces the whole set instead of adding to it. "held=" with nothing after it therefore releases
// all keys, and it has to be caught before Split, which would return one empty name.
std::string ParseKeys(std::string_view list, KeySet& out) {
    out.reset();
    if (list.empty()) return {};
    for (std::string_view name : Split(list, ',')) {
        const auto key = KeyFromName(name);
        if (!key) return "unknown key \"" + std::string(name) + "\"";
        out.set(RawInputState::Index(*key));
    }
    return {};
}

// Replaces all touches of the state. "3:100:200:0:-5:0" is finger 3 at (100, 200), moved by (0,
// -5), with phase value 0. The phase is range-checked as an int first, so that the cast below
// yields a declared phase.
std::string ParseTouches(std::string_view list, RawInputState& state) {
    state.touchCount = 0;
    if (list.empty()) return {};
    for (std::string_view item : Split(list, ';')) {
        // Checked before the touch is stored, which keeps touchCount from going above kMaxTouches.
        if (state.touchCount >= kMaxTouches) return "more than " + std::to_string(kMaxTouches) + " touches";
        const auto parts = Split(item, ':');
        Touch t;
        int phase = 0;
        if (parts.size() != 6 || !ParseWhole(parts[0], t.fingerId) || !ParseFloat(parts[1], t.position.x) ||
            !ParseFloat(parts[2], t.position.y) || !ParseFloat(parts[3], t.deltaPosition.x) ||
            !ParseFloat(parts[4], t.deltaPosition.y) || !ParseWhole(parts[5], phase) || phase < 0 ||
            phase > static_cast<int>(TouchPhase::Canceled))
            return "touch \"" + std::string(item) + "\" is not id:x:y:dx:dy:phase";
        t.phase = static_cast<TouchPhase>(phase);
        state.touches[state.touchCount++] = t;
    }
    return {};
}

/// One "frame" line after its word; `previous` carries the state that persists.
std::string ParseFrame(std::string_view rest, const RawInputState& previous, Recording::Frame& frame) {
    // Reads the frame time and then any number of items separated by single spaces. "0.5
    // mouse=10,20 quit" is half a second with the mouse at (10, 20) and a quit request; what it
    // doesn't mention comes from previous.
    const auto tokens = Split(rest, ' ');
    if (tokens.empty() || !ParseFloat(tokens[0], frame.dt) || !(frame.dt > 0.0f))
        return "a frame starts with its time in seconds (> 0)";
    RawInputState& s = frame.state;
    // The order matters: the copy brings in the lasting state, the clearing drops the events of
    // the frame before, and only then do this line's items apply. Clearing after the items would
    // wipe the events this frame recorded.
    s = previous;
    s.ClearFrameEvents();
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        if (token == "quit") {
            s.quitRequested = true;
            continue;
        }
        // Only the first '=' separates the name from its value; any later one stays in the value.
        const std::size_t eq = token.find('=');
        if (eq == std::string_view::npos) return "unknown item " + Quoted(token);
        const std::string_view name = token.substr(0, eq);
        const std::string_view value = token.substr(eq + 1);
        std::string error;
        bool ok = true;
        if (name == "held")
            error = ParseKeys(value, s.keysHeld);
        else if (name == "pressed")
            error = ParseKeys(value, s.keysPressed);
        else if (name == "released")
            error = ParseKeys(value, s.keysReleased);
        else if (name == "mouse")
            ok = ParseFloats(value, ',', &s.mousePosition.x, 2);
        else if (name == "delta")
            ok = ParseFloats(value, ',', &s.mouseDelta.x, 2);
        else if (name == "wheel")
            ok = ParseFloats(value, ',', &s.wheelDelta.x, 2);
        else if (name == "axes")
            ok = ParseFloats(value, ',', s.gamepadAxes.data(), kGamepadAxisCount);
        else if (name == "touches")
            error = ParseTouches(value, s);
        else if (name == "window") {
            // The size goes into the frame and not into the input state, so it isn't carried on:
            // later frames keep -1 until another window item comes.
            const auto parts = Split(value, ',');
            ok = parts.size() == 2 && ParseWhole(parts[0], frame.windowWidth) &&
                 ParseWhole(parts[1], frame.windowHeight) && frame.windowWidth > 0 && frame.windowHeight > 0;
        } else {
            return "unknown item " + Quoted(token);
        }
        if (!ok) return Quoted(token) + " has a wrong value";
        if (!error.empty()) return error;
    }
    return {};
}

// The header lines have a fixed order, and the first one that is missing or wrong ends the parse.
// Comments and blank lines may stand between them, since Next skips those.
std::string ParseHeader(Reader& r, Recording& out, bool anyBuild) {
    std::string_view line;
    // Reads the next line and leaves only its value in line: for the word "seed random", "seed
    // random 42" becomes "42". The space is compared too, so a longer word with the same beginning
    // doesn't match.
    const auto expect = [&](std::string_view word) -> std::string {
        if (!r.Next(line)) return r.AtEnd("the recording ends before its \"" + std::string(word) + "\" line");
        if (line.substr(0, word.size() + 1) != std::string(word) + " ")
            return r.Error("expected \"" + std::string(word) + " ...\"");
        line.remove_prefix(word.size() + 1);
        return {};
    };
    if (auto e = expect("vorn-recording"); !e.empty()) return e + " (this is not a vorn recording)";
    // Compared as text, so only the exact spelling of the number passes; a leading zero or a
    // trailing space is refused.
    if (line != std::to_string(kRecordingVersion))
        return r.Error("recording format " + std::string(line) + " is not the one this build reads (" +
                       std::to_string(kRecordingVersion) + ")");
    if (auto e = expect("build"); !e.empty()) return e;
    out.build = line;
    // BuildId() has to match unless the caller passes anyBuild, which lifts this check only: the
    // format version above must match in any case.
    if (!anyBuild && out.build != BuildId())
        return r.Error("recorded by another build (" + out.build + ", this one is " + BuildId() +
                       "); a replay only repeats the game on the build that recorded it");
    if (auto e = expect("level"); !e.empty()) return e;
    if (line.empty()) return r.Error("the level has no name");
    out.setup.level = line;
    if (auto e = expect("mode"); !e.empty()) return e;
    if (line != "window" && line != "headless") return r.Error("mode is window or headless");
    out.setup.mode = line;
    if (auto e = expect("seed random"); !e.empty()) return e;
    if (!ParseWhole(line, out.setup.randomSeed)) return r.Error("the random seed is not a whole number");
    if (auto e = expect("seed ads"); !e.empty()) return e;
    if (!ParseWhole(line, out.setup.adSeed)) return r.Error("the ad seed is not a whole number");
    if (auto e = expect("screen"); !e.empty()) return e;
    const auto parts = Split(line, ' ');
    RunSetup& s = out.setup;
    if (parts.size() != 6 || !ParseWhole(parts[0], s.screenWidth) || !ParseWhole(parts[1], s.screenHeight) ||
        !ParseWhole(parts[2], s.nativeWidth) || !ParseWhole(parts[3], s.nativeHeight) ||
        !ParseWhole(parts[4], s.nativeRefresh) || !ParseFloat(parts[5], s.dpi) || s.screenWidth <= 0 ||
        s.screenHeight <= 0 || s.nativeWidth <= 0 || s.nativeHeight <= 0)
        return r.Error("expected \"screen <w> <h> <nativeW> <nativeH> <refresh> <dpi>\"");
    return {};
}

} // namespace

// Everything is parsed into a local Recording that moves to out only after a valid end line, so a
// failed load leaves out as it was.
std::string LoadRecording(const std::string& path, Recording& out, bool anyBuild) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot read the recording (missing or not a file)";
    std::ostringstream text;
    text << in.rdbuf();
    Reader r(path, text.str());
    Recording recording;
    if (auto error = ParseHeader(r, recording, anyBuild); !error.empty()) return error;
    std::string_view line;
    // The first frame has no predecessor, so items it leaves out take their value from this
    // value-initialized state.
    RawInputState previous{};
    bool ended = false;
    while (r.Next(line)) {
        if (ended) return r.Error("more lines after the end line");
        if (line.substr(0, 6) == "frame ") {
            Recording::Frame frame;
            if (auto error = ParseFrame(line.substr(6), previous, frame); !error.empty())
                return r.Error(error);
            // Each frame stores its complete state and not just the changes, so playback can copy
            // it without looking at earlier frames.
            previous = frame.state;
            recording.frames.push_back(frame);
        } else if (line.substr(0, 4) == "end ") {
            // "end 120 3fa9" closes a recording of 120 frames; the count is decimal and the hash
            // hexadecimal.
            const auto parts = Split(line.substr(4), ' ');
            int frames = -1;
            if (parts.size() != 2 || !ParseWhole(parts[0], frames) ||
                std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), recording.transformHash,
                                16)
                        .ptr != parts[1].data() + parts[1].size())
                return r.Error("expected \"end <frames> <transform hash>\"");
            // Every remaining line can be valid while whole frame lines are gone from the middle;
            // only the count reveals that.
            if (frames != static_cast<int>(recording.frames.size()))
                return r.Error("the end line counts " + std::to_string(frames) +
                               " frames, the recording has " + std::to_string(recording.frames.size()) +
                               ": the file is damaged");
            ended = true;
        } else {
            return r.Error("expected a \"frame\" or \"end\" line");
        }
    }
    if (!ended) return r.AtEnd("the recording has no end line: it is cut short or its run did not finish");
    out = std::move(recording);
    return {};
}

// Hands out frames[next_] and moves on, while NextDt reads the frame next_ points to. The time of
// a frame therefore has to be fetched before its Poll; afterwards NextDt gives the time of the
// following one. With two frames, finished() turns true in the second Poll.
void ReplayDevice::Poll(RawInputState& state) {
    if (finished()) {
        // Past the end, the caller's state stays except for its frame events, so the last recorded
        // events don't fire again.
        state.ClearFrameEvents();
        return;
    }
    const Recording::Frame& f = recording_.frames[next_++];
    state = f.state;
    // A width of -1 means the frame recorded no change, and the screen keeps its size.
    if (applyWindow_ && f.windowWidth > 0) Screen::SetWindowSize(f.windowWidth, f.windowHeight);
}

// In a window only the seeds apply, as the real screen keeps its own size and resolution.
void ApplyRecordedSetup(const Recording& recording, bool headless) {
    ApplySeeds(recording.setup);
    if (!headless) return;
    const RunSetup& s = recording.setup;
    Screen::ResetHeadless(s.screenWidth, s.screenHeight);
    Screen::SetNativeResolution(Resolution{s.nativeWidth, s.nativeHeight, s.nativeRefresh}, s.dpi);
}

std::string CompareReplay(const Recording& recording, const std::string& path, int frames, uint64_t hash) {
    char text[160];
    // The count is checked first because a run of another length has usually reached another state
    // as well, and the count says more about the cause than two hashes do.
    if (frames != static_cast<int>(recording.frames.size())) {
        std::snprintf(text, sizeof text, ": the replay ended after %d frames, the recording has %zu", frames,
                      recording.frames.size());
        return path + text;
    }
    if (hash != recording.transformHash) {
        // The finished message has 121 characters and fits the buffer; the path has no fixed
        // length, so it is joined outside it. The casts match %llx on platforms where uint64_t is
        // another type.
        std::snprintf(text, sizeof text,
                      ": the replay ends with transform hash %016llx, the recording with %016llx: the game "
                      "took another course",
                      static_cast<unsigned long long>(hash),
                      static_cast<unsigned long long>(recording.transformHash));
        return path + text;
    }
    return {};
}

} // namespace vorn

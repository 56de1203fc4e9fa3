// Recording a run (format in Record.h).

#include "apps/vorn/Record.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/render/Screen.h"
#include "game/ads/AdConfig.h"

namespace vorn {
namespace {

constexpr const char* kAdSeedVariable = "VORN_AD_RANDOM_SEED";

// Nine significant digits are enough to bring any 32-bit float back to the same bits: 0.1f is
// written as 0.100000001.
void AppendFloat(std::string& out, float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    out += buffer;
}

void AppendPair(std::string& out, const char* name, glm::vec2 v) {
    out += ' ';
    out += name;
    out += '=';
    AppendFloat(out, v.x);
    out += ',';
    AppendFloat(out, v.y);
}

// Keys come out in ascending code order. An empty set still writes the name and '=', which is how
// a frame line says that the last held key was let go.
void AppendKeys(std::string& out, const char* name, const KeySet& keys) {
    out += ' ';
    out += name;
    out += '=';
    bool first = true;
    for (std::size_t k = 0; k < kKeyCodeCount; ++k) {
        if (!keys.test(k)) continue;
        if (!first) out += ',';
        first = false;
        out += KeyName(static_cast<KeyCode>(k));
    }
}

// Looks only at the first touchCount entries, so leftovers in the slots beyond them do not count
// as a change.
bool SameTouches(const RawInputState& a, const RawInputState& b) {
    if (a.touchCount != b.touchCount) return false;
    for (int i = 0; i < a.touchCount; ++i) {
        const Touch& x = a.touches[i];
        const Touch& y = b.touches[i];
        if (x.fingerId != y.fingerId || x.position != y.position || x.deltaPosition != y.deltaPosition ||
            x.phase != y.phase)
            return false;
    }
    return true;
}

} // namespace

// The executable is read and hashed on the first call only; later calls return the stored text.
const std::string& BuildId() {
    static const std::string id = [] {
        uint64_t h = 1469598103934665603ull;
        std::ifstream in("/proc/self/exe", std::ios::binary);
        char buffer[1 << 16];
        bool any = false;
        // The last block is usually short, which makes read() fail although gcount() still holds
        // its bytes; the second test lets that tail be hashed. A 100000-byte file gives blocks of
        // 65536 and 34464, then a read of 0 ends the loop.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            const std::streamsize n = in.gcount();
            for (std::streamsize i = 0; i < n; ++i) {
                h ^= static_cast<unsigned char>(buffer[i]);
                h *= 1099511628211ull;
            }
            any = true;
        }
        char text[40];
        if (any)
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
        else // no /proc: the moment this file was compiled stands in
            std::snprintf(text, sizeof text, "compiled-%s-%s", __DATE__, __TIME__);
        std::string out = text;
        // The compile date contains spaces, and the id has to stay one word on its header line.
        for (char& c : out)
            if (c == ' ') c = '_';
        return out;
    }();
    return id;
}

// Only the ad seed is chosen here; randomSeed keeps the default from RunSetup. An ad seed found in
// the environment wins over the clock, so a run can be repeated with a known draw.
RunSetup NewRunSetup(const std::string& level, const std::string& mode) {
    RunSetup setup;
    setup.level = level;
    setup.mode = mode;
    std::string error;
    if (const auto seed = ShowRandomSeedFromEnvironment(&error)) {
        setup.adSeed = *seed;
    } else {
        // The interstitial draw is otherwise seeded from the clock; a recording fixes it.
        setup.adSeed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return setup;
}

// The ad seed travels through the environment, replacing any value already there, so this has to
// run before the variable is read.
void ApplySeeds(const RunSetup& setup) {
    Random::InitState(setup.randomSeed);
    const std::string seed = std::to_string(setup.adSeed);
    ::setenv(kAdSeedVariable, seed.c_str(), 1);
}

// Closes a recording that Finish did not end; such a file has no end line.
InputRecorder::~InputRecorder() {
    if (file_) std::fclose(file_);
}

// Keeps the first error only; later calls return at once. The errno text is taken before logging
// and closing, which may change it. Clearing file_ makes Poll stop writing while input still
// passes through.
bool InputRecorder::Fail(const char* what) {
    if (!error_.empty()) return false;
    error_ = path_ + ": " + what + " (" + std::strerror(errno) + ")";
    Log::Error(error_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    return false;
}

std::string InputRecorder::Open(const std::string& path, const RunSetup& setup) {
    // Stored before the file is opened because Fail puts the path in its message.
    path_ = path;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        Fail("cannot write the recording");
        return error_;
    }
    std::string header =
        "# vorn recording: the devices' state per frame, the frame times and the seeds of one run\n";
    header += "vorn-recording " + std::to_string(kRecordingVersion) + "\n";
    header += "build " + BuildId() + "\n";
    header += "level " + setup.level + "\n";
    header += "mode " + setup.mode + "\n";
    header += "seed random " + std::to_string(setup.randomSeed) + "\n";
    header += "seed ads " + std::to_string(setup.adSeed) + "\n";
    header += "screen " + std::to_string(setup.screenWidth) + " " + std::to_string(setup.screenHeight) + " " +
              std::to_string(setup.nativeWidth) + " " + std::to_string(setup.nativeHeight) + " " +
              std::to_string(setup.nativeRefresh) + " ";
    AppendFloat(header, setup.dpi);
    header += "\n";
    if (std::fputs(header.c_str(), file_) < 0) Fail("writing the recording failed");
    line_.reserve(512);
    return error_;
}

// The frame line is written in Poll, so the time is kept until then; each Poll needs its
// BeginFrame first, or the line repeats the previous frame's time.
void InputRecorder::BeginFrame(float unscaledDt) {
    dt_ = unscaledDt;
    inner_.BeginFrame(unscaledDt);
}

// The inner device fills the state first and the recorder only reads it, so the game sees the same
// input with or without a recording. Frames are counted even when no file is open.
void InputRecorder::Poll(RawInputState& state) {
    inner_.Poll(state);
    ++frames_;
    if (!file_) return;
    line_.clear();
    line_ += "frame ";
    AppendFloat(line_, dt_);
    // Held keys, mouse position, axes, touches and window size are written when they differ from
    // the previous frame, so a missing token means "unchanged". Pressed, released, delta and wheel
    // belong to one frame and are written when not empty or zero, so a missing token means "none".
    // A key held for three frames gives held= on the first of them and again, without that key, on
    // the frame after the third.
    if (state.keysHeld != previous_.keysHeld) AppendKeys(line_, "held", state.keysHeld);
    if (state.keysPressed.any()) AppendKeys(line_, "pressed", state.keysPressed);
    if (state.keysReleased.any()) AppendKeys(line_, "released", state.keysReleased);
    if (state.mousePosition != previous_.mousePosition) AppendPair(line_, "mouse", state.mousePosition);
    if (state.mouseDelta != glm::vec2(0.0f)) AppendPair(line_, "delta", state.mouseDelta);
    if (state.wheelDelta != glm::vec2(0.0f)) AppendPair(line_, "wheel", state.wheelDelta);
    if (state.gamepadAxes != previous_.gamepadAxes) {
        line_ += " axes=";
        for (std::size_t a = 0; a < kGamepadAxisCount; ++a) {
            if (a) line_ += ',';
            AppendFloat(line_, state.gamepadAxes[a]);
        }
    }
    // One changed touch writes the whole list again; when the last finger has gone, the list after
    // '=' is empty.
    if (!SameTouches(state, previous_)) {
        line_ += " touches=";
        for (int i = 0; i < state.touchCount; ++i) {
            const Touch& t = state.touches[i];
            if (i) line_ += ';';
            line_ += std::to_string(t.fingerId);
            for (float v : {t.position.x, t.position.y, t.deltaPosition.x, t.deltaPosition.y}) {
                line_ += ':';
                AppendFloat(line_, v);
            }
            line_ += ':';
            line_ += std::to_string(static_cast<int>(t.phase));
        }
    }
    // The remembered size starts at -1 by -1, which no real window has, so the first frame line
    // carries the size.
    if (Screen::windowWidth() != windowWidth_ || Screen::windowHeight() != windowHeight_) {
        windowWidth_ = Screen::windowWidth();
        windowHeight_ = Screen::windowHeight();
        line_ += " window=" + std::to_string(windowWidth_) + "," + std::to_string(windowHeight_);
    }
    if (state.quitRequested) line_ += " quit";
    line_ += '\n';
    // Must follow the comparisons above, which need the state of the frame before.
    previous_ = state;
    if (std::fputs(line_.c_str(), file_) < 0) Fail("writing the recording failed");
}

// With no file open this returns the error kept from an earlier failure, or "" if there was none.
std::string InputRecorder::Finish(int frames, uint64_t transformHash) {
    if (!file_) return error_;
    char end[64];
    std::snprintf(end, sizeof end, "end %d %016llx\n", frames,
                  static_cast<unsigned long long>(transformHash));
    const bool written = std::fputs(end, file_) >= 0;
    // Buffered text may reach the disk only at fclose, so its result counts as much as that of the
    // write. A handle is invalid after fclose even when that fails, so it is cleared before Fail,
    // which would close it a second time.
    if (!written || std::fclose(file_) != 0) {
        if (written) file_ = nullptr; // closed, though not cleanly
        file_ = nullptr;
        Fail("writing the recording failed");
        return error_;
    }
    file_ = nullptr;
    return {};
}

} // namespace vorn

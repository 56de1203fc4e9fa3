#pragma once
// Playing a recording (Record.h) back: the recorded device state each frame, the recorded frame
// times and seeds. A recording from another build, or one that is damaged or cut short, is refused
// with an error naming the file, the line and the problem: it never plays a different game silently.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/vorn/Record.h"
#include "engine/input/InputDevice.h"

namespace vorn {

struct Recording {
    RunSetup setup;
    std::string build;
    struct Frame {
        float dt = 0.0f;
        RawInputState state;
        int windowWidth = -1, windowHeight = -1; ///< -1 = unchanged
    };
    std::vector<Frame> frames;
    uint64_t transformHash = 0; ///< the recorded run's hash at its end
};

/// Reads a recording. Returns "" or the error ("file:line: problem"); checks the build id unless
/// `anyBuild`.
std::string LoadRecording(const std::string& path, Recording& out, bool anyBuild = false);

/// An input device that gives the recorded state frame by frame.
class ReplayDevice : public InputDevice {
public:
    /// `headless`: the recorded window size changes are applied to the stand-in screen (in a window
    /// the real window keeps its own size).
    ReplayDevice(const Recording& recording, bool headless) : recording_(recording), applyWindow_(headless) {}

    /// Seconds to feed the next tick.
    float NextDt() const { return finished() ? 0.0f : recording_.frames[next_].dt; }
    bool finished() const { return next_ >= recording_.frames.size(); }
    int frame() const { return static_cast<int>(next_); }

    void Poll(RawInputState& state) override;

private:
    const Recording& recording_;
    bool applyWindow_ = false;
    std::size_t next_ = 0;
};

/// Applies the recorded seeds and, headless, the recorded screen (before the level loads).
void ApplyRecordedSetup(const Recording& recording, bool headless);

/// Checks the end of a replay against the recording: "" or what differs.
std::string CompareReplay(const Recording& recording, const std::string& path, int frames, uint64_t hash);

} // namespace vorn

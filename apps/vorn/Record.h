#pragma once
// Recording a run: what the input devices gave each frame, the frame times and every seed, as text,
// so that `vorn --replay FILE` plays the same game again (Replay.h).
//
// File format, one item per line ('#' lines are comments):
//   vorn-recording 1
//   build <id>                         BuildId() of the binary that recorded
//   level <name>                       the level the run started in
//   mode window|headless               how it was recorded (either replays in both)
//   seed random <n>                    the process-wide random stream (Random::InitState)
//   seed ads <n>                       the interstitial draw (VORN_AD_RANDOM_SEED)
//   screen <w> <h> <nativeW> <nativeH> <refresh> <dpi>
//   frame <dt> [tokens]                one line per tick: the seconds fed to it, then the device state
//                                      after its poll where it differs from the previous frame:
//                                      held=K,K pressed=K released=K (key names), mouse=x,y delta=x,y
//                                      wheel=x,y axes=a,a,a,a,a,a touches=id:x:y:dx:dy:phase;...
//                                      window=w,h quit
//   end <frames> <transform hash>      written when the run ends
// Numbers are written so that reading them back gives the same bits.

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/input/InputDevice.h"

namespace vorn {

inline constexpr int kRecordingVersion = 1;

/// Identifies this build: a hash of the running executable (so a rebuilt binary gets another id).
const std::string& BuildId();

/// The seeds and screen of a run; recorded in the header, applied before a replay starts.
struct RunSetup {
    std::string level;
    std::string mode = "headless";
    uint32_t randomSeed = 0;
    uint64_t adSeed = 0;
    int screenWidth = 1280, screenHeight = 720;
    int nativeWidth = 1280, nativeHeight = 720, nativeRefresh = 0;
    float dpi = 96.0f;
};

/// Chooses the seeds for a new run (the ad draw from VORN_AD_RANDOM_SEED or the clock) and applies
/// them; the screen is left to the caller.
RunSetup NewRunSetup(const std::string& level, const std::string& mode);
/// Seeds the random stream and the ad draw as `setup` says (before the level loads).
void ApplySeeds(const RunSetup& setup);

/// An input device that passes another device's state through and writes it to a recording.
class InputRecorder : public InputDevice {
public:
    explicit InputRecorder(InputDevice& inner) : inner_(inner) {}
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    /// Creates the file and writes the header. Returns "" or the error (also logged).
    std::string Open(const std::string& path, const RunSetup& setup);
    /// Writes the end line and closes the file. Returns "" or the error (also logged).
    std::string Finish(int frames, uint64_t transformHash);
    int frames() const { return frames_; }

    void BeginFrame(float unscaledDt) override;
    void Poll(RawInputState& state) override;

private:
    bool Fail(const char* what);

    InputDevice& inner_;
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    std::string line_; ///< reused for every frame line
    RawInputState previous_{};
    int windowWidth_ = -1, windowHeight_ = -1;
    float dt_ = 0.0f;
    int frames_ = 0;
};

} // namespace vorn

#pragma once
// The developer tools of one run (record, replay, state report), wired into the headless and the
// window loop in a few calls:
//
//   RunTools tools(options.tools, /*headless*/ true);
//   if (tools.Prepare(level) != 0) return 2;       // loads a replay; its level replaces `level`
//   InputDevice& input = tools.Begin(device);      // seeds and screen; the device to poll
//   ... each frame: dt = tools.FrameDt(dt); tick; tools.AfterFrame(engine, frame); stop when tools.Done()
//   return tools.Finish(&engine, frames);          // end line, replay check, report

#include <memory>
#include <optional>
#include <string>

#include "apps/vorn/Record.h"
#include "apps/vorn/Replay.h"
#include "apps/vorn/Report.h"

namespace vorn {
class Engine;

struct ToolOptions {
    std::string record;   ///< recording file to write; empty = none
    std::string replay;   ///< recording file to play back instead of the devices; empty = none
    ReportOptions report; ///< state report
};

class RunTools {
public:
    RunTools(const ToolOptions& options, bool headless);
    ~RunTools();

    /// Loads the recording to replay (its level replaces `level`). Returns 0, or 2 after logging why.
    int Prepare(std::string& level);
    /// After the engine modules exist, before the level loads: applies the seeds (and headless the
    /// recorded screen) and returns the device the engine should poll: `live` itself, the replay, or
    /// a recorder around `live`. `error` gets "" or why the recording cannot be written.
    InputDevice& Begin(InputDevice& live, std::string& error);

    bool replaying() const { return replay_ != nullptr; }
    /// The recording being replayed (valid after Prepare when replaying).
    const Recording& recording() const { return recording_; }
    /// The seconds for the next tick: the recorded ones when replaying, else `dt`.
    float FrameDt(float dt) const { return replay_ ? replay_->NextDt() : dt; }
    /// A replay has played every recorded frame.
    bool Done() const { return replay_ && replay_->finished(); }
    /// After every tick (`frame` = ticks so far).
    void AfterFrame(Engine& engine, int frame);
    /// Ends the run's tools: the recording's end line, the replay check, the report. `engine` may be
    /// null when the level never loaded. Returns 0, or 6 when one of them failed (logged).
    int Finish(Engine* engine, int frames, uint64_t transformHash);

private:
    ToolOptions options_;
    bool headless_;
    std::string level_;
    std::optional<StateReport> report_;
    Recording recording_;
    std::unique_ptr<ReplayDevice> replay_;
    std::unique_ptr<InputRecorder> recorder_;
};

} // namespace vorn

/*
 * Turns the record, replay and report options into objects that a run loop drives. Prepare loads a
 * recording and may replace the level, Begin picks the device to poll, AfterFrame feeds the
 * report, and Finish folds the outcome into one exit code. Begin stores the level kept by Prepare
 * in a new recording, so Prepare has to run first. A loaded replay wins over recording: Begin then
 * creates no recorder.
 */
#include "apps/vorn/RecordAndReplay.h"

#include "engine/platform/Log.h"
#include "engine/render/Screen.h"

namespace vorn {

RunTools::RunTools(const ToolOptions& options, bool headless) : options_(options), headless_(headless) {
    // The report collects log lines from the start, so that a level that fails to load is in it.
    if (!options_.report.file.empty()) report_.emplace(options_.report);
}

RunTools::~RunTools() = default;

int RunTools::Prepare(std::string& level) {
    level_ = level;
    if (options_.replay.empty()) return 0;
    if (std::string error = LoadRecording(options_.replay, recording_); !error.empty()) {
        Log::Error(error);
        return 2;
    }
    level = level_ = recording_.setup.level;
    // The device keeps a reference to recording_, which therefore has to be loaded by now and must
    // not be replaced while replay_ exists.
    replay_ = std::make_unique<ReplayDevice>(recording_, headless_);
    return 0;
}

InputDevice& RunTools::Begin(InputDevice& live, std::string& error) {
    error.clear();
    if (replay_) {
        ApplyRecordedSetup(recording_, headless_);
        return *replay_;
    }
    if (options_.record.empty()) return live;
    RunSetup setup = NewRunSetup(level_, headless_ ? "headless" : "window");
    setup.screenWidth = Screen::windowWidth();
    setup.screenHeight = Screen::windowHeight();
    const Resolution native = Screen::currentResolution();
    setup.nativeWidth = native.width;
    setup.nativeHeight = native.height;
    setup.nativeRefresh = native.refreshRate;
    setup.dpi = Screen::dpi();
    ApplySeeds(setup);
    recorder_ = std::make_unique<InputRecorder>(live);
    error = recorder_->Open(options_.record, setup);
    // The recorder is returned even when Open failed, so the caller has to look at error before it
    // starts the loop.
    return *recorder_;
}

void RunTools::AfterFrame(Engine& engine, int frame) {
    if (report_) report_->Frame(engine, frame);
}

int RunTools::Finish(Engine* engine, int frames, uint64_t transformHash) {
    int code = 0;
    if (recorder_ && !recorder_->Finish(frames, transformHash).empty()) code = 6;
    if (replay_) {
        if (std::string error = CompareReplay(recording_, options_.replay, frames, transformHash);
            !error.empty()) {
            Log::Error(error);
            code = 6;
        } else {
            Log::Info(options_.replay + ": replayed " + std::to_string(frames) +
                      " frames to the recorded hash");
        }
    }
    if (report_ && !report_->Finish(engine, frames).empty()) code = 6;
    return code;
}

} // namespace vorn

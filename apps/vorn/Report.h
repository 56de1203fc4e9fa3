#pragma once
// The state report: what a gameplay check outside the engine needs to know about a run.
//
// `vorn --report FILE.json` writes one JSON object when the run ends; with `--report-every N` the file
// holds JSON lines instead: one object every N frames and a last one at the end. Each object has
//   level, frame, time (scaled game seconds), unscaledTime,
//   player: position [x,y,z] m, heading (degrees about +Y, 0..360), velocity [x,y,z] m/s, health,
//           flags {IsArmed, IsAiming, ...}, weapon (in hand or null: name, id, magazine, reserve),
//           weapons (every carried firearm: name, unlocked, magazine, reserve, and its shots and
//           reloads over the run), vehicle (or null),
//           or null when the level has no character,
//   outcomes: pickups, shots, reloads, hits (impact effects spawned), breaks (fractured copies
//             spawned), counted over the whole run,
//   objects (scene objects alive), warnings, errors (counts over the whole run),
//   log: the warnings and errors logged ({level, message}): all of them in a single report, those
//        since the previous line in JSON lines.
// A single report is written to a temporary name and renamed, so a reader never sees half of it;
// JSON lines are appended and flushed one by one, so a run that dies leaves the lines so far.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Ref.h"
#include "engine/platform/Log.h"

namespace vorn {
class Engine;
class GameObject;
class ThirdPersonController;
class DestructibleObject;

struct ReportOptions {
    std::string file; ///< JSON file; empty = no report
    int every = 0;    ///< frames between JSON lines; 0 = one report at the end
};

/// What happened over a run, counted by watching the game after every frame.
struct RunOutcomes {
    int pickups = 0; ///< firearms that became unlocked
    int shots = 0;   ///< rounds that left a magazine
    int reloads = 0; ///< magazines refilled
    int hits = 0;    ///< bullet impacts (impact effects spawned)
    int breaks = 0;  ///< destructible objects broken
};

/// Watches a run and writes its report. Logs are collected from construction to destruction.
class StateReport : public LogSink {
public:
    explicit StateReport(ReportOptions options);
    ~StateReport() override;
    StateReport(const StateReport&) = delete;
    StateReport& operator=(const StateReport&) = delete;

    /// After every tick, `frame` = ticks so far; writes a JSON line when one is due.
    void Frame(Engine& engine, int frame);
    /// Writes the final report (the last JSON line, unless one was written for this frame). Returns ""
    /// or the error, also logged.
    std::string Finish(Engine* engine, int frame);

    /// The report object for the engine as it is now; `sinceLast` = only the log lines not yet written.
    nlohmann::json Snapshot(Engine* engine, int frame, bool sinceLast) const;
    const RunOutcomes& outcomes() const { return outcomes_; }

    void Write(const LogRecord& record) override;

private:
    struct WeaponWatch {
        Ref<GameObject> weapon;
        bool unlocked = false;
        int magazine = 0;
        int shots = 0;
        int reloads = 0;
    };
    void Watch(Engine& engine);
    std::string AppendLine(Engine* engine, int frame);

    ReportOptions options_;
    RunOutcomes outcomes_;
    Ref<ThirdPersonController> player_;
    std::vector<WeaponWatch> weapons_;
    std::vector<std::string> impactNames_;   ///< impact templates of the carried firearms' bullets
    std::vector<std::string> fractureNames_; ///< fractured templates of the destructibles seen
    std::vector<Ref<GameObject>> counted_;   ///< impact effects and fractured copies counted, while they live
    std::vector<DestructibleObject*> destructibles_; ///< scratch, kept for its capacity

    mutable std::mutex logMutex_; ///< the ad SDK's threads may log
    std::vector<LogRecord> log_;
    std::size_t logWritten_ = 0; ///< log_ entries already in a written line
    int lastLineFrame_ = -1;     ///< frame of the last JSON line written
    int warnings_ = 0;
    int errors_ = 0;
    std::FILE* lines_ = nullptr; ///< the open file of JSON lines
    std::string openError_;      ///< why the file of JSON lines could not be opened
};

} // namespace vorn

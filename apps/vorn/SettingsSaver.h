#pragma once
// SettingsSaver: keeps the player settings on disk while the game runs.
//
// - Changes are written at the end of the frame they were made in, at most once per `interval`
//   seconds of real time: a burst of changes shares one write, and a quiet store costs one look.
// - When the saver goes (the game ends, however its loop stopped) whatever is left is written.
// - A failed write (logged once by the store) is tried again after the next change, and at the end.

#include <cstdint>

#include "engine/platform/Settings.h"
#include "engine/scene/Engine.h"

namespace vorn {

class SettingsSaver : public EngineModule {
public:
    explicit SettingsSaver(Settings& store = PlayerSettings::Store(), float interval = 1.0f)
        : store_(store), interval_(interval) {}
    ~SettingsSaver() override { Flush(); }
    SettingsSaver(const SettingsSaver&) = delete;
    SettingsSaver& operator=(const SettingsSaver&) = delete;

    void EndFrame(Engine& engine) override;
    /// Writes now when anything changed since the last write.
    void Flush();
    /// Writes tried so far.
    int writes() const { return writes_; }

private:
    bool Write();

    Settings& store_;
    float interval_;                       ///< s of real time between two writes
    double clock_ = 0;                     ///< s of real time seen by EndFrame
    double lastWrite_ = -1e300;            ///< clock_ at the last write
    std::uint64_t failedRevision_ = ~0ull; ///< the store's revision a write failed at
    int writes_ = 0;
};

} // namespace vorn

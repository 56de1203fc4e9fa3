#pragma once
// The soak run: the headless game driven by random but plausible input (walking, running, looking,
// jumping, rolling, crouching, picking up, aiming, shooting, reloading, switching weapons, driving,
// ragdoll, slow motion, the menu, restarts), with the game's invariants checked after every frame:
// - every object's world pose and every rigid body's velocities are finite, nothing but a bullet
//   moves faster than 300 m/s and nothing falls more than 1000 m below the level's origin;
// - the number of scene objects stays under a bound;
// - nothing is logged at error level;
// - the resident memory stays flat after warm-up: over the second half of the run it never rises more
//   than `memoryTolerance` above the highest value of the first half. It may fall and come back (a
//   smaller level visited frees memory that the Hub takes again): only a new high is growth.
// The same seed gives the same game, bit for bit: the ad network runs on the game's clock
// (MonkeyAds.h).

#include <cstdint>
#include <string>

#include "apps/vorn/HeadlessRun.h"

namespace vorn {

struct MonkeyOptions {
    uint64_t seed = 1;
    std::string level = "Hub";
    int frames = 3600;       ///< frames to run (> 0)
    float dt = 1.0f / 60.0f; ///< seconds per frame
    /// Largest accepted scene object count; 0 = four times the count after the first load, plus 200.
    size_t maxObjects = 0;
    float memoryTolerance = 0.05f; ///< fraction of the first half's highest resident size
    int progressEvery = 0;         ///< print a progress line every this many frames (0 = never)
};

struct MonkeyReport {
    int frames = 0;             ///< frames run
    std::string failure;        ///< first broken invariant ("frame N: what"), empty when all held
    size_t objectsAtStart = 0;  ///< scene objects after the first load
    size_t maxObjects = 0;      ///< most scene objects seen
    size_t objectBound = 0;     ///< the bound checked against
    int restarts = 0;           ///< level loads after the first
    int vehicleEntries = 0;     ///< frames on which the player started driving
    int deaths = 0;             ///< frames on which the player died
    int menuOpenings = 0;       ///< times the menu panel was seen opening
    size_t warmUpPeakKb = 0;    ///< highest resident size over the first half
    size_t residentMinKb = 0;   ///< lowest resident size over the second half
    size_t residentMaxKb = 0;   ///< highest resident size over the second half
    uint64_t transformHash = 0; ///< of every object's pose after the last frame (HashTransforms)
};

/// Runs the soak. Returns 0 when every invariant held, 5 when one broke (named in the report), or the
/// headless runner's codes for a level that does not load.
int RunMonkey(const MonkeyOptions& options, MonkeyReport& report);

std::string FormatMonkeyReport(const MonkeyOptions& options, const MonkeyReport& report);

/// `vorn --monkey SEED`: takes the level, frame time and frame count (-1 = the default) of the
/// command line, runs the soak, prints the report (stdout) or the broken invariant (stderr).
int RunMonkeyCommand(MonkeyOptions monkey, const HeadlessOptions& headless, int frames);

} // namespace vorn

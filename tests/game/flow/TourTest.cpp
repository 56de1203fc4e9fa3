// The demo's tours, played headless through the game's own runner: each tour file under
// content/tours walks, drives and shoots through a level, and the journal kept frame by frame
// records what the run reached, so each test can check the state every step of its tour arrives at.
//
// VORN_TOUR_TRACE=1 prints the character's state every 30 frames (for writing tours).

#include "apps/vorn/HeadlessRun.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioModule.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/ThirdPersonController.h"
#include "game/destruction/DestructibleObject.h"
#include "game/screen/ScreenEffects.h"
#include "game/utilities/SciFiDoor.h"
#include "game/utilities/ShootTargetMovement.h"
#include "game/vehicles/Vehicle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

/// What a tour reached, in the order it happened.
struct Journal {
    std::vector<std::string> levels; ///< every level start (reloads included), first included
    std::set<std::string> stepTags;  ///< ground tags under the character at each new step sound
    std::set<std::string> messages;  ///< texts the message panel showed
    std::vector<std::string> deaths; ///< "driving" or "on foot", per death
    int ragdolls = 0;                ///< times the ragdoll took over a living character
    int getUps = 0;                  ///< times it handed back to the animation, alive
    bool doorOpened = false;         ///< a sliding door stood open by more than 1 m
    /// One time in a driver's seat, from getting on to getting off or dying there.
    struct Ride {
        std::string type;                   ///< "Car" or "Motorcycle"
        float metres = 0;                   ///< driven, summed frame by frame
        float turned = 0;                   ///< degrees of heading change, signed (right turns positive)
        Vector3 from{0, 0, 0}, to{0, 0, 0}; ///< where the vehicle was at the start and the end
        bool gotOff = false;                ///< ended with the driver getting off alive
    };
    std::vector<Ride> rides;
    int cratesBroken = 0;         ///< destructible objects gone from the level
    std::set<std::string> broken; ///< names of the destructible objects that broke
    int targetHits = 0;           ///< bullet holes that landed on a sliding target
    bool fpsShown = false, greyShown = false, inversionShown = false;
    float lowestCameraClearance = 1e9f; ///< camera height above the ground under it, lowest seen
    std::string cameraLowWhere;
    std::string insideSolid; ///< the first solid the camera was inside, if ever
    int errors = 0;
};

class TourRecorder {
public:
    explicit TourRecorder(Journal& j) : j_(j) {}

    void Frame(Engine& engine, int frame) {
        World& world = engine.world();
        ThirdPersonController* player = world.FindObjectOfType<ThirdPersonController>();
        if (player != player_.get()) {
            // A new level (or the same one again): everything below starts over.
            player_ = player;
            j_.levels.push_back(engine.levels().activeLevelName());
            voices_ = 0;
            wasDead_ = wasRagdolled_ = wasDriving_ = false;
            crates_ = CountOf<DestructibleObject>(world);
            std::vector<DestructibleObject*> destructibles;
            world.FindObjectsOfType<DestructibleObject>(destructibles);
            intact_.clear();
            for (DestructibleObject* d : destructibles)
                intact_.push_back({d, d->gameObject().name});
            doors_.clear();
            std::vector<SciFiDoor*> doors;
            world.FindObjectsOfType<SciFiDoor>(doors);
            for (SciFiDoor* d : doors)
                doors_.push_back({d, d->LeftDoor->position()});
            holes_ = 0;
        }
        if (!player) return;
        Steps(engine, *player);
        Zones(*player);
        Driving(*player);
        const int crates = CountOf<DestructibleObject>(world);
        if (crates < crates_) j_.cratesBroken += crates_ - crates;
        crates_ = crates;
        // A broken object is removed a hundredth of a second on, often before this sees it fractured.
        std::erase_if(intact_, [&](const Intact& i) {
            const bool gone = !i.object || i.object->IsFractured;
            if (gone) j_.broken.insert(i.name);
            return gone;
        });
        for (const Door& d : doors_)
            if (d.door && Distance(d.door->LeftDoor->position(), d.closed) > 1.0f) j_.doorOpened = true;
        Targets(world);
        Screen(world);
        Camera(*player);
        if (std::getenv("VORN_TOUR_TRACE") && frame % 30 == 0) {
            const Vector3 p = player->transform().position();
            std::printf("%5d %-6s pos %6.2f %5.2f %6.2f yaw %6.1f health %3.0f dead %d driving %d\n", frame,
                        engine.levels().activeLevelName().c_str(), p.x, p.y, p.z,
                        player->transform().eulerAngles().y, player->Health, player->IsDead,
                        player->IsDriving);
            GameObject* hole = world.Find("BulletHole");
            if (const vorn::Camera* cam = vorn::Camera::main()) {
                RaycastHit aim;
                if (Physics::Raycast(cam->transform().position(), cam->transform().forward(), aim, 100))
                    std::printf("      aim at %s %.2f %.2f %.2f\n", aim.gameObject()->name.c_str(),
                                aim.point.x, aim.point.y, aim.point.z);
            }
            std::printf("      pickup %d armed %d crates %d holes %d any hole %s\n", player->ToPickupWeapon,
                        player->IsArmed, crates_, holes_,
                        hole ? (hole->transform().parent()
                                    ? hole->transform().parent()->gameObject().name.c_str()
                                    : "-")
                             : "none");
            if (const Vehicle* v = player->VehicleInArea.get(); v && v->rb)
                std::printf("      vehicle speed %5.1f up %5.2f\n", Magnitude(v->rb->velocity()),
                            v->transform().up().y);
        }
    }

private:
    struct Door {
        Ref<SciFiDoor> door;
        Vector3 closed;
    };
    template <class T> static int CountOf(World& world) {
        std::vector<T*> all;
        world.FindObjectsOfType<T>(all);
        return static_cast<int>(all.size());
    }

    void Steps(Engine& engine, ThirdPersonController& player) {
        const AudioSource& source = *player.GetComponent<AudioSource>();
        const size_t now = engine.GetModule<AudioModule>()->system().VoiceParamsOf(source.handle()).size();
        if (now > voices_ && player.IsGrounded && !player.IsDriving) {
            RaycastHit hit;
            const Vector3 from = player.transform().position() + Vector3(0, 0.5f, 0);
            if (Physics::Raycast(from, Vector3(0, -1, 0), hit, 1.0f, player.WhatIsGround))
                j_.stepTags.insert(hit.gameObject()->tag);
        }
        voices_ = now;
    }

    void Zones(ThirdPersonController& player) {
        if (player.IsDead && !wasDead_) j_.deaths.push_back(wasDriving_ ? "driving" : "on foot");
        wasDead_ = player.IsDead;
        if (const auto* ragdoll = player.GetComponent<AdvancedRagdollController>();
            ragdoll && !player.IsDead) {
            const bool down = ragdoll->State != RagdollState::Animated;
            if (down && !wasRagdolled_) ++j_.ragdolls;
            if (!down && wasRagdolled_) ++j_.getUps;
            wasRagdolled_ = down;
        }
        if (GameObject* panel = player.gameObject().world().Find("MenssagesPanel"))
            if (const Text* text = panel->GetComponentInChildren<Text>(); text && !text->text.empty())
                j_.messages.insert(text->text);
    }

    void Driving(ThirdPersonController& player) {
        const Vehicle* vehicle = player.VehicleInArea.get();
        const bool driving = player.IsDriving && vehicle;
        if (driving) {
            const Vector3 at = vehicle->transform().position();
            const float yaw = vehicle->transform().eulerAngles().y;
            if (!wasDriving_) {
                j_.rides.push_back({vehicle->TypeOfVehicle == VehicleType::Car ? "Car" : "Motorcycle"});
                j_.rides.back().from = at;
            } else {
                Journal::Ride& ride = j_.rides.back();
                ride.metres += Distance(at, ride.to);
                float turn = yaw - yaw_;
                if (turn > 180) turn -= 360;
                if (turn < -180) turn += 360;
                ride.turned += turn;
            }
            j_.rides.back().to = at;
            yaw_ = yaw;
        } else if (wasDriving_ && !player.IsDead) {
            j_.rides.back().gotOff = true;
        }
        wasDriving_ = driving;
    }

    static int HolesUnder(const Transform& t) {
        int n = t.gameObject().name == "BulletHole" ? 1 : 0;
        for (const Transform* child : t.children())
            n += HolesUnder(*child);
        return n;
    }
    void Targets(World& world) {
        std::vector<ShootTargetMovement*> targets;
        world.FindObjectsOfType<ShootTargetMovement>(targets);
        int holes = 0;
        for (ShootTargetMovement* t : targets)
            holes += HolesUnder(t->transform());
        if (holes > holes_) j_.targetHits += holes - holes_;
        holes_ = holes;
    }

    void Screen(World& world) {
        if (GameObject* fps = world.Find("HUD/All UI/Display/FPS"); fps && fps->activeInHierarchy()) {
            const Text* text = fps->GetComponentInChildren<Text>();
            if (text && text->text.find("FPS") != std::string::npos) j_.fpsShown = true;
        }
        if (const CameraEffect* grey = world.FindObjectOfType<CameraEffect>(); grey && grey->enabled())
            j_.greyShown = true;
        if (const CameraInverter* invert = world.FindObjectOfType<CameraInverter>();
            invert && invert->invertIntensity > 0)
            j_.inversionShown = true;
    }

    /// The camera must never sit inside the level's solid geometry (ground, walls, static blocks) nor
    /// below the ground under it. Overhead structures (a lintel, a tunnel roof) do not count as ground.
    void Camera(ThirdPersonController& player) {
        const vorn::Camera* camera = vorn::Camera::main();
        if (!camera) return;
        const Vector3 at = camera->transform().position();
        const LayerMask solid = LayerMask::GetMask({"Default", "Terrain", "Walls"});
        const auto where = [&](const GameObject& o) {
            const Vector3 p = player.transform().position();
            return o.name + ", camera at " + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
                   std::to_string(at.z) + ", character at " + std::to_string(p.x) + ", " +
                   std::to_string(p.z);
        };
        Physics::OverlapBox(at, Vector3(0.02f), QuaternionIdentity(), overlaps_, solid,
                            QueryTriggerInteraction::Ignore);
        for (Collider* c : overlaps_)
            if (!c->attachedRigidbody() && j_.insideSolid.empty()) j_.insideSolid = where(c->gameObject());
        Physics::RaycastAll(at + Vector3(0, 60, 0), Vector3(0, -1, 0), hits_, 120, solid,
                            QueryTriggerInteraction::Ignore);
        for (const RaycastHit& hit : hits_) {
            if (hit.rigidbody() || hit.point.y > at.y + 1.0f) continue; // loose bodies, overhead parts
            const float clearance = at.y - hit.point.y;
            if (clearance < j_.lowestCameraClearance) {
                j_.lowestCameraClearance = clearance;
                j_.cameraLowWhere = where(*hit.gameObject());
            }
            break;
        }
    }

    struct Intact {
        Ref<DestructibleObject> object;
        std::string name;
    };
    std::vector<Intact> intact_;
    std::vector<Collider*> overlaps_;
    std::vector<RaycastHit> hits_;
    Journal& j_;
    Ref<ThirdPersonController> player_;
    size_t voices_ = 0;
    bool wasDead_ = false, wasRagdolled_ = false, wasDriving_ = false;
    float yaw_ = 0;
    int crates_ = 0;
    std::vector<Door> doors_;
    int holes_ = 0;
};

/// Plays content/tours/<tour>.txt (or the script file `tour` names, when it has a slash) from
/// `level` to its end (the script's last event), `fps` frames a second.
Journal PlayTour(const std::string& tour, const std::string& level, int fps = 60) {
    Journal journal;
    TourRecorder recorder(journal);
    HeadlessOptions options;
    options.level = level;
    options.frames = 0; // until the script ends
    options.dt = 1.0f / float(fps);
    options.inputScript = tour.find('/') != std::string::npos ? tour : "content/tours/" + tour + ".txt";
    options.onFrame = [&](Engine& engine, int frame) { recorder.Frame(engine, frame); };
    LogCapture log;
    RunSummary summary;
    EXPECT_EQ(RunHeadless(options, summary), 0) << tour;
    for (const LogRecord& r : log.Records())
        if (r.level == LogLevel::Error) {
            ++journal.errors;
            ADD_FAILURE() << tour << ": " << r.message;
        }
    return journal;
}

/// Frame rates every tour is played at: its outcome must not depend on them.
constexpr int kFrameRates[] = {30, 60, 240};

TEST(Tours, OnFootThroughEveryZoneOfTheHubToTheArenaAndBack) {
    for (const int fps : kFrameRates) {
        SCOPED_TRACE(std::to_string(fps) + " frames per second");
        const Journal j = PlayTour("Zones", "Hub", fps);
        EXPECT_EQ(j.stepTags, (std::set<std::string>{"Grass", "Concrete", "Wood"}))
            << "steps on every tagged ground";
        EXPECT_TRUE(j.doorOpened) << "the gate slid open";
        EXPECT_GE(j.messages.size(), 3u) << "the message triggers on the way";
        EXPECT_EQ(j.ragdolls, 1) << "the orange pad";
        EXPECT_EQ(j.getUps, 1) << "and up again";
        EXPECT_TRUE(j.fpsShown && j.greyShown && j.inversionShown) << "Tab, K and I";
        EXPECT_EQ(j.levels, (std::vector<std::string>{"Hub", "Arena", "Hub", "Hub"}))
            << "through the portal, back home, and the pit's death reloads the Hub";
        EXPECT_EQ(j.deaths, (std::vector<std::string>{"on foot"})) << "the pit";
        EXPECT_GT(j.lowestCameraClearance, 0.05f) << j.cameraLowWhere;
        EXPECT_EQ(j.insideSolid, "");
    }
}

TEST(Tours, ALapOfTheCircuitOnTheMotorcycleAndInTheCarAndACrashThatKillsTheDriver) {
    for (const int fps : kFrameRates) {
        SCOPED_TRACE(std::to_string(fps) + " frames per second");
        const Journal j = PlayTour("Vehicles", "Hub", fps);
        ASSERT_EQ(j.rides.size(), 3u) << "the motorcycle, the car, the car again";
        struct Lap {
            const Journal::Ride& ride;
            const char* type;
            float metres; ///< at least, round the circuit
        } laps[] = {{j.rides[0], "Motorcycle", 150}, {j.rides[1], "Car", 170}};
        for (const Lap& lap : laps) {
            SCOPED_TRACE(lap.type);
            EXPECT_EQ(lap.ride.type, lap.type);
            EXPECT_GT(lap.ride.metres, lap.metres);
            EXPECT_NEAR(lap.ride.turned, 360, 30) << "round both bends, to the right";
            EXPECT_LT(Distance(lap.ride.from, lap.ride.to), 15) << "back in the yard";
            EXPECT_TRUE(lap.ride.gotOff);
        }
        const Journal::Ride& crash = j.rides[2];
        EXPECT_EQ(crash.type, "Car");
        EXPECT_GT(crash.metres, 60) << "down the lane";
        EXPECT_FALSE(crash.gotOff);
        EXPECT_EQ(j.deaths, (std::vector<std::string>{"driving"})) << "the crash into the south wall";
        EXPECT_EQ(j.levels, (std::vector<std::string>{"Hub", "Hub"})) << "the death reloads the Hub";
        EXPECT_GT(j.lowestCameraClearance, 0.05f) << j.cameraLowWhere;
        EXPECT_EQ(j.insideSolid, "");
    }
}

TEST(Tours, TheArenasCratesBreakAndItsTargetsTakeHits) {
    for (const int fps : kFrameRates) {
        SCOPED_TRACE(std::to_string(fps) + " frames per second");
        const Journal j = PlayTour("Arena", "Arena", fps);
        // The top crate breaks too when the second shot's spread lets it (the weapon's inaccuracy
        // recovers frame by frame); the base's two must break at any frame rate.
        EXPECT_TRUE(j.broken.count("Crate 1") && j.broken.count("Crate 2"))
            << "both crates of the stack's base";
        EXPECT_GE(j.cratesBroken, 2);
        EXPECT_GE(j.targetHits, 1) << "a sliding target";
        EXPECT_EQ(j.levels, (std::vector<std::string>{"Arena"}));
        EXPECT_GT(j.lowestCameraClearance, 0.05f) << j.cameraLowWhere;
        EXPECT_EQ(j.insideSolid, "");
    }
}

TEST(Tours, ARestartKeyReloadsTheLevelThePlayerIsIn) {
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "vorn-restart-tour.txt";
    std::ofstream(script) << "1s tap P\n2s quit\n";
    for (const char* level : {"Hub", "Arena"}) {
        SCOPED_TRACE(level);
        const Journal j = PlayTour(script.string(), level);
        EXPECT_EQ(j.levels, (std::vector<std::string>{level, level}));
    }
    std::filesystem::remove(script);
}

} // namespace
} // namespace vorn::test

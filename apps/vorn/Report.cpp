// The state report: watching a run frame by frame and writing it as JSON.

#include "apps/vorn/Report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "apps/vorn/AtomicFile.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/character/ThirdPersonController.h"
#include "game/destruction/DestructibleObject.h"
#include "game/vehicles/Vehicle.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Weapon.h"

namespace vorn {
namespace {

using nlohmann::json;

json Vec(const Vector3& v) {
    return json::array({v.x, v.y, v.z});
}

/// The character's state flags, in the order the controller declares them.
struct Flag {
    const char* name;
    // A pointer to member, so one constant table serves whichever controller PlayerJson is given.
    bool ThirdPersonController::*field;
};
// The names become the keys of "flags" in the report. A flag added to the controller shows up
// there only once it has an entry here.
constexpr Flag kFlags[] = {
    {"IsDead", &ThirdPersonController::IsDead},
    {"DisableAllMove", &ThirdPersonController::DisableAllMove},
    {"CanMove", &ThirdPersonController::CanMove},
    {"IsMoving", &ThirdPersonController::IsMoving},
    {"IsRunning", &ThirdPersonController::IsRunning},
    {"IsCrouched", &ThirdPersonController::IsCrouched},
    {"IsJumping", &ThirdPersonController::IsJumping},
    {"IsGrounded", &ThirdPersonController::IsGrounded},
    {"IsAttacking", &ThirdPersonController::IsAttacking},
    {"IsArmed", &ThirdPersonController::IsArmed},
    {"IsAiming", &ThirdPersonController::IsAiming},
    {"ToPickupWeapon", &ThirdPersonController::ToPickupWeapon},
    {"IsRolling", &ThirdPersonController::IsRolling},
    {"IsDriving", &ThirdPersonController::IsDriving},
    {"ToEnterVehicle", &ThirdPersonController::ToEnterVehicle},
    {"CanShoot", &ThirdPersonController::CanShoot},
    {"IsReloading", &ThirdPersonController::IsReloading},
    {"WallInFront", &ThirdPersonController::WallInFront},
    {"IsSliding", &ThirdPersonController::IsSliding},
    {"AdjustHeight", &ThirdPersonController::AdjustHeight},
};

json WeaponJson(const Weapon& w) {
    return json{{"name", w.WeaponName},
                {"id", w.WeaponSwitchID},
                {"unlocked", w.Unlocked},
                {"magazine", w.BulletsAmounts},
                {"reserve", w.TotalBullets}};
}

// A template because StateReport::WeaponWatch is private: a free function can't name that type,
// but it can deduce it from the argument.
template <class Watch> json PlayerJson(ThirdPersonController& p, const std::vector<Watch>& watch) {
    const Transform& t = p.transform();
    json out;
    out["position"] = Vec(t.position());
    out["heading"] = t.eulerAngles().y;
    const Rigidbody* body = p.rb.get();
    out["velocity"] = Vec(body ? body->velocity() : Vector3(0, 0, 0));
    out["health"] = p.Health;
    json flags = json::object();
    for (const Flag& f : kFlags)
        flags[f.name] = p.*f.field;
    out["flags"] = std::move(flags);
    const Weapon* inHand = p.WeaponInUse.get();
    out["weapon"] = inHand ? WeaponJson(*inHand) : json(nullptr);
    json weapons = json::array();
    for (std::size_t i = 0; i < p.Weapons.size(); ++i) {
        const Weapon* weapon = p.Weapons[i].get();
        // Empty slots are left out, so a position in the JSON array isn't always the slot number
        // in p.Weapons.
        if (!weapon) continue;
        json entry = WeaponJson(*weapon);
        // The counts belong to a firearm and not to a slot. If Watch hasn't yet seen this firearm
        // in this slot, zeros are reported instead of another weapon's numbers.
        const bool watched = i < watch.size() && watch[i].weapon.get() == &weapon->gameObject();
        entry["shots"] = watched ? watch[i].shots : 0;
        entry["reloads"] = watched ? watch[i].reloads : 0;
        weapons.push_back(std::move(entry));
    }
    out["weapons"] = std::move(weapons);
    if (const Vehicle* v = p.VehicleInArea.get())
        out["vehicle"] = json{{"name", v->gameObject().name}, {"driving", p.IsDriving}};
    else
        out["vehicle"] = nullptr;
    return out;
}

// Two words are enough because Write keeps nothing but warnings and errors.
const char* LevelWord(LogLevel level) {
    return level == LogLevel::Error ? "error" : "warning";
}

} // namespace

StateReport::StateReport(ReportOptions options) : options_(std::move(options)) {
    destructibles_.reserve(64);
    // The file of JSON lines is opened, and an old one emptied, at the start of the run. A single
    // report doesn't touch its file before Finish.
    if (options_.every > 0 && !options_.file.empty()) {
        lines_ = std::fopen(options_.file.c_str(), "w");
        if (!lines_) openError_ = options_.file + ": cannot write the report (" + std::strerror(errno) + ")";
    }
    // Registered before the open error is logged, so that this error is counted and kept like the
    // others.
    Log::AddSink(this);
    if (!openError_.empty()) Log::Error(openError_);
}

StateReport::~StateReport() {
    // Unregistered before the members are destroyed, since Write uses the mutex and the log.
    Log::RemoveSink(this);
    if (lines_) std::fclose(lines_);
}

void StateReport::Write(const LogRecord& record) {
    if (record.level != LogLevel::Warning && record.level != LogLevel::Error) return;
    // The entry and its counter change under one lock, so Snapshot reads a log and counts that
    // agree.
    std::lock_guard lock(logMutex_);
    log_.push_back(record);
    (record.level == LogLevel::Error ? errors_ : warnings_)++;
}

// Finds events by comparing each firearm with the values kept from the call before, and by looking
// for newly spawned objects. It has to run after every tick, or changes that cancel out between
// two calls go unnoticed. outcomes_ is never reset here, so the totals carry on over a level load.
void StateReport::Watch(Engine& engine) {
    World& world = engine.world();
    auto* player = world.FindObjectOfType<ThirdPersonController>();
    if (player != player_.get()) {
        // A new character (a level load): its firearms start from their own state.
        player_ = player;
        weapons_.clear();
    }
    if (player) {
        // Slots added by the resize hold an empty reference and are treated below as firearms not
        // seen before.
        if (weapons_.size() != player->Weapons.size()) weapons_.resize(player->Weapons.size());
        for (std::size_t i = 0; i < weapons_.size(); ++i) {
            Weapon* w = player->Weapons[i].get();
            WeaponWatch& seen = weapons_[i];
            if (!w) continue;
            // First sight of a firearm in this slot: its present values become the baseline and
            // nothing is counted. The way from its bullet prefab to the impact effect is followed
            // here too, to learn the name that hits are recognized by; a missing link just means
            // no name is added.
            if (seen.weapon.get() != &w->gameObject()) {
                seen = {Ref<GameObject>(w->gameObject()), w->Unlocked, w->BulletsAmounts, 0, 0};
                const GameObject* prefab = w->BulletPrefab.get();
                const Bullet* bullet = prefab ? prefab->GetComponent<Bullet>() : nullptr;
                const GameObject* impact = bullet ? bullet->DestroyBulletParticle.get() : nullptr;
                if (impact &&
                    std::find(impactNames_.begin(), impactNames_.end(), impact->name) == impactNames_.end())
                    impactNames_.push_back(impact->name);
                continue;
            }
            // Only the change from locked to unlocked counts, so a firearm that is already
            // unlocked at first sight is no pickup.
            if (w->Unlocked && !seen.unlocked) ++outcomes_.pickups;
            // The drop is the number of rounds: from 30 to 27 within a frame adds three shots.
            if (w->BulletsAmounts < seen.magazine) {
                outcomes_.shots += seen.magazine - w->BulletsAmounts;
                seen.shots += seen.magazine - w->BulletsAmounts;
            }
            // Any rise is one reload, however many rounds it adds: from 5 to 30 counts once.
            if (w->BulletsAmounts > seen.magazine) {
                ++outcomes_.reloads;
                ++seen.reloads;
            }
            // Stored only after all comparisons, as these need the old values.
            seen.unlocked = w->Unlocked;
            seen.magazine = w->BulletsAmounts;
        }
    }

    // A hit spawns an impact effect (it lives two seconds) and a break spawns the fractured copy (it
    // lives TimeToDestroy), so counting the new copies once per frame sees every one, even when the
    // broken object itself is gone within the frame.
    destructibles_.clear();
    world.FindObjectsOfType(destructibles_);
    // Names are collected on each call because destructibles can appear later. They stay in the
    // list after the object is gone, so its fractured copy can still be recognized.
    for (const DestructibleObject* d : destructibles_) {
        const GameObject* fractured = d->FracturedObject.get();
        if (fractured &&
            std::find(fractureNames_.begin(), fractureNames_.end(), fractured->name) == fractureNames_.end())
            fractureNames_.push_back(fractured->name);
    }
    // Dropping references to destroyed objects keeps the search below short over a long run.
    std::erase_if(counted_, [](const Ref<GameObject>& r) { return !r; });
    if (impactNames_.empty() && fractureNames_.empty()) return;
    world.ForEachObject([&](GameObject& go) {
        const auto named = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), go.name) != names.end();
        };
        // An object is recognized by having exactly its template's name. A name in both lists
        // counts as a hit, because that list is asked first.
        int* counter = named(impactNames_)     ? &outcomes_.hits
                       : named(fractureNames_) ? &outcomes_.breaks
                                               : nullptr;
        // An effect is present for many frames; being in counted_ is what keeps it from being
        // counted again in each of them.
        if (!counter || std::find(counted_.begin(), counted_.end(), &go) != counted_.end()) return;
        counted_.emplace_back(go);
        ++*counter;
    });
}

// Without an engine, level and player are null and the times and the object count are 0, but the
// outcomes and the log are still filled in. A level that failed to load thus still gets a report
// with its errors.
json StateReport::Snapshot(Engine* engine, int frame, bool sinceLast) const {
    json out;
    out["level"] = engine && !engine->levels().activeLevelName().empty()
                       ? json(engine->levels().activeLevelName())
                       : json(nullptr);
    out["frame"] = frame;
    out["time"] = engine ? engine->time().time : 0.0;
    out["unscaledTime"] = engine ? engine->time().unscaledTime : 0.0;
    ThirdPersonController* player =
        engine ? engine->world().FindObjectOfType<ThirdPersonController>() : nullptr;
    out["player"] = player ? PlayerJson(*player, weapons_) : json(nullptr);
    out["outcomes"] = json{{"pickups", outcomes_.pickups},
                           {"shots", outcomes_.shots},
                           {"reloads", outcomes_.reloads},
                           {"hits", outcomes_.hits},
                           {"breaks", outcomes_.breaks}};
    out["objects"] = engine ? engine->world().objectCount() : 0;
    std::lock_guard lock(logMutex_);
    out["warnings"] = warnings_;
    out["errors"] = errors_;
    json log = json::array();
    // With five entries logged and three already written, a JSON line starts at index 3 and
    // carries the last two.
    for (std::size_t i = sinceLast ? logWritten_ : 0; i < log_.size(); ++i)
        log.push_back(json{{"level", LevelWord(log_[i].level)}, {"message", log_[i].message}});
    out["log"] = std::move(log);
    return out;
}

std::string StateReport::AppendLine(Engine* engine, int frame) {
    // After a failed open or write lines_ is null, so each later call returns the same stored
    // error and writes nothing.
    if (!lines_) return openError_;
    lastLineFrame_ = frame;
    const std::string text = Snapshot(engine, frame, true).dump() + "\n";
    {
        std::lock_guard lock(logMutex_);
        logWritten_ = log_.size();
    }
    // fwrite may only fill a buffer, so a full disk can show up as late as the flush; both results
    // have to be checked.
    if (std::fwrite(text.data(), 1, text.size(), lines_) != text.size() || std::fflush(lines_) != 0) {
        std::fclose(lines_);
        lines_ = nullptr;
        openError_ = options_.file + ": writing the report failed (" + std::strerror(errno) + ")";
        Log::Error(openError_);
        return openError_;
    }
    return {};
}

void StateReport::Frame(Engine& engine, int frame) {
    Watch(engine);
    // Testing every first also prevents a division by zero. With 10, lines are written at frames
    // 10, 20 and so on. The result can be dropped here because openError_ keeps it for Finish.
    if (options_.every > 0 && frame % options_.every == 0) AppendLine(&engine, frame);
}

std::string StateReport::Finish(Engine* engine, int frame) {
    if (options_.file.empty()) return {};
    // With a line every 10 frames, a run that ends at frame 20 has its last line already, while
    // one that ends at 23 gets another here.
    if (options_.every > 0) return frame == lastLineFrame_ ? openError_ : AppendLine(engine, frame);
    std::string error = WriteFileAtomically(options_.file, Snapshot(engine, frame, false).dump(2) + "\n");
    // Only this error is logged here; those of the JSON lines were logged when they occurred.
    if (!error.empty()) Log::Error(error);
    return error;
}

} // namespace vorn

// The content firearms heard and seen from outside: each shot and reload sounds its synthesised
// clip on the firearm's own audio source, and ejected casings fly clear of the slide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/platform/Log.h"
#include "game/weapons/BulletCasing.h"
#include "tests/game/weapons/WeaponsFixture.h"

namespace vorn::test {
namespace {

// Fires the content firearms and throws the content casings, then checks what is heard and where
// the casings go. Sound is observed from two sides: VoicesPlaying searches the device for a clip
// by name, and the audio system lists the voices of one source by its handle. Matching pitches
// show that both describe the same sound. Templates come through Load, which throws when one is
// missing, so that the tests can work with references.
GameObject& Load(WeaponsWorld& w, const std::string& name) {
    GameObject* t = nullptr;
    auto error = w.engine.levels().LoadTemplate(name, t);
    EXPECT_FALSE(error) << error->ToString();
    if (!t) throw std::runtime_error("template " + name + " missing");
    return *t;
}

/// The device's sounding voices that play `clip`, with what they were told.
std::vector<SilentAudioDevice::VoiceState> VoicesPlaying(WeaponsWorld& w, const std::string& clip) {
    // The cast is unchecked: it relies on the test engine running with the silent device.
    auto& device = static_cast<SilentAudioDevice&>(w.engine.GetModule<AudioModule>()->system().Device());
    // The states are copied, so a result keeps the values of this moment when later sounds change
    // the voices.
    std::vector<SilentAudioDevice::VoiceState> out;
    for (int v = 0; v < device.VoiceCount(); ++v)
        if (device.IsPlaying(v) && device.Voice(v).clip && device.Voice(v).clip->name == clip)
            out.push_back(device.Voice(v));
    return out;
}

TEST(WeaponSound, EachShotAndReloadSoundsItsClipOnTheFirearmsOwnSource) {
    for (const char* name : {"Pistol", "Rifle", "SniperRifle", "Shotgun"}) {
        SCOPED_TRACE(name);
        WeaponsWorld w;
        LogCapture log;
        w.PlaceCamera(Vector3(0, 1.6f, -3));
        GameObject& firearm = w.world().Instantiate(Load(w, name), w.weaponPosition, false);
        Weapon& weapon = *firearm.GetComponent<Weapon>();
        const AudioSource& source = *firearm.GetComponent<AudioSource>();
        AudioSystem& audio = w.engine.GetModule<AudioModule>()->system();
        w.Tick();
        ASSERT_TRUE(weapon.CanShoot);
        // Establishes silence first, so the voice found after the shot can only come from that
        // shot.
        ASSERT_TRUE(VoicesPlaying(w, weapon.ShootAudio).empty());

        weapon.Shot();
        // Read without a tick in between: the sound must start within Shot() itself.
        const auto shots = VoicesPlaying(w, weapon.ShootAudio);
        ASSERT_EQ(shots.size(), 1u) << "one shot, one sound";
        EXPECT_GT(shots[0].clip->Duration(), 0.05f) << "a synthesised clip with samples";
        // The pitch varies from shot to shot within 10 percent either way, so the test checks the
        // range here and then compares exact values.
        const float pitch = shots[0].params.pitch;
        EXPECT_GE(pitch, 0.9f);
        EXPECT_LE(pitch, 1.1f);
        const auto onSource = audio.VoiceParamsOf(source.handle());
        ASSERT_EQ(onSource.size(), 1u) << "the shot plays on the firearm's source";
        EXPECT_FLOAT_EQ(onSource[0].pitch, pitch);

        // A second shot overlaps the first; the reload plays at the pitch the last shot left,
        // also when the magazine is full and nothing changes.
        w.Seconds(weapon.Fire_Rate + 0.05f);
        // The wait of one fire interval plus 0.05 s must have made the firearm ready again;
        // otherwise the second shot would not happen and the pitch below would be the first one's.
        ASSERT_TRUE(weapon.CanShoot);
        weapon.Shot();
        // The last entry is taken as the newest voice, that of the second shot.
        const float lastPitch = audio.VoiceParamsOf(source.handle()).back().pitch;
        // Filled by hand so that the reload has nothing to load and must still be heard.
        weapon.BulletsAmounts = weapon.BulletsPerMagazine;
        weapon.Reload();
        const auto reloads = VoicesPlaying(w, weapon.ReloadAudio);
        ASSERT_EQ(reloads.size(), 1u);
        EXPECT_FLOAT_EQ(reloads[0].params.pitch, lastPitch);
        // The second shot and the reload sound together; the first shot may have ended by now, so
        // the count is only a lower bound.
        EXPECT_GE(audio.VoiceParamsOf(source.handle()).size(), 2u) << "the reload plays on the same source";
        EXPECT_EQ(log.Count("", LogLevel::Error), 0);
        EXPECT_EQ(log.Count("", LogLevel::Warning), 0);
    }
}

TEST(BulletCasing, ContentCasingsAreThrownToTheFirearmsRightAndUpAndClink) {
    for (const char* name : {"CasingPistol", "CasingRifle", "CasingShell"}) {
        SCOPED_TRACE(name);
        WeaponsWorld w;
        Weapon& weapon = w.SpawnWeapon(WeaponFireMode::Auto);
        weapon.BulletCasingPrefab = &Load(w, name);
        // With the firearm turned by 40 degrees its right is no longer the world's x axis, so the
        // throw has to be measured along right().
        weapon.transform().SetRotation(Euler(0, 40, 0)); // the throw follows the firearm
        w.Tick();
        const Vector3 from = weapon.GunSlider->position();
        weapon.EmitBulletCasing();
        // Three frames are enough for a measurable throw, yet short enough that gravity has not
        // pulled the casing below its start.
        w.Tick(3);
        GameObject* casing = w.FindNamed(name);
        ASSERT_NE(casing, nullptr);
        const Vector3 moved = casing->transform().position() - from;
        // The dot product with the unit right vector is the distance travelled to that side, in
        // metres.
        EXPECT_GT(Dot(moved, weapon.transform().right()), 0.05f) << "out to the right";
        EXPECT_GT(moved.y, 0.0f) << "and up, for a moment";
        EXPECT_EQ(VoicesPlaying(w, "casing").size(), 1u);
    }

    WeaponsWorld w;
    LogCapture log;
    GameObject& bare = w.world().CreateGameObject("Bare Casing");
    bare.AddComponent<BulletCasing>();
    // Two frames, so that an error repeated each frame would be counted twice and fail the check
    // for exactly one.
    w.Tick(2);
    EXPECT_EQ(log.Count("BulletCasing 'Bare Casing' has no Rigidbody", LogLevel::Error), 1);
}

} // namespace
} // namespace vorn::test

// The Hub's barrel: its mesh comes from a file, and a bullet breaks it into the pieces that
// vorn-fracture made (content/meshes/BarrelFractured.glb), which fall and come to rest on the ground.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/GameWorld.h"
#include "apps/vorn/Modules.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshFile.h"
#include "game/destruction/DestructibleObject.h"
#include "game/weapons/Bullet.h"

namespace vorn::test {
namespace {

TEST(FracturedBarrel, ABulletBreaksItIntoItsFracturedPiecesThatRestOnTheGround) {
    Time::SetTimeScale(1);
    LogCapture log;
    GameWorld game;
    game.Ground();
    game.SpawnCamera(); // a destructible needs the orbit camera and the player
    game.SpawnPlayer(Vector3(0, 0, -6));
    // The Hub holds the barrel; the level's other content plays no part here.
    GameObject* barrelTemplate = game.engine.levels().GetTemplate("DestructibleBarrel");
    ASSERT_NE(barrelTemplate, nullptr);
    const Vector3 at(0, 0.6f, 3);
    GameObject& barrel = game.world().Instantiate(*barrelTemplate, at, QuaternionIdentity());
    const auto intact = barrel.GetComponent<MeshFilter>()->sharedMesh();
    ASSERT_NE(intact, nullptr);
    EXPECT_NEAR(intact->GetBounds().size().y, 1.2f, 1e-3f);

    GameObject& bullet = game.world().CreateGameObject("Bullet");
    bullet.tag = "Bullet";
    bullet.transform().SetPosition(at - Vector3(0, 0, 1.5f));
    bullet.AddComponent<SphereCollider>().SetRadius(0.05f);
    auto& body = bullet.AddComponent<Rigidbody>();
    body.useGravity = false;
    body.mass = 0.01f;
    body.SetVelocity(Vector3(0, 0, 20));
    game.Seconds(3);

    EXPECT_EQ(game.world().Find("DestructibleBarrel"), nullptr) << "the intact barrel is gone";
    GameObject* pieces = game.world().Find("BarrelFractured");
    ASSERT_NE(pieces, nullptr);
    const int count = pieces->transform().childCount();
    EXPECT_EQ(count, 20);
    float volume = 0;
    for (int i = 0; i < count; ++i) {
        GameObject& piece = pieces->transform().GetChild(i)->gameObject();
        const auto mesh = piece.GetComponent<MeshFilter>()->sharedMesh();
        ASSERT_NE(mesh, nullptr) << piece.name << " " << i;
        const Bounds b = mesh->GetBounds();
        volume += b.size().x * b.size().y * b.size().z;
        // Every piece fell onto the ground (its convex collider works) and none sank through it.
        float lowest = 1e9f;
        for (const Vector3& v : mesh->Vertices())
            lowest = std::min(lowest, piece.transform().TransformPoint(v).y);
        EXPECT_GT(lowest, -0.05f) << "piece " << i;
        EXPECT_LT(lowest, 0.7f) << "piece " << i;
    }
    EXPECT_GT(volume, 0.3f) << "the pieces together are barrel-sized";
    EXPECT_EQ(log.Count("", LogLevel::Error), 0);
}

// Reading a mesh file takes tens of milliseconds (a child process first, then the import): done at
// the break it would stall that frame, so a barrel has its pieces read once it has started.
TEST(FracturedBarrel, ItsPiecesAreReadBeforeItBreaks) {
    Time::SetTimeScale(1);
    MeshFiles::Clear();
    GameWorld game;
    game.Ground();
    game.SpawnCamera();
    game.SpawnPlayer(Vector3(0, 0, -6));
    GameObject* barrelTemplate = game.engine.levels().GetTemplate("DestructibleBarrel");
    GameObject* piecesTemplate = game.engine.levels().GetTemplate("BarrelFractured");
    ASSERT_TRUE(barrelTemplate && piecesTemplate);
    std::vector<MeshFilter*> filters;
    piecesTemplate->GetComponentsInChildren<MeshFilter>(filters, true);
    ASSERT_EQ(filters.size(), 20u);
    EXPECT_FALSE(MeshFiles::IsCached(filters[0]->mesh)) << "nothing read before a barrel exists";
    game.world().Instantiate(*barrelTemplate, Vector3(0, 0.6f, 3), QuaternionIdentity());
    game.Tick(2);
    ASSERT_NE(game.world().Find("DestructibleBarrel"), nullptr) << "still intact";
    for (const MeshFilter* filter : filters)
        EXPECT_TRUE(MeshFiles::IsCached(filter->mesh)) << filter->mesh;
}

TEST(FracturedBarrel, TheHubBarrelBreaksIntoItsPiecesUnderEveryKindOfBullet) {
    for (const char* kind : {"BulletPhysics", "BulletCalculated", "BulletTeleport"}) {
        SCOPED_TRACE(kind);
        Time::SetTimeScale(1);
        LogCapture log;
        Engine engine{EngineSettings{true, true}};
        AddGameModules(engine);
        const auto error = engine.levels().LoadLevel("Hub");
        ASSERT_FALSE(error) << error->ToString();
        for (int i = 0; i < 2; ++i)
            engine.Tick(1.0f / 60);
        GameObject* barrel = engine.world().Find("Destructible Barrel");
        ASSERT_NE(barrel, nullptr);
        // A bullet 4 m in front of the barrel's near side, flying at it (+Z), as a weapon sets it up.
        const Vector3 face = barrel->transform().position() - Vector3(0, 0, 0.42f);
        GameObject* bulletTemplate = engine.levels().GetTemplate(kind);
        ASSERT_NE(bulletTemplate, nullptr);
        GameObject& copy =
            engine.world().Instantiate(*bulletTemplate, face - Vector3(0, 0, 4), QuaternionIdentity());
        Bullet& bullet = *copy.GetComponent<Bullet>();
        bullet.FinalPoint = face;
        bullet.DestroyBulletRotation = Vector3(0, 0, -1);
        for (int i = 0; i < 60; ++i)
            engine.Tick(1.0f / 60);
        EXPECT_EQ(engine.world().Find("Destructible Barrel"), nullptr);
        GameObject* pieces = engine.world().Find("BarrelFractured");
        ASSERT_NE(pieces, nullptr);
        EXPECT_EQ(pieces->transform().childCount(), 20);
        EXPECT_EQ(log.Count("", LogLevel::Error), 0);
        Time::SetTimeScale(1);
    }
}

} // namespace
} // namespace vorn::test

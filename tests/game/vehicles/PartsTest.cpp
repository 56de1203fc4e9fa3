// The correction collider (prepared in the car, generated for the motorcycle), MeshColliderCorrect's
// hand-over of attached objects, the motorcycle's suspension part, and the yard driven from the
// keyboard through the real input component.

#include "tests/game/vehicles/VehiclesFixture.h"

#include "engine/input/ScriptedInput.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshComponents.h"
#include "game/utilities/MeshColliderCorrect.h"
#include "game/vehicles/MotorcycleSuspensionScaler.h"

namespace vorn::test {
namespace {

constexpr int kCorrectionLayer = 12;

TEST(CorrectionCollider, GeneratedOnceAsAnInvisibleNonConvexCopyOnLayer12ThatFollowsTheBody) {
    VehicleWorld w;
    w.Ground(300);
    Vehicle& bike = w.Spawn("Motorcycle", Vector3(0, VehicleWorld::kMotorcycleHeight, 0));
    w.Tick(2);
    ASSERT_TRUE(bike.MeshColliderCorrect);
    GameObject& copy = bike.MeshColliderCorrect->gameObject();
    EXPECT_EQ(copy.name, "[Mesh Collider Correct]");
    EXPECT_EQ(copy.layer(), kCorrectionLayer);
    EXPECT_EQ(copy.transform().parent(), nullptr);
    EXPECT_EQ(copy.transform().childCount(), 0);
    EXPECT_EQ(copy.GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(copy.GetComponent<MeshFilter>(), nullptr);
    std::vector<Collider*> colliders;
    copy.GetComponents(colliders);
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_FALSE(bike.MeshColliderCorrect->convex);
    ASSERT_NE(copy.GetComponent<MeshColliderCorrect>(), nullptr);
    EXPECT_EQ(copy.GetComponent<MeshColliderCorrect>()->Mesh.get(), bike.VehicleMesh.get());

    // Asking again builds nothing more.
    bike.GenerateMeshColliderCorrection();
    w.Tick();
    int copies = 0;
    w.world().ForEachObject([&](GameObject& o) { copies += o.name == "[Mesh Collider Correct]" ? 1 : 0; });
    EXPECT_EQ(copies, 1);

    // Driven, it stays on the body; a ray on layer 12 finds it where the tank is.
    bike.IsOn = true;
    w.input().SetAxes(0, 1);
    w.Seconds(1.5f);
    const Transform& tank = bike.VehicleMesh->transform();
    EXPECT_LT(Distance(copy.transform().position(), tank.position()), 0.3f); // at most a step behind
    w.input().SetAxes(0, 0);
    w.Tick(2); // throttle off before leaving, or the torque would stay against the parking brake
    bike.IsOn = false;
    w.Seconds(4);
    EXPECT_LT(Distance(copy.transform().position(), tank.position()), 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(tank.position() + Vector3(0, 3, 0), Vector3(0, -1, 0), hit, 5,
                                 LayerMask::Of(kCorrectionLayer)));
    EXPECT_EQ(hit.collider, bike.MeshColliderCorrect.get());
}

TEST(CorrectionCollider, WithoutABodyMeshGenerationReportsAndDrivingGoesOn) {
    VehicleWorld w;
    w.Ground(300);
    Vehicle& car = w.Spawn("Car");
    w.Tick();
    car.MeshColliderCorrect = nullptr;
    car.VehicleMesh = nullptr;
    LogCapture log;
    car.GenerateMeshColliderCorrection();
    EXPECT_EQ(log.Count("Mesh Collider Correct Generate: need a linked mesh", LogLevel::Error), 1);
    car.IsOn = true;
    w.input().SetAxes(0, 1);
    w.Seconds(1);
    EXPECT_GT(ForwardSpeed(car), 3);
}

TEST(CorrectionCollider, PreparedColliderIsDetachedAndHandsAttachedObjectsToTheBody) {
    VehicleWorld w;
    w.Ground(300);
    Vehicle& car = w.Spawn("Car");
    w.Tick();
    ASSERT_TRUE(car.MeshColliderCorrect);
    Transform& collider = car.MeshColliderCorrect->transform();
    EXPECT_EQ(collider.parent(), nullptr);
    EXPECT_EQ(collider.gameObject().layer(), kCorrectionLayer);

    // A mark left on the collider (as a bullet hole parents itself to what it hit).
    GameObject& mark = w.world().CreateGameObject("Mark", &collider);
    mark.transform().SetPosition(collider.position() + Vector3(0, 0.2f, 0.5f));
    const Vector3 markAt = mark.transform().position();
    // A crate dropped on the car touches the collider (layer 12 meets Default).
    GameObject& crate = w.world().CreateGameObject("Crate");
    // Into the open cockpit beside the driver's seat, where only the chassis is below.
    crate.transform().SetPosition(collider.position() + Vector3(0.35f, 1.2f, -0.2f));
    crate.AddComponent<BoxCollider>().SetSize(Vector3(0.4f, 0.4f, 0.4f));
    crate.AddComponent<Rigidbody>().SetMass(5);
    for (int i = 0; i < 100 && mark.transform().parent() == &collider; ++i)
        w.Tick();
    EXPECT_EQ(mark.transform().parent(), &car.VehicleMesh->transform());
    EXPECT_LT(Distance(mark.transform().position(), markAt), 0.05f);
    EXPECT_EQ(collider.childCount(), 0);
    const auto* correct = collider.gameObject().GetComponent<MeshColliderCorrect>();
    ASSERT_EQ(correct->gameobjectschilds.size(), 2u);
    EXPECT_EQ(correct->gameobjectschilds[0].get(), &collider);
}

// --- the suspension part ---

struct ScalerCase {
    const char* name;
    float maxDistance, offset;
    bool invert;
    float expectedScaleZ; ///< -1: the wheel distance × LenghtOffset
};

class SuspensionPart : public ::testing::TestWithParam<ScalerCase> {};

TEST_P(SuspensionPart, PointsStretchesAndPutsTheWheelTargetOnTheWheel) {
    const ScalerCase& k = GetParam();
    VehicleWorld w;
    w.Ground(300);
    Vehicle& bike = w.Spawn("Motorcycle", Vector3(0, VehicleWorld::kMotorcycleHeight, 0));
    auto& fork = *bike.GetComponentInChildren<MotorcycleSuspensionScaler>();
    fork.MaxDistance = k.maxDistance;
    fork.Offset = k.offset;
    fork.InvertLookAt = k.invert;
    // Pointing away from the wheel needs the part ahead of it (local yaw is kept at 0).
    if (!k.invert) fork.transform().SetLocalPosition(Vector3(0, -0.04f, 0.45f));
    fork.LenghtOffset = 2;
    w.Seconds(1);
    Vector3 wheel;
    Quaternion wheelRotation;
    fork.WheelColliderTarget->GetWorldPose(wheel, wheelRotation);
    const Transform& part = fork.transform();
    const Vector3 target = fork.WheelTarget->position();
    const Vector3 f = fork.HandleBarForwardDirection->forward();
    EXPECT_LT(Distance(target, wheel + f * (k.offset * (1 - part.localScale().z))), 1e-4f);
    if (k.offset == 0) {
        EXPECT_LT(Distance(target, wheel), 1e-5f);
    }
    const float d = Distance(part.position(), target);
    EXPECT_NEAR(part.localScale().z, k.expectedScaleZ < 0 ? d * 2 : k.expectedScaleZ, 0.02f);
    // Forward axis away from the wheel (toward it when inverted), turning in the bar's pitch plane.
    const float along = Dot(part.forward(), Normalized(target - part.position()));
    EXPECT_GT(k.invert ? along : -along, 0.99f);
    EXPECT_NEAR(DeltaAngle(part.localEulerAngles().y, 0), 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Settings, SuspensionPart,
                         ::testing::Values(ScalerCase{"unlimited", 0, 0.1f, true, -1},
                                           ScalerCase{"no_offset", 0, 0, true, -1},
                                           ScalerCase{"away_from_the_wheel", 0, 0, false, -1},
                                           // Beyond the limit the length stays at the start scale (1).
                                           ScalerCase{"limited", 0.5f, 0, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the yard, from the keyboard ---

TEST(VehicleYard, WalkInPressFAndDriveTheCarWithW) {
    ScriptedInputDevice device;
    Engine engine{EngineSettings{true, true}};
    engine.AddModule<PhysicsModule>(engine);
    engine.AddModule<AnimationModule>(engine);
    engine.AddModule<UiModule>(engine);
    AudioSettings audio;
    audio.backend = AudioBackend::Silent;
    engine.AddModule<AudioModule>(engine, audio);
    engine.AddModule<RenderModule>(engine);
    engine.input().SetDevice(&device);
    LogCapture log;
    const auto error = engine.levels().LoadLevelText(R"({"objects": [
        {"name": "Yard", "template": "VehicleYard"},
        {"name": "Player", "template": "Player", "position": [-5, 0, -6], "rotation": [0, 90, 0]},
        {"name": "Camera Rig", "template": "CameraRig", "position": [-5, 1.4, -9]},
        {"name": "HUD", "template": "HUD"},
        {"name": "Input", "components": [{"type": "VornInputSystem"}]}]})",
                                                     "yard.json", "Yard");
    ASSERT_FALSE(error) << error->ToString();
    auto tick = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            engine.Tick(0.02f);
    };
    World& world = engine.world();
    auto* player = world.FindObjectOfType<ThirdPersonController>();
    ASSERT_NE(player, nullptr);
    Vehicle* car = nullptr;
    std::vector<Vehicle*> vehicles;
    world.FindObjectsOfType(vehicles);
    ASSERT_EQ(vehicles.size(), 2u);
    for (Vehicle* v : vehicles)
        if (v->TypeOfVehicle == VehicleType::Car) car = v;
    ASSERT_NE(car, nullptr);

    tick(60);
    ASSERT_TRUE(player->ToEnterVehicle) << "the player starts inside the car's area";
    device.Press(KeyCode::F);
    tick(1);
    device.Release(KeyCode::F);
    tick(5);
    ASSERT_TRUE(player->IsDriving);
    EXPECT_TRUE(car->IsOn);
    const float startZ = car->transform().position().z;
    device.Press(KeyCode::W);
    tick(100);
    device.Release(KeyCode::W);
    EXPECT_GT(car->transform().position().z - startZ, 5);
    EXPECT_LT(Distance(player->transform().position(), car->PlayerLocation->position()), 0.05f);
    EXPECT_EQ(log.Count("", LogLevel::Error), 0);
}

} // namespace
} // namespace vorn::test

#include "PhysicsScene.h"
#include "engine/platform/Log.h"

namespace vorn::test {
namespace {

// A crate (its collider on a child object) falls on the ground, rests, and is lifted away.
TEST(ContactEvents, EnterStayExitReachTheColliderAndTheBodyObjects) {
    PhysicsScene s;
    GameObject& ground = s.Ground();
    auto& groundLog = ground.AddComponent<ContactLog>();
    GameObject& crate = s.world().CreateGameObject("Crate");
    crate.transform().SetPosition({0, 1, 0});
    Rigidbody& rb = s.Dynamic(crate, 3.0f);
    auto& crateLog = crate.AddComponent<ContactLog>();
    GameObject& shell = s.Box("Shell", {0, 1, 0}, {1, 1, 1}, &crate.transform());
    auto& shellLog = shell.AddComponent<ContactLog>();

    s.Seconds(1.0f);
    for (ContactLog* log : {&crateLog, &shellLog}) {
        EXPECT_EQ(log->Count("CollisionEnter Ground"), 1);
        EXPECT_GT(log->Count("CollisionStay Ground"), 10);
        EXPECT_EQ(log->Count("CollisionExit Ground"), 0);
    }
    EXPECT_EQ(groundLog.Count("CollisionEnter Shell"), 1);
    EXPECT_EQ(groundLog.calls.size(), crateLog.calls.size()); // once per pair and step, each side
    // The ground's view: the other is the shell, on the crate's body, pushed up by the contact.
    const Collision& c = groundLog.last;
    EXPECT_EQ(c.collider, shell.GetComponent<Collider>());
    EXPECT_EQ(c.rigidbody, &rb);
    EXPECT_EQ(c.transform(), &crate.transform());
    ASSERT_GT(c.contactCount, 0);
    EXPECT_EQ(c.contactCount, int(c.contacts.size()));
    EXPECT_EQ(c.contacts[0].thisCollider, ground.GetComponent<Collider>());
    EXPECT_NEAR(c.contacts[0].normal.y, -1.0f, 1e-3f); // from the shell towards the ground
    EXPECT_NEAR(crateLog.last.contacts[0].normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.02f);

    // First touch: the ground sees the crate coming down at it.
    GameObject& ball = s.world().CreateGameObject("Ball");
    ball.transform().SetPosition({5, 1.0f, 0});
    ball.AddComponent<SphereCollider>();
    s.Dynamic(ball);
    auto& ballLog = ball.AddComponent<ContactLog>();
    for (int i = 0; i < 100 && ballLog.Count("CollisionEnter Ground") == 0; ++i)
        s.Steps(1);
    ASSERT_EQ(ballLog.Count("CollisionEnter Ground"), 1);
    EXPECT_GT(ballLog.last.relativeVelocity.y, 2.0f); // the ground rises towards the falling ball

    crate.transform().SetPosition({0, 5, 0});
    s.Steps(2);
    EXPECT_EQ(crateLog.Count("CollisionExit Ground"), 1);
    EXPECT_EQ(shellLog.Count("CollisionExit Ground"), 1);
    EXPECT_EQ(groundLog.Count("CollisionExit Shell"), 1);
    EXPECT_EQ(crateLog.calls.back(), "CollisionExit Ground");
}

TEST(ContactEvents, TriggersReportEnterAndExitOnBothSides) {
    PhysicsScene s;
    GameObject& zone = s.Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.GetComponent<Collider>()->SetIsTrigger(true);
    auto& zoneLog = zone.AddComponent<ContactLog>();
    GameObject& ball = s.world().CreateGameObject("Ball");
    ball.transform().SetPosition({0, 3, 0});
    ball.AddComponent<SphereCollider>().SetRadius(0.25f);
    s.Dynamic(ball);
    auto& ballLog = ball.AddComponent<ContactLog>();
    s.Seconds(1.5f);
    EXPECT_EQ(zoneLog.calls, (std::vector<std::string>{"TriggerEnter Ball", "TriggerExit Ball"}));
    EXPECT_EQ(ballLog.calls, (std::vector<std::string>{"TriggerEnter Zone", "TriggerExit Zone"}));
    EXPECT_LT(ball.transform().position().y, -1.0f); // fell straight through
}

TEST(ContactEvents, TriggerChildOfAKinematicBodyLetsBodiesThroughAndTellsTheBody) {
    PhysicsScene s;
    s.Ground();
    GameObject& car = s.world().CreateGameObject("Car");
    car.transform().SetPosition({0, 0, 4});
    s.Dynamic(car).SetIsKinematic(true);
    auto& carLog = car.AddComponent<ContactLog>();
    GameObject& area = s.Box("Area", {0, 1.1f, 4}, {3, 2, 3}, &car.transform()); // clear of the ground
    area.GetComponent<Collider>()->SetIsTrigger(true);
    GameObject& walker = s.world().CreateGameObject("Walker");
    walker.transform().SetPosition({0, 0.5f, 0});
    walker.AddComponent<SphereCollider>();
    Rigidbody& rb = s.Dynamic(walker, 70.0f);
    rb.SetConstraints(RigidbodyConstraints::FreezeRotation);
    for (int i = 0; i < 200; ++i) {
        rb.SetVelocity({0, rb.velocity().y, 2}); // walks on at 2 m/s, as a character controller does
        s.Steps(1);
    }
    // Friction (the lower of the two, 0.6) slows it within each step: (2 - 0.6 g dt) dt per step.
    EXPECT_NEAR(walker.transform().position().z, 200 * 0.02f * (2.0f - 0.6f * 9.81f * 0.02f), 0.05f);
    EXPECT_EQ(carLog.calls, (std::vector<std::string>{"TriggerEnter Walker", "TriggerExit Walker"}));
}

// Destroys objects from inside the callbacks, as pick-ups and bullets do.
class Destroyer : public Behaviour {
public:
    bool destroyOther = false;
    int calls = 0;
    void OnCollisionEnter(const Collision& c) override {
        ++calls;
        if (destroyOther) gameObject().world().DestroyImmediate(*c.gameObject());
        gameObject().world().DestroyImmediate(gameObject());
    }
    void OnCollisionStay(const Collision&) override { ++calls; }
    void OnTriggerEnter(Collider& other) override {
        ++calls;
        gameObject().world().DestroyImmediate(other.gameObject());
    }
};

TEST(ContactEvents, CallbacksMayDestroyObjectsWhichThenHearNothing) {
    PhysicsScene s;
    GameObject& ground = s.Ground();
    auto& groundLog = ground.AddComponent<ContactLog>();
    // B rests on the ground; A falls on it and destroys itself and B from its callback.
    GameObject& b = s.Box("B", {-2, 0.5f, 0}, {1, 1, 1});
    s.Dynamic(b);
    auto& bLog = b.AddComponent<ContactLog>();
    s.Seconds(0.5f);
    EXPECT_GT(groundLog.Count("CollisionStay B"), 5);
    GameObject& a = s.Box("A", {-2, 3, 0}, {1, 1, 1});
    s.Dynamic(a);
    auto& killer = a.AddComponent<Destroyer>();
    killer.destroyOther = true;
    const Ref<GameObject> aRef = &a, bRef = &b;
    const Ref<ContactLog> bLogRef = &bLog;
    for (int i = 0; i < 100 && aRef; ++i)
        s.Steps(1);
    EXPECT_FALSE(aRef);
    EXPECT_FALSE(bRef);
    EXPECT_FALSE(bLogRef);
    const int stays = groundLog.Count("CollisionStay B");
    s.Seconds(0.5f);
    EXPECT_EQ(groundLog.Count("CollisionStay B"), stays);
    EXPECT_EQ(groundLog.Count("CollisionExit B"), 0);
    EXPECT_EQ(groundLog.Count("CollisionEnter A"), 0); // A hit B, never the ground

    // A trigger that destroys what enters it: the victim gets no exit and no more contacts.
    GameObject& zone = s.Box("Zone", {4, 0.5f, 0}, {2, 1, 2});
    zone.GetComponent<Collider>()->SetIsTrigger(true);
    auto& eater = zone.AddComponent<Destroyer>();
    GameObject& ball = s.world().CreateGameObject("Ball");
    ball.transform().SetPosition({4, 2, 0});
    ball.AddComponent<SphereCollider>();
    s.Dynamic(ball);
    auto& ballLog = ball.AddComponent<ContactLog>();
    (void)ballLog;
    const Ref<GameObject> ballRef = &ball;
    s.Seconds(1.0f);
    EXPECT_FALSE(ballRef);
    EXPECT_EQ(eater.calls, 1);
    EXPECT_EQ(groundLog.Count("CollisionEnter Ball"), 0);
    s.engine.Tick(0.02f); // memory of the dead is reclaimed; nothing refers to it
}

/// Counts the collisions it enters, into a counter that outlives it, and destroys its object at once.
class Shot : public Behaviour {
public:
    int* entered = nullptr;
    void OnCollisionEnter(const Collision&) override {
        ++*entered;
        gameObject().world().DestroyImmediate(gameObject());
    }
};

// A body that destroys itself on contact, as a bullet does, landing on two targets in one step: both
// hear it, whichever side holds the lower body slot (and so is told first), and the shot, gone after
// its first callback, hears nothing more.
TEST(ContactEvents, BothSidesHearAContactWhicheverSideDestroysItselfFirst) {
    for (const bool shotFirst : {true, false}) {
        SCOPED_TRACE(shotFirst ? "the shot has the lower slot" : "the targets have the lower slots");
        PhysicsScene s;
        // A body made before the targets and gone again leaves a lower slot for the next one.
        const Ref<GameObject> early = &s.world().CreateGameObject("Early");
        early->transform().SetPosition({20, 5, 0});
        s.Dynamic(*early); // bodies first: a collider alone takes a static body of its own
        early->AddComponent<SphereCollider>();
        const auto& left = s.Box("Left", {-1, 0, 0}, {1, 1, 1}).AddComponent<ContactLog>();
        const auto& right = s.Box("Right", {1, 0, 0}, {1, 1, 1}).AddComponent<ContactLog>();
        s.Steps(1);
        if (shotFirst) s.world().DestroyImmediate(*early);
        s.Steps(1);
        int shotEntered = 0;
        GameObject& o = s.world().CreateGameObject("Shot");
        o.transform().SetPosition({0, 0.7f, 0});
        s.Dynamic(o, 0.05f).SetVelocity({0, -5, 0});
        o.AddComponent<BoxCollider>().SetSize({2.5f, 0.2f, 0.2f}); // across both
        o.AddComponent<Shot>().entered = &shotEntered;
        const Ref<GameObject> shot = &o;
        for (int i = 0; i < 50 && shot; ++i)
            s.Steps(1);
        EXPECT_FALSE(shot) << "destroyed once the step's events were out";
        EXPECT_EQ(left.Count("CollisionEnter Shot"), 1);
        EXPECT_EQ(right.Count("CollisionEnter Shot"), 1);
        EXPECT_EQ(shotEntered, 1);
        EXPECT_EQ(bool(early), !shotFirst);
    }
}

TEST(ContactEvents, FastSmallBulletWithContinuousDetectionStopsAtAThinWall) {
    const struct {
        CollisionDetectionMode mode;
        bool stopped;
    } cases[] = {{CollisionDetectionMode::Discrete, false},
                 {CollisionDetectionMode::Continuous, true},
                 {CollisionDetectionMode::ContinuousDynamic, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        PhysicsScene s;
        GameObject& wall = s.Box("Wall", {0, 1, 5}, {4, 4, 0.05f});
        auto& wallLog = wall.AddComponent<ContactLog>();
        GameObject& bullet = s.world().CreateGameObject("Bullet");
        bullet.transform().SetPosition({0, 1, 0});
        bullet.AddComponent<SphereCollider>().SetRadius(0.01f);
        Rigidbody& rb = s.Dynamic(bullet, 0.01f);
        rb.SetUseGravity(false);
        rb.SetCollisionDetectionMode(c.mode);
        rb.SetVelocity({0, 0, 400});
        s.Steps(5);
        EXPECT_EQ(bullet.transform().position().z < 5.0f, c.stopped) << bullet.transform().position().z;
        EXPECT_EQ(wallLog.Count("CollisionEnter Bullet"), c.stopped ? 1 : 0);
    }
}

// Behaviours added while contacts go on hear them from the next step (as stay: the pair is not new).
TEST(ContactEvents, BehavioursAddedLaterHearOngoingContacts) {
    enum class Where { Ball, Ground, BallRoot, AfterNewestDestroyed };
    for (const Where where : {Where::Ball, Where::Ground, Where::BallRoot, Where::AfterNewestDestroyed}) {
        SCOPED_TRACE(int(where));
        PhysicsScene s;
        GameObject& ground = s.Ground();
        GameObject& root = s.world().CreateGameObject("BallRoot");
        root.transform().SetPosition({-10, 0.5f, 0});
        Rigidbody& rb = s.Dynamic(root);
        GameObject& ball = s.world().CreateGameObject("Ball", &root.transform());
        ball.AddComponent<SphereCollider>();
        rb.SetVelocity({3, 0, 0}); // rolls along the ground, awake
        s.Seconds(0.5f);
        if (where == Where::AfterNewestDestroyed) { // the module's newest known behaviour goes first
            GameObject& other = s.world().CreateGameObject("Other");
            auto& gone = other.AddComponent<ContactLog>();
            s.Steps(1);
            s.world().DestroyImmediate(gone);
        }
        GameObject& listener = where == Where::Ground ? ground : where == Where::BallRoot ? root : ball;
        auto& log = listener.AddComponent<ContactLog>();
        s.Seconds(0.5f);
        const std::string other = where == Where::Ground ? "Ball" : "Ground";
        EXPECT_GT(log.Count("CollisionStay " + other), 20);
        EXPECT_EQ(log.Count("CollisionEnter " + other), 0);
        // A new touch is an enter.
        root.transform().SetPosition({0, 3, 0});
        rb.SetVelocity({0, 0, 0});
        s.Seconds(1.0f);
        EXPECT_EQ(log.Count("CollisionExit " + other), 1);
        EXPECT_EQ(log.Count("CollisionEnter " + other), 1);
    }
}

// Spawns debris where a ball lands, removes the ball, and tries to step physics from the callback.
class Spawner : public Behaviour {
public:
    Ref<GameObject> debris;
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject()->name != "Ball") return;
        World& w = gameObject().world();
        GameObject& d = w.CreateGameObject("Debris");
        d.transform().SetPosition(c.contacts[0].point + Vector3(0, 2, 0));
        d.AddComponent<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
        d.AddComponent<Rigidbody>();
        d.AddComponent<ContactLog>();
        debris = &d;
        w.DestroyImmediate(*c.gameObject());
        PhysicsModule::Current()->Step(0.02f);
    }
};

TEST(ContactEvents, CallbacksMayCreateBodiesThatTakePartFromTheNextStep) {
    PhysicsScene s;
    GameObject& ground = s.Ground();
    auto& spawner = ground.AddComponent<Spawner>();
    GameObject& ball = s.world().CreateGameObject("Ball");
    ball.transform().SetPosition({2, 1, 0});
    ball.AddComponent<SphereCollider>();
    s.Dynamic(ball);
    const Ref<GameObject> ballRef = &ball;
    LogCapture log;
    for (int i = 0; i < 100 && !spawner.debris; ++i)
        s.Steps(1);
    ASSERT_TRUE(spawner.debris);
    EXPECT_FALSE(ballRef);
    EXPECT_EQ(log.Count("PhysicsModule::Step: called from a contact callback; ignored"), 1);
    const std::uint64_t steps = s.physics.stepCount();
    s.Seconds(1.5f);
    EXPECT_EQ(s.physics.stepCount(), steps + 75);
    EXPECT_NEAR(spawner.debris->transform().position().x, 2.0f, 0.05f);
    EXPECT_NEAR(spawner.debris->transform().position().y, 0.25f, 0.02f); // fell and landed
    EXPECT_EQ(spawner.debris->GetComponent<ContactLog>()->Count("CollisionEnter Ground"), 1);
}

} // namespace
} // namespace vorn::test

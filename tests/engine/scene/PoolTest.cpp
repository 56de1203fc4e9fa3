// Spawn pools: a destroyed copy of a template is reused by the next Instantiate of it, as a fresh copy.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SceneFixture.h"

namespace vorn::test {
namespace {

/// A template "Shell": a root with a Linker aiming at its child "Inner", which has a Recorder.
struct PoolScene : SceneTest {
    // Every value set here differs from the component's default (Speed 9 against 3, Counter 7
    // against 0), so a copy reset to class defaults instead of the template's values would show.
    // Adoption comes last, once the tree is complete.
    PoolScene() {
        GameObject& root = world().CreateGameObject("Shell");
        root.tag = "Bullet";
        root.SetLayer(3);
        GameObject& inner = world().CreateGameObject("Inner", &root.transform());
        inner.transform().SetLocalPosition({0, 1, 0});
        inner.AddComponent<Recorder>().Counter = 7;
        Linker& link = root.AddComponent<Linker>();
        link.Target = &inner;
        link.TargetRecorder = inner.GetComponent<Recorder>();
        link.Speed = 9;
        link.Label = "shell";
        world().AdoptAsTemplate(root, "Shell");
        shell = &root;
    }
    GameObject& Spawn(Vector3 at = Vector3(0)) {
        return world().Instantiate(*shell, at, QuaternionIdentity());
    }
    // Relies on "Inner" being the first child and does not check for a missing one.
    static GameObject& Inner(GameObject& copy) { return copy.transform().GetChild(0)->gameObject(); }
    GameObject* shell = nullptr;
};

/// What a test can see of a copy right after Instantiate and after its first frames.
struct Seen {
    // The defaulted equality compares every member, floats exactly. Look fills this struct by
    // position, so the order of the members here must match the order of the values there.
    std::string name, tag, innerName;
    int layer = 0, counter = 0;
    bool innerActive = false, linkEnabled = false, started = false, targetsOwnChild = false;
    float speed = 0;
    std::string label;
    Vector3 innerPosition{0};
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Needs a copy that still has its Linker, its child and the child's Recorder; none of these is
// checked before use. The position taken is the child's world position, so it also depends on
// where the copy was spawned.
Seen Look(GameObject& copy) {
    GameObject& inner = PoolScene::Inner(copy);
    const Linker& link = *copy.GetComponent<Linker>();
    return Seen{copy.name,
                copy.tag,
                inner.name,
                copy.layer(),
                inner.GetComponent<Recorder>()->Counter,
                inner.activeSelf(),
                link.enabled(),
                link.started(),
                link.Target.get() == &inner && link.TargetRecorder.get() == inner.GetComponent<Recorder>(),
                link.Speed,
                link.Label,
                inner.transform().position()};
}

TEST(SpawnPools, AReusedCopyIsAFreshCopyAndHandlesToTheOldOneStayDead) {
    PoolScene t;
    GameObject& fresh = t.Spawn(Vector3(1, 2, 3));
    // Two baselines are taken from the first copy, at spawn and one frame later, for comparison
    // with the reused copy at the same two moments.
    const Seen freshAtSpawn = Look(fresh);
    t.Frames(1);
    const Seen freshAfterFrame = Look(fresh);
    t.world().DestroyImmediate(fresh);
    // DestroyImmediate does not fill the pool by itself; the copy gets there at the end of a
    // frame.
    t.Frames(1);
    ASSERT_EQ(t.world().pooledCount(), 2u) << "the root and its child wait for reuse";

    GameObject& first = t.Spawn();
    t.Frames(3);
    // Everything a script may change on a copy.
    first.name = "Renamed";
    first.tag = "Player";
    first.SetLayer(7);
    PoolScene::Inner(first).SetActive(false);
    PoolScene::Inner(first).transform().SetLocalPosition({4, 4, 4});
    Linker& link = *first.GetComponent<Linker>();
    link.Speed = 1;
    link.Label = "a label long enough to live on the heap, not in the string itself";
    link.set_enabled(false);
    // Handles to an object, to a component on its child and to a transform are all taken while the
    // copy lives, since each kind must stay dead after the reuse.
    const Ref<GameObject> oldRoot = &first;
    const Ref<Recorder> oldRecorder = PoolScene::Inner(first).GetComponent<Recorder>();
    const Ref<Transform> oldTransform = &first.transform();
    Linker& outsider = t.world().CreateGameObject("Outsider").AddComponent<Linker>();
    outsider.Target = &first;
    // Linker::Update dereferences Target unchecked, so an enabled outsider would use a dead handle
    // once the copy is destroyed.
    outsider.set_enabled(false); // holds the handle only
    const GameObject* memory = &first;
    t.world().Destroy(first);
    t.Frames(1);
    // Drops the hooks of the old copy's life and destruction, leaving only what the next Spawn
    // causes.
    HookLog().clear();

    GameObject& reused = t.Spawn(Vector3(1, 2, 3));
    EXPECT_EQ(&reused, memory) << "the released copy's memory is reused";
    EXPECT_EQ(t.world().pooledCount(), 0u);
    EXPECT_FALSE(oldRoot) << "no handle comes back to life";
    EXPECT_FALSE(oldRecorder);
    EXPECT_FALSE(oldTransform);
    EXPECT_FALSE(outsider.Target);
    // The address is the same but the id is new, and the id is what tells the two lives apart.
    EXPECT_NE(reused.id(), oldRoot.id());
    EXPECT_EQ(Look(reused), freshAtSpawn);
    // Only Recorder writes to the log, so the Linker leaves no entry. Start is absent because it
    // does not run within Instantiate.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Inner.Awake", "Inner.OnEnable"}));
    t.Frames(1);
    // Both copies have had one Update by now, so each counter went from 7 to 8.
    EXPECT_EQ(Look(reused), freshAfterFrame);
    EXPECT_EQ(t.world().Find("Renamed"), nullptr);
    // The template carries the same tag, yet the copy is the one expected, so templates stay out
    // of this query.
    EXPECT_EQ(t.world().FindWithTag("Bullet"), &reused);
}

TEST(SpawnPools, OnlyCopiesThatKeptTheTemplatesShapeAreReused) {
    struct Case {
        const char* what;
        void (*change)(PoolScene&, GameObject&);
    };
    const Case cases[] = {
        {"a component added", [](PoolScene&, GameObject& c) { c.AddComponent<Recorder>(); }},
        {"a component removed",
         [](PoolScene& t, GameObject& c) {
             t.world().DestroyImmediate(*PoolScene::Inner(c).GetComponent<Recorder>());
         }},
        {"a child added",
         [](PoolScene& t, GameObject& c) { t.world().CreateGameObject("Extra", &c.transform()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new scene for each case starts with an empty pool, so the count below depends on this
        // case's change alone.
        PoolScene t;
        GameObject& copy = t.Spawn();
        t.Frames(1);
        k.change(t, copy);
        t.world().Destroy(copy);
        t.Frames(1);
        // The copy is refused as a whole: a change in the child keeps the root out of the pool
        // too.
        EXPECT_EQ(t.world().pooledCount(), 0u);
        GameObject& next = t.Spawn();
        // With nothing pooled, this copy is built from the template and shows none of the change.
        EXPECT_EQ(next.transform().childCount(), 1);
        EXPECT_EQ(Look(next).counter, 7);
    }
    // A copy destroyed with the object it was put under (a hole in a crate) leaves it for its pool.
    PoolScene t;
    GameObject& copy = t.Spawn();
    GameObject& holder = t.world().CreateGameObject("Holder");
    copy.transform().SetParent(&holder.transform());
    t.Frames(1);
    t.world().Destroy(holder);
    t.Frames(1);
    // The two are the copy's root and its child; the holder was not made from a template and is
    // not counted.
    EXPECT_EQ(t.world().pooledCount(), 2u);
    GameObject& next = t.Spawn();
    EXPECT_EQ(next.transform().parent(), nullptr);
    EXPECT_EQ(next.transform().childCount(), 1);
}

TEST(SpawnPools, IdlePoolsGiveTheirMemoryBackAndEveryCycleIsANewIdentity) {
    PoolScene t;
    std::vector<Ref<GameObject>> earlier;
    for (int cycle = 0; cycle < 5; ++cycle) {
        GameObject& copy = t.Spawn();
        // Checked straight after the spawn, when reused memory could bring an older handle back to
        // life.
        for (const Ref<GameObject>& old : earlier)
            EXPECT_FALSE(old) << "cycle " << cycle;
        earlier.push_back(&copy);
        t.world().Destroy(copy, 0.1f);
        // Ten frames of 0.02 s make 0.2 s, past the 0.1 s delay, so the copy is in its pool before
        // the next cycle spawns.
        t.Frames(10);
    }
    // Five cycles leave two pooled objects rather than ten, because each cycle takes back the copy
    // the last one released.
    EXPECT_EQ(t.world().pooledCount(), 2u);
    const size_t live = ObjectRegistry::LiveCount();
    // The division gives the frames needed to reach the idle limit; five more make up for
    // truncation and rounding.
    t.Frames(static_cast<int>(World::kPoolIdleSeconds / 0.02) + 5);
    EXPECT_EQ(t.world().pooledCount(), 0u) << "unused for a while: freed";
    EXPECT_EQ(ObjectRegistry::LiveCount(), live) << "pooled copies were never alive";

    // Fills the pool again, so that Clear has something to release.
    t.world().Destroy(t.Spawn());
    t.Frames(1);
    EXPECT_EQ(t.world().pooledCount(), 2u);
    t.world().Clear();
    EXPECT_EQ(t.world().pooledCount(), 0u) << "a cleared scene keeps nothing";
}

/// Keeps a plain pointer to another object across frames (what a Ref<GameObject> is for).
class Keeper : public Behaviour {
public:
    GameObject* kept = nullptr;
    int uses = 0;
    void Update() override {
        if (!kept) return;
        // The result is dropped because only the access matters. If it throws, the increment below
        // is skipped, so uses counts the accesses that went through.
        kept->GetComponent<Recorder>();
        ++uses;
    }
};

TEST(SpawnPools, AReferenceKeptPastTheDestructionNeverReachesTheNextCopy) {
    PoolScene t;
    GameObject& copy = t.Spawn();
    // The handle and the plain pointer name the same object; the test shows how they part once the
    // memory is reused.
    const Ref<GameObject> handle = copy;
    GameObject* const raw = &copy;
    Keeper& keeper = t.world().CreateGameObject("Holder").AddComponent<Keeper>();
    keeper.kept = raw;
    t.Frames(1);
    t.world().DestroyImmediate(copy);
    // Capturing starts before the tick, so a report from any later frame would be counted.
    LogCapture log;
    t.Frames(1); // the copy goes to its pool at the end of this frame
    ASSERT_EQ(t.world().pooledCount(), 2u);

#if VORN_STALE_OBJECT_CHECKS
    // Waiting in the pool: every use through the old reference is refused, naming the object.
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"transform", [&] { raw->transform(); }},
        {"GetComponent", [&] { raw->GetComponent<Linker>(); }},
        {"GetComponentInChildren", [&] { raw->GetComponentInChildren<Recorder>(); }},
        {"AddComponent", [&] { raw->AddComponent<Recorder>(); }},
        {"SetActive", [&] { raw->SetActive(false); }},
        {"SendMessage", [&] { raw->SendMessage("Ping"); }},
    };
    for (const auto& [call, use] : uses) {
        SCOPED_TRACE(call);
        try {
            use();
            // Reached only when the call returned normally, which means the stale use was let
            // through.
            ADD_FAILURE() << "not caught";
        } catch (const MissingReferenceError& e) {
            EXPECT_NE(std::string(e.what()).find(
                          std::string("GameObject 'Shell' used after it was destroyed (") + call + ")"),
                      std::string::npos)
                << e.what();
        }
    }
    // In a hook the engine reports it once per use, with the component and the step.
    EXPECT_EQ(keeper.uses, 2) << "in the frame of the destruction the object is still there";
    // Keeper's Update now throws; the engine logs it and Tick returns normally, so the test goes
    // on and uses stays at 2.
    t.Frames(1);
    EXPECT_EQ(log.Count("Keeper on 'Holder' during Update: GameObject 'Shell' used after it was destroyed "
                        "(GetComponent)"),
              1);
    EXPECT_EQ(keeper.uses, 2);
#endif
    keeper.kept = nullptr;

    // The next copy takes the same memory; the handle of the old one stays dead.
    GameObject& next = t.Spawn();
    ASSERT_EQ(&next, raw) << "the pool reuses the memory";
    EXPECT_FALSE(handle);
    EXPECT_EQ(handle.get(), nullptr);
    // The address holds a live object again, but the handle still throws instead of reaching it.
    EXPECT_THROW((void)handle->name, MissingReferenceError);
    const Ref<GameObject> nextHandle = next;
    EXPECT_EQ(nextHandle.get(), &next);
    EXPECT_NE(nextHandle.id(), handle.id());
    EXPECT_NE(next.GetComponent<Linker>(), nullptr);
}

} // namespace
} // namespace vorn::test

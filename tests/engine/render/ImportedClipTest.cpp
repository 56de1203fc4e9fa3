// Controllers that name clips of rigged model files ("Mannequin.glb#walk"): looping and curves from the
// controller, bones and hips from the file, played through the animator on the model's own body and,
// retargeted, on the demo body; bad names refused with one error naming file and clip.

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "RenderFixture.h"
#include "engine/animation/Animation.h"
#include "engine/platform/Log.h"
#include "engine/render/ModelBody.h"
#include "engine/render/ModelFile.h"

namespace vorn {
namespace {

// Compares three forms of one clip: the derived controller's walk, the base controller's walk and
// the clip as the model file holds it. Keys and length must match the file, while looping and root
// settings must match the base.
TEST(ImportedClip, TheMannequinControllerTakesTheFilesWalkWithItsOwnLooping) {
    const auto controller = AnimationModule::LoadController("CharacterMannequin");
    const auto base = AnimationModule::LoadController("Character");
    ASSERT_TRUE(controller && base);
    const auto model = ModelFiles::Load("Mannequin.glb");
    ASSERT_TRUE(model);
    const AnimationClip& walk = *controller->clips[controller->FindClip("walk")];
    const AnimationClip& file = *model->Clip("walk");
    const AnimationClip& own = *base->clips[base->FindClip("walk")];
    EXPECT_TRUE(walk.loop);
    EXPECT_FALSE(file.loop) << "the file says nothing of looping";
    EXPECT_EQ(walk.rootMotion, own.rootMotion);
    EXPECT_EQ(walk.rootRotation, own.rootRotation);
    EXPECT_FLOAT_EQ(walk.length, file.length);
    // Asserted rather than expected, since the lines below index the same rotation track in both
    // clips.
    ASSERT_EQ(walk.rotations.size(), file.rotations.size());
    EXPECT_EQ(walk.rotations[3].curve.values, file.rotations[3].curve.values);
    // The key values equal the file's, yet the curve is cyclic: looping is applied to the
    // controller's clip and leaves the loaded file's clip as it was.
    EXPECT_TRUE(walk.rotations[3].curve.cyclic);
    EXPECT_TRUE(walk.FloatOf("LeftFootHeight")) << "foot curves come from the controller";
    // The rest of the state machine is the base's.
    EXPECT_EQ(controller->layers.size(), base->layers.size());
    EXPECT_EQ(controller->parameters.size(), base->parameters.size());
    EXPECT_NE(controller->FindClip("run"), -1);
}

// Three walkers: the demo body on its hand-made walk, the demo body and the mannequin on the walk
// imported from the file. Every mapped joint follows the first, so the file's clip plays (and loops,
// past its one-second length) through the normal animator path on both skeletons.
TEST(ImportedClip, TheImportedWalkPlaysOnTheModelAndOnTheDemoBody) {
    test::RenderWorld w;
    w.engine.AddModule<AnimationModule>();
    // Builds one walker on the demo skeleton without its visible parts; only the controller name
    // differs between the two made this way.
    auto demo = [&](const char* name, const char* controller) -> Animator& {
        GameObject& go = w.world().CreateGameObject(name);
        go.AddComponent<HumanoidBody>().createParts = false;
        Animator& a = go.AddComponent<Animator>();
        a.SetController(controller);
        return a;
    };
    Animator& reference = demo("Reference", "Character");
    Animator& retargeted = demo("Demo", "CharacterMannequin");
    GameObject* made = nullptr;
    {
        // Waking is held back inside this scope so that the model and controller names are both
        // set before the object's components wake. The explicit Wake after the scope then starts
        // them.
        World::NoWakeScope asleep(w.world());
        made = &w.world().CreateGameObject("Mannequin");
        made->AddComponent<ModelBody>().model = "Mannequin.glb";
        made->AddComponent<Animator>().controller = "CharacterMannequin";
    }
    w.world().Wake(*made);
    Animator& own = *made->GetComponent<Animator>();
    w.Tick();
    // One walker got its controller through the field, the other through SetController. Without
    // this check a failed load would surface only as a confusing bone mismatch.
    ASSERT_TRUE(own.hasController() && retargeted.hasController());
    float swing = 0;
    for (int f = 0; f < 100; ++f) {
        // All three get the same velocity on each frame, before the tick, so that their state
        // machines stay in step and a difference in pose can come only from clip or skeleton.
        for (Animator* a : {&reference, &retargeted, &own})
            a->SetFloat("velocity", 0.5f);
        w.Tick();
        for (Animator* a : {&retargeted, &own})
            for (int h = 0; h < kHumanBodyBoneCount; ++h) {
                // World positions can be compared directly because no walker is given a position
                // of its own; a drift of the whole body would therefore fail here too, not just a
                // wrong joint angle.
                const auto bone = static_cast<HumanBodyBones>(h);
                ASSERT_LT(Magnitude(a->GetBoneTransform(bone)->position() -
                                    reference.GetBoneTransform(bone)->position()),
                          0.02f)
                    << a->gameObject().name << ", " << HumanBodyBoneName(bone) << " at frame " << f;
            }
        const Vector3 feet = own.GetBoneTransform(HumanBodyBones::LeftFoot)->position() -
                             own.GetBoneTransform(HumanBodyBones::RightFoot)->position();
        // Three motionless bodies would also pass the joint comparison, so the widest fore-and-aft
        // gap between the feet is kept. The absolute value lets either foot lead.
        swing = std::max(swing, std::abs(feet.z));
    }
    EXPECT_GT(swing, 0.2f) << "the legs stride";
}

TEST(ImportedClip, BadImportsAreOneErrorNamingTheFileAndTheClip) {
    struct Case {
        const char* clipEntry;
        // Every fragment listed must appear in the error text.
        std::vector<const char*> says;
    };
    const Case cases[] = {
        {R"({"import": "Nowhere.glb#walk"})", {"Nowhere.glb", "'walk'", "does not exist"}},
        {R"({"import": "Mannequin.glb#jog"})", {"Mannequin.glb", "'jog'", "no such clip", "walk"}},
        {R"({"import": "../models/Mannequin.glb#walk"})", {"../models/Mannequin.glb", "'walk'", "refused"}},
        {R"({"import": "/etc/passwd#walk"})", {"/etc/passwd", "refused"}},
        {R"({"import": "Mannequin.glb"})", {"Mannequin.glb", "File.glb#clip"}},
        {R"({"import": "Mannequin.glb#walk", "bones": {}})", {"'bones' comes from the imported file"}},
        {R"({"import": 3})", {"import"}},
    };
    // Only a name for the parser: the JSON text is passed in directly, and the error is expected
    // to quote this file name.
    const auto file = std::filesystem::path(VORN_SOURCE_DIR) / "content/anim/Imports.json";
    for (const Case& c : cases) {
        // Wraps the entry in a small controller with one state playing it. The first case becomes
        // {"clips": {"stride": {"import": "Nowhere.glb#walk"}}, ...}, so the import is the only
        // thing that can be wrong.
        const std::string json = std::string(R"({"clips": {"stride": )") + c.clipEntry +
                                 R"(}, "layers": [{"name": "Base", "defaultState": "S",
                                     "states": [{"name": "S", "clip": "stride"}]}]})";
        // A new capture for each case keeps the count of one error from including those of earlier
        // cases.
        LogCapture log;
        const ControllerLoadResult r = ParseAnimatorController(json, file);
        EXPECT_FALSE(r.controller) << c.clipEntry;
        EXPECT_EQ(log.Count("", LogLevel::Error), 1) << c.clipEntry;
        EXPECT_NE(r.error.find("Imports.json: clip 'stride'"), std::string::npos) << r.error;
        for (const char* s : c.says)
            EXPECT_NE(r.error.find(s), std::string::npos) << c.clipEntry << " -> " << r.error;
    }
}

// Each case parses a small derived controller that breaks one rule about bases, and the error must
// name the derived file as well as the reason.
TEST(ImportedClip, ABaseMustBeASiblingControllerWithoutABase) {
    // Derived.json and Broken.json sit in a folder of their own, beside a copy of Character.json.
    const auto dir = std::filesystem::temp_directory_path() / ("vorn-bases-" + std::to_string(::getpid()));
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::filesystem::path(VORN_SOURCE_DIR) / "content/anim/Character.json",
                               dir / "Character.json", std::filesystem::copy_options::overwrite_existing);
    // This copy has a base of its own, which makes it the example of a chain that must be refused.
    std::filesystem::copy_file(
        std::filesystem::path(VORN_SOURCE_DIR) / "content/anim/CharacterMannequin.json",
        dir / "CharacterMannequin.json", std::filesystem::copy_options::overwrite_existing);
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // case reads it.
    std::ofstream(dir / "Broken.json") << "{ not json";
    // Derived.json is never written to the folder; its text goes straight to the parser along with
    // its path. The case that names itself must thus be caught from the name, not by reading the
    // file.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"base": "Nowhere"})", "its base 'Nowhere' has no file"},
        {R"({"base": "Broken"})", "its base 'Broken' cannot be read"},
        {R"({"base": "../anim/Character"})", "may hold only"},
        {R"({"base": "Derived"})", "names itself"},
        {R"({"base": "CharacterMannequin"})", "has a base itself"},
        {R"({"base": "Character", "layers": []})", "layers"},
    };
    for (const auto& [json, says] : cases) {
        LogCapture log;
        const ControllerLoadResult r = ParseAnimatorController(json, dir / "Derived.json");
        EXPECT_FALSE(r.controller) << json;
        EXPECT_NE(r.error.find(says), std::string::npos) << json << " -> " << r.error;
        EXPECT_NE(r.error.find("Derived.json"), std::string::npos) << "names the file loaded: " << r.error;
    }
    // The loop uses only expectations that let the test go on, so the folder is removed even after
    // a failed case.
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vorn

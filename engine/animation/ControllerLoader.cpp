// Controller files: strict parsing and cross-checking into AnimatorController (format in
// AnimatorController.h). Nothing is kept from a file that fails anywhere.

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/ImportedClips.h"
#include "engine/animation/internal/AnimMath.h"
#include "engine/animation/internal/Loaders.h"
#include "engine/platform/Log.h"

namespace vorn {

// Turns controller JSON into an AnimatorController whose cross-references are plain indices, and
// looks parameters, layers, states and clips up by name. Both entry points at the end run a
// one-shot parser over the JSON and hand the controller over only if nothing threw; otherwise the
// result carries an error text, which is also logged. Parameters are read before layers and clips,
// because conditions, blends and clip curves are checked against them. Clips load on first mention
// and are shared by index from then on. The lookups return the first match or -1, and the parser
// uses them on the half-built controller to catch duplicates.
int AnimatorController::FindParameter(std::string_view n) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view n) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(int layer, std::string_view n) const {
    // An out-of-range layer gives -1 instead of an invalid access, so the result of FindLayer can
    // be passed straight in even when that lookup failed.
    if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
    const auto& states = layers[layer].states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

// Compares the name stored in the clip itself, so each entry must be non-null. ClipIndex relies on
// this lookup to avoid loading a clip twice.
int AnimatorController::FindClip(std::string_view n) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i]->name == n) return static_cast<int>(i);
    return -1;
}

namespace {

using anim::AsArray;
using anim::AsBool;
using anim::AsInt;
using anim::AsNumber;
using anim::AsString;
using anim::CheckKeys;
using anim::Fail;
using anim::Find;
using anim::Json;
using anim::Quote;
using anim::Require;
using anim::RequireObject;

// Holds the state of one parse. Every check reports through Fail, and the code after a Fail call
// counts on it not returning: indices and pointers are used right away without a second test.
// Results pile up in the controller as parsing goes on, so an instance serves one file and the
// caller must drop the controller if Parse throws.
class ControllerParser {
public:
    // Keeps a reference to the controller, not a copy, so the controller must outlive the parser.
    // It should arrive empty, since the duplicate checks and the returned indices count whatever
    // is already in it.
    ControllerParser(const std::filesystem::path& file, AnimatorController& out)
        : file_(file), fileName_(file.generic_string()), out_(out) {}

    void Parse(const Json& file) {
        RequireObject(file, fileName_);
        // From here on the root may be the merged base instead of the file passed in. Error texts
        // still begin with this file's name, even when the faulty entry was written in the base.
        const Json& root = WithBase(file);
        CheckKeys(root, {"parameters", "clips", "layers"}, fileName_);
        // Only remembers where the inline clips are; they are parsed on demand. This has to come
        // before the layers, as ClipIndex looks here first when a state names a clip.
        if (const Json* clips = Find(root, "clips")) {
            RequireObject(*clips, fileName_ + ": clips");
            inlineClips_ = clips;
        }
        // Must run before any layer or clip: transitions, blends and speed parameters resolve
        // names to indices at once, and clip curves are checked against the parameter types when a
        // clip is loaded.
        if (const Json* params = Find(root, "parameters")) ParseParameters(*params);
        const Json& layers = AsArray(Require(root, "layers", fileName_), fileName_, "layers");
        // The layer with index 0 is the base layer, so an empty list is refused rather than giving
        // a controller with nothing to play.
        if (layers.empty()) Fail(fileName_, "'layers' is empty; a controller needs a base layer");
        for (std::size_t i = 0; i < layers.size(); ++i)
            ParseLayer(layers[i], i);
        // Inline clips nobody uses are still checked, so a typo inside one is not silently kept.
        if (inlineClips_)
            for (auto it = inlineClips_->begin(); it != inlineClips_->end(); ++it)
                ClipIndex(it.key(), fileName_ + ": clips");
    }

private:
    // A controller with a "base" is that controller (a file beside it) with some clips replaced: its
    // own "clips" win over the base's inline clips and clip files. One level only, so no loops.
    const Json& WithBase(const Json& file) {
        // Without a "base" the file is used as it stands, uncopied. With one, only "base" and
        // "clips" are accepted, so parameters and layers can come from nowhere but the base.
        const Json* base = Find(file, "base");
        if (!base) return file;
        CheckKeys(file, {"base", "clips"}, fileName_);
        // The name is limited to characters that cannot form a path, so the base is always looked
        // for in the same folder as this file.
        const std::string name = AsString(*base, fileName_, "base");
        if (!anim::IsSafeClipName(name))
            Fail(fileName_, "base " + Quote(name) + " may hold only letters, digits, spaces, '_' and '-'");
        const auto path = file_.parent_path() / (name + ".json");
        if (path == file_) Fail(fileName_, "names itself as its base");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            Fail(fileName_, "its base " + Quote(name) + " has no file " + path.generic_string());
        // A failure while reading the base is caught and raised again with this file's name in
        // front, so the message shows which controller asked for the base as well as what was
        // wrong in it.
        try {
            merged_ = anim::ReadJsonFile(path, path.generic_string());
            RequireObject(merged_, path.generic_string());
        } catch (const anim::LoadError& e) {
            Fail(fileName_, "its base " + Quote(name) + " cannot be read: " + e.message);
        }
        if (Find(merged_, "base")) Fail(fileName_, "its base " + Quote(name) + " has a base itself");
        if (const Json* clips = Find(file, "clips")) {
            RequireObject(*clips, fileName_ + ": clips");
            // Indexing creates a null "clips" entry when the base has none, and the next line
            // turns it into an object so the entries can be added.
            Json& into = merged_["clips"];
            if (!into.is_object()) into = Json::object();
            // Replacement is by whole clip, with no merging inside one. If the base has Idle and
            // Run and this file has Run and Jump, the result holds the base's Idle, this file's
            // Run, and Jump. Winning over clip files needs no work here, because ClipIndex tries
            // inline clips before the disk.
            for (auto it = clips->begin(); it != clips->end(); ++it)
                into[it.key()] = it.value();
        }
        return merged_;
    }

    // An inline clip {"import": "File.glb#clip", "loop": ..., "curves": ...}: bones and hips from the
    // model file, the rest (looping, root motion, curves, events) from the controller.
    std::shared_ptr<AnimationClip> ImportClip(const Json& entry, const std::string& name,
                                              const std::string& at) {
        // These keys would compete with data taken from the model, so they are refused instead of
        // being silently overwritten below.
        for (const char* own : {"length", "bones", "hips", "interpolation"})
            if (Find(entry, own))
                Fail(at, std::string("'") + own + "' comes from the imported file; remove it");
        // The unchecked dereference is valid because ClipIndex calls this method only after
        // finding "import" in the entry.
        const std::string reference = AsString(*Find(entry, "import"), at, "import");
        std::string error;
        const auto imported = ResolveImportedClip(reference, error);
        if (!imported) Fail(at, error);
        // Works on a copy, as the entry belongs to the parsed JSON that inlineClips_ points into.
        // "import" is taken out and the imported length put in, so ParseClip can treat the
        // remainder like an ordinary clip of that length.
        Json rest = entry;
        rest.erase("import");
        rest["length"] = imported->length;
        auto clip = anim::ParseClip(rest, name, at);
        // Bone and hips curves are copied in after parsing, so they replace whatever ParseClip
        // left there for an entry without "bones" or "hips".
        clip->rotations = imported->rotations;
        clip->hipsPosition = imported->hipsPosition;
        // The copied curves still carry the wrapping they were imported with. Looping is decided
        // by the controller entry, so each curve is set to match it: a looping clip 1.2 seconds
        // long gets cyclic curves with a period of 1.2.
        auto loopOver = [&](auto& curve) {
            curve.cyclic = clip->loop;
            curve.period = clip->length;
        };
        for (auto& track : clip->rotations)
            loopOver(track.curve);
        loopOver(clip->hipsPosition);
        return clip;
    }

    void ParseParameters(const Json& params) {
        // Called only for its type check; the result is the same array and is not needed.
        AsArray(params, fileName_, "parameters");
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::string at = fileName_ + ": parameter " + std::to_string(i + 1);
            const Json& p = params[i];
            RequireObject(p, at);
            CheckKeys(p, {"name", "type", "default"}, at);
            AnimatorParameter def;
            def.name = AsString(Require(p, "name", at), at, "name");
            // Two prefixes are in use: "at" gives the position in the list, for errors before the
            // name is usable, and "here" gives the name, which is easier to find in the file.
            const std::string here = fileName_ + ": parameter " + Quote(def.name);
            if (def.name.empty()) Fail(at, "'name' is empty");
            // Comes before the hash check, since equal names also have equal hashes and would
            // otherwise be reported as a collision that renaming is meant to cure.
            if (out_.FindParameter(def.name) >= 0) Fail(here, "is defined twice");
            def.nameHash = AnimatorHash(def.name);
            // Different names can still share a hash, and nameHash could then no longer tell the
            // two parameters apart. Loading stops and names both, so one can be renamed.
            for (const auto& other : out_.parameters)
                if (other.nameHash == def.nameHash)
                    Fail(here, "its name hash collides with parameter " + Quote(other.name) + "; rename one");
            const std::string type = AsString(Require(p, "type", here), here, "type");
            if (type == "float")
                def.type = AnimatorParameterType::Float;
            else if (type == "int")
                def.type = AnimatorParameterType::Int;
            else if (type == "bool")
                def.type = AnimatorParameterType::Bool;
            else if (type == "trigger")
                def.type = AnimatorParameterType::Trigger;
            else
                Fail(here, "type " + Quote(type) + " is not float, int, bool or trigger");
            if (const Json* d = Find(p, "default")) {
                // The default is read according to the declared type, which is why "type" is
                // handled first. Only the matching default field is written; the others, and all
                // of them when "default" is absent, keep their initial values.
                switch (def.type) {
                case AnimatorParameterType::Float:
                    def.defaultFloat = AsNumber(*d, here, "default");
                    break;
                case AnimatorParameterType::Int:
                    def.defaultInt = AsInt(*d, here, "default");
                    break;
                case AnimatorParameterType::Bool:
                    def.defaultBool = AsBool(*d, here, "default");
                    break;
                case AnimatorParameterType::Trigger:
                    Fail(here, "a trigger has no default (it starts unset)");
                }
            }
            // Added only once it has passed every check, so a definition is compared with earlier
            // ones and never with itself.
            out_.parameters.push_back(std::move(def));
        }
    }

    // Resolves a name to an index that is never negative, so callers can index out_.parameters
    // without testing. It accepts any type; callers that need a certain type check it themselves.
    int Parameter(const Json& v, const std::string& where, const char* field) {
        const std::string name = AsString(v, where, field);
        const int index = out_.FindParameter(name);
        if (index < 0) Fail(where, "unknown parameter " + Quote(name));
        return index;
    }

    int FloatParameter(const Json& v, const std::string& where, const char* field) {
        const int index = Parameter(v, where, field);
        const auto& p = out_.parameters[index];
        if (p.type != AnimatorParameterType::Float)
            Fail(where, "parameter " + Quote(p.name) + " is " + ParameterTypeWord(p.type) + "; " + field +
                            " needs a float");
        return index;
    }

    // Finds or loads a clip by name: inline first, then clips/NAME.json beside the controller.
    int ClipIndex(const std::string& name, const std::string& where) {
        // The first mention loads the clip and later ones return the same index: if three states
        // play "Walk", it is parsed once. Indices already handed out stay valid because clips are
        // only ever appended.
        const int existing = out_.FindClip(name);
        if (existing >= 0) return existing;
        // Checked before the name becomes part of a path, and for inline clips too, so a clip can
        // move between inline and its own file without a new name.
        if (!anim::IsSafeClipName(name))
            Fail(where, "clip name " + Quote(name) + " may hold only letters, digits, spaces, '_' and '-'");
        std::shared_ptr<AnimationClip> clip;
        const Json* inlineClip = inlineClips_ ? Find(*inlineClips_, name.c_str()) : nullptr;
        // The is_object test guards the key lookup. An inline entry of another kind goes on to
        // ParseClip, like any inline clip without an "import".
        if (inlineClip && inlineClip->is_object() && Find(*inlineClip, "import")) {
            clip = ImportClip(*inlineClip, name, fileName_ + ": clip " + Quote(name));
        } else if (inlineClip) {
            clip = anim::ParseClip(*inlineClip, name, fileName_ + ": clip " + Quote(name));
        } else {
            // The folder is taken from the controller being loaded. A base lies in that same
            // folder, so its clip files are found here as well.
            const auto path = file_.parent_path() / "clips" / (name + ".json");
            if (!std::filesystem::exists(path))
                Fail(where,
                     "unknown clip " + Quote(name) + " (not inline and no " + path.generic_string() + ")");
            const std::string at = path.generic_string();
            clip = anim::ParseClip(anim::ReadJsonFile(path, at), name, at);
        }
        // Runs for all three sources, and before the clip is stored. Clips named by states are
        // therefore checked while the layers are still being parsed, which needs the full
        // parameter list.
        CheckCurveParameters(*clip);
        out_.clips.push_back(std::move(clip));
        return static_cast<int>(out_.clips.size()) - 1;
    }

    // A float curve named like a parameter drives it, so that parameter must be a float.
    void CheckCurveParameters(const AnimationClip& clip) {
        for (const auto& track : clip.floats) {
            // A curve that matches no parameter is fine and passes untouched; only a match with a
            // parameter of another type is an error.
            const int p = out_.FindParameter(track.name);
            if (p >= 0 && out_.parameters[p].type != AnimatorParameterType::Float)
                Fail(fileName_ + ": clip " + Quote(clip.name) + ", curve " + Quote(track.name),
                     "drives parameter " + Quote(track.name) + ", which is " +
                         ParameterTypeWord(out_.parameters[p].type) + ", not a float");
        }
    }

    void ParseLayer(const Json& l, std::size_t index) {
        const std::string at0 = fileName_ + ": layer " + std::to_string(index + 1);
        RequireObject(l, at0);
        CheckKeys(l, {"name", "weight", "mask", "blending", "ikPass", "defaultState", "states", "anyState"},
                  at0);
        AnimatorLayerDef layer;
        layer.name = AsString(Require(l, "name", at0), at0, "name");
        const std::string at = fileName_ + ": layer " + Quote(layer.name);
        // Only earlier layers are in out_ at this point, because a layer is added at the very end
        // of this method. The second of two equal names is thus the one reported.
        if (out_.FindLayer(layer.name) >= 0) Fail(at, "is defined twice");
        layer.defaultWeight = anim::OptNumber(l, "weight", 1.0f, at);
        if (layer.defaultWeight < 0.0f || layer.defaultWeight > 1.0f) Fail(at, "'weight' must lie in 0..1");
        if (const Json* m = Find(l, "mask")) {
            const std::string s = AsString(*m, at, "mask");
            if (s == "fullBody")
                layer.mask = BodyMask::FullBody;
            else if (s == "upperBody")
                layer.mask = BodyMask::UpperBody;
            else
                Fail(at, "mask " + Quote(s) + " is not 'fullBody' or 'upperBody'");
        }
        // The value is checked but not stored: "override" is the only accepted mode, so writing it
        // out means the same as leaving it away.
        if (const Json* b = Find(l, "blending")) {
            const std::string s = AsString(*b, at, "blending");
            if (s != "override") Fail(at, "blending " + Quote(s) + " is not supported (only 'override')");
        }
        layer.ikPass = anim::OptBool(l, "ikPass", false, at);

        const Json& states = AsArray(Require(l, "states", at), at, "states");
        if (states.empty()) Fail(at, "'states' is empty");
        // First pass: names, so transitions may point forward.
        for (std::size_t s = 0; s < states.size(); ++s) {
            const std::string sat = at + ", state " + std::to_string(s + 1);
            RequireObject(states[s], sat);
            AnimatorStateDef def;
            def.name = AsString(Require(states[s], "name", sat), sat, "name");
            if (def.name.empty()) Fail(sat, "'name' is empty");
            def.nameHash = AnimatorHash(def.name);
            // As with parameters, the name is compared before the hash so that a plain duplicate
            // gets the clearer message. The comparison stays within this layer, so two layers may
            // each have a state called "Idle".
            for (const auto& other : layer.states) {
                if (other.name == def.name) Fail(at + ", state " + Quote(def.name), "is defined twice");
                if (other.nameHash == def.nameHash)
                    Fail(at + ", state " + Quote(def.name),
                         "its name hash collides with state " + Quote(other.name) + "; rename one");
            }
            layer.states.push_back(std::move(def));
        }
        // Second pass fills in motions and transitions. ParseState gets the layer and a reference
        // to one of its states together, which holds only because layer.states no longer grows
        // after the first pass.
        for (std::size_t s = 0; s < states.size(); ++s)
            ParseState(states[s], layer, layer.states[s], at);

        const std::string def = AsString(Require(l, "defaultState", at), at, "defaultState");
        // Stays -1 if no name matches, which the check after the loop turns into an error. State
        // names are unique here, so at most one can match.
        layer.defaultState = -1;
        for (std::size_t s = 0; s < layer.states.size(); ++s)
            if (layer.states[s].name == def) layer.defaultState = static_cast<int>(s);
        if (layer.defaultState < 0) Fail(at, "default state " + Quote(def) + " is not one of its states");

        if (const Json* any = Find(l, "anyState")) {
            const Json& list = AsArray(*any, at, "anyState");
            for (std::size_t t = 0; t < list.size(); ++t)
                layer.anyStateTransitions.push_back(ParseTransition(
                    list[t], layer, at + ", any state, transition " + std::to_string(t + 1), true));
        }
        out_.layers.push_back(std::move(layer));
    }

    void ParseState(const Json& s, const AnimatorLayerDef& layer, AnimatorStateDef& state,
                    const std::string& layerAt) {
        const std::string at = layerAt + ", state " + Quote(state.name);
        CheckKeys(s, {"name", "clip", "blend1d", "blend2d", "speed", "speedParameter", "transitions"}, at);
        const Json* clip = Find(s, "clip");
        const Json* b1 = Find(s, "blend1d");
        const Json* b2 = Find(s, "blend2d");
        // Each test adds 0 or 1, so the sum counts the motions given: none gives 0 and "clip" with
        // "blend1d" gives 2, and both are refused. The branches below can then take "blend2d" as
        // present when the other two are missing.
        if ((clip != nullptr) + (b1 != nullptr) + (b2 != nullptr) != 1)
            Fail(at, "needs exactly one motion: 'clip', 'blend1d' or 'blend2d'");
        if (clip) {
            state.motion.kind = MotionKind::Clip;
            state.motion.clip = ClipIndex(AsString(*clip, at, "clip"), at);
        } else if (b1) {
            ParseBlend1D(*b1, state.motion, at + ", blend1d");
        } else {
            ParseBlend2D(*b2, state.motion, at + ", blend2d");
        }
        state.speed = anim::OptNumber(s, "speed", 1.0f, at);
        // Left at its initial value when absent; otherwise it is the index of a parameter known to
        // be a float.
        if (const Json* sp = Find(s, "speedParameter"))
            state.speedParameter = FloatParameter(*sp, at, "speedParameter");
        if (const Json* tr = Find(s, "transitions")) {
            const Json& list = AsArray(*tr, at, "transitions");
            for (std::size_t t = 0; t < list.size(); ++t)
                state.transitions.push_back(
                    ParseTransition(list[t], layer, at + ", transition " + std::to_string(t + 1), false));
        }
    }

    void ParseBlend1D(const Json& b, Motion& m, const std::string& at) {
        RequireObject(b, at);
        CheckKeys(b, {"parameter", "children"}, at);
        m.kind = MotionKind::Blend1D;
        m.parameterX = FloatParameter(Require(b, "parameter", at), at, "parameter");
        const Json& children = AsArray(Require(b, "children", at), at, "children");
        if (children.empty()) Fail(at, "'children' is empty");
        for (std::size_t c = 0; c < children.size(); ++c) {
            const std::string cat = at + ", child " + std::to_string(c + 1);
            RequireObject(children[c], cat);
            CheckKeys(children[c], {"clip", "threshold"}, cat);
            BlendChild child;
            child.clip = ClipIndex(AsString(Require(children[c], "clip", cat), cat, "clip"), cat);
            child.threshold = AsNumber(Require(children[c], "threshold", cat), cat, "threshold");
            // Exact comparison, so thresholds that differ at all are accepted. Together with the
            // sort below this leaves the thresholds strictly increasing, with no zero-width gap
            // between neighbours.
            for (const auto& other : m.children)
                if (other.threshold == child.threshold)
                    Fail(cat, "two children share threshold " + std::to_string(child.threshold));
            m.children.push_back(child);
        }
        // Children may be written in any order: thresholds 0, 1 and 0.5 end up as 0, 0.5, 1.
        // Sorting waits until all are read, so the child numbers in error texts match the file.
        std::sort(m.children.begin(), m.children.end(),
                  [](const BlendChild& a, const BlendChild& b2) { return a.threshold < b2.threshold; });
    }

    void ParseBlend2D(const Json& b, Motion& m, const std::string& at) {
        RequireObject(b, at);
        CheckKeys(b, {"type", "parameters", "children"}, at);
        const std::string type = AsString(Require(b, "type", at), at, "type");
        if (type == "freeform")
            m.kind = MotionKind::Freeform;
        else if (type == "simpleDirectional")
            m.kind = MotionKind::SimpleDirectional;
        else
            Fail(at, "type " + Quote(type) + " is not 'freeform' or 'simpleDirectional'");
        const Json& params = AsArray(Require(b, "parameters", at), at, "parameters");
        if (params.size() != 2) Fail(at, "'parameters' must name two float parameters");
        // The order matters: the first name drives x and the second y, in line with the [x, y] of
        // each child's position.
        m.parameterX = FloatParameter(params[0], at, "parameters");
        m.parameterY = FloatParameter(params[1], at, "parameters");
        const Json& children = AsArray(Require(b, "children", at), at, "children");
        if (children.empty()) Fail(at, "'children' is empty");
        int centres = 0;
        for (std::size_t c = 0; c < children.size(); ++c) {
            const std::string cat = at + ", child " + std::to_string(c + 1);
            RequireObject(children[c], cat);
            CheckKeys(children[c], {"clip", "position"}, cat);
            BlendChild child;
            child.clip = ClipIndex(AsString(Require(children[c], "clip", cat), cat, "clip"), cat);
            const Json& pos = AsArray(Require(children[c], "position", cat), cat, "position");
            if (pos.size() != 2) Fail(cat, "'position' must be [x, y]");
            child.position = {AsNumber(pos[0], cat, "position"), AsNumber(pos[1], cat, "position")};
            // Equal positions are refused for both kinds. The direction test is for
            // simpleDirectional alone and skips children at the centre, which have no direction.
            // For example (0, 1) and (0, 2) point the same way and fail, while (0, 1) and (0, -1)
            // are opposite and pass.
            for (const auto& other : m.children) {
                if (other.position == child.position) Fail(cat, "two children share one position");
                if (m.kind == MotionKind::SimpleDirectional && glm::length(child.position) > 1e-6f &&
                    glm::length(other.position) > 1e-6f &&
                    anim::AngleBetween(glm::vec3(child.position, 0.0f), glm::vec3(other.position, 0.0f)) <
                        1e-3f)
                    Fail(cat, "simple directional blends allow one child per direction; use 'freeform'");
            }
            if (glm::length(child.position) <= 1e-6f) ++centres;
            m.children.push_back(child);
        }
        // Catches what the exact position test lets through: (0, 0) and (0.0000001, 0) are
        // different positions, yet both lie within 1e-6 of the centre and are counted.
        if (m.kind == MotionKind::SimpleDirectional && centres > 1)
            Fail(at, "more than one child at the centre");
    }

    AnimatorTransition ParseTransition(const Json& t, const AnimatorLayerDef& layer, const std::string& at0,
                                       bool any) {
        RequireObject(t, at0);
        // Only transitions from any state may say "canTransitionToSelf". On a state's own
        // transition the key is rejected here, so the read further down yields false.
        if (any)
            CheckKeys(t, {"to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"}, at0);
        else
            CheckKeys(t, {"to", "conditions", "exitTime", "duration", "offset"}, at0);
        AnimatorTransition tr;
        const std::string to = AsString(Require(t, "to", at0), at0, "to");
        const std::string at = at0 + " (to " + Quote(to) + ")";
        // Needs the names of all states in the layer, which the first pass in ParseLayer supplies;
        // a transition can therefore point at a state written later in the file. Destinations are
        // looked up in this layer only.
        for (std::size_t s = 0; s < layer.states.size(); ++s)
            if (layer.states[s].name == to) tr.destination = static_cast<int>(s);
        if (tr.destination < 0) Fail(at, "unknown destination state " + Quote(to));
        // hasExitTime is kept apart from the value because 0 is a valid exit time and differs from
        // having none. There is no upper limit, so 2.5 is accepted.
        if (const Json* e = Find(t, "exitTime")) {
            tr.hasExitTime = true;
            tr.exitTime = AsNumber(*e, at, "exitTime");
            if (tr.exitTime < 0.0f) Fail(at, "'exitTime' must not be negative");
        }
        tr.duration = anim::OptNumber(t, "duration", 0.0f, at);
        if (tr.duration < 0.0f) Fail(at, "'duration' must not be negative (seconds)");
        tr.offset = anim::OptNumber(t, "offset", 0.0f, at);
        if (tr.offset < 0.0f || tr.offset > 1.0f) Fail(at, "'offset' must lie in 0..1 (normalised time)");
        tr.canTransitionToSelf = anim::OptBool(t, "canTransitionToSelf", false, at);
        if (const Json* conds = Find(t, "conditions")) {
            const Json& list = AsArray(*conds, at, "conditions");
            for (std::size_t c = 0; c < list.size(); ++c)
                tr.conditions.push_back(ParseCondition(list[c], at + ", condition " + std::to_string(c + 1)));
        }
        // A bare {"to": "Run"} is refused, while {"to": "Run", "exitTime": 0} passes, because an
        // exit time counts even when it is zero.
        if (tr.conditions.empty() && !tr.hasExitTime)
            Fail(at, "needs conditions or an exit time (it would fire on every update)");
        return tr;
    }

    TransitionCondition ParseCondition(const Json& c, const std::string& at) {
        RequireObject(c, at);
        CheckKeys(c, {"parameter", "greater", "less", "equals", "notEquals", "is"}, at);
        TransitionCondition cond;
        cond.parameter = Parameter(Require(c, "parameter", at), at, "parameter");
        // The reference stays valid because no parameters are added once the layers are being
        // parsed.
        const AnimatorParameter& p = out_.parameters[cond.parameter];
        const std::string pat = at + ", parameter " + Quote(p.name);
        const Json* greater = Find(c, "greater");
        const Json* less = Find(c, "less");
        const Json* equals = Find(c, "equals");
        const Json* notEquals = Find(c, "notEquals");
        const Json* is = Find(c, "is");
        // Counts the tests present. More than one is always an error; whether zero is right
        // depends on the type, since a trigger takes none and every other type needs exactly one.
        const int ops = (greater != nullptr) + (less != nullptr) + (equals != nullptr) +
                        (notEquals != nullptr) + (is != nullptr);
        if (ops > 1) Fail(pat, "a condition takes one test (greater, less, equals, notEquals or is)");
        const std::string type = ParameterTypeWord(p.type); // with its article
        if (p.type == AnimatorParameterType::Trigger) {
            if (ops != 0) Fail(pat, "is a trigger; its condition takes no test");
            cond.mode = ConditionMode::Trigger;
        } else if (ops == 0) {
            Fail(pat, "is " + type + "; the condition needs a test");
        } else if (greater || less) {
            // From here on exactly one test is set. An int may be compared with a fraction, as the
            // threshold is read as a number: "greater": 2.5 on an int parameter is accepted.
            if (p.type != AnimatorParameterType::Float && p.type != AnimatorParameterType::Int)
                Fail(pat, "is " + type + "; 'greater'/'less' need a float or int");
            cond.mode = greater ? ConditionMode::Greater : ConditionMode::Less;
            cond.threshold = AsNumber(greater ? *greater : *less, pat, greater ? "greater" : "less");
        } else if (equals || notEquals) {
            // Floats are kept out of equality tests, so the compared value can be read and stored
            // as an int.
            if (p.type != AnimatorParameterType::Int)
                Fail(pat, "is " + type + "; 'equals'/'notEquals' need an int");
            cond.mode = equals ? ConditionMode::Equals : ConditionMode::NotEquals;
            cond.value = AsInt(equals ? *equals : *notEquals, pat, equals ? "equals" : "notEquals");
        } else {
            // The other four tests are ruled out by now, so "is" must be present and can be
            // dereferenced. Its value goes into the mode: "is": false becomes IsFalse, with no
            // value stored.
            if (p.type != AnimatorParameterType::Bool) Fail(pat, "is " + type + "; 'is' needs a bool");
            cond.mode = AsBool(*is, pat, "is") ? ConditionMode::IsTrue : ConditionMode::IsFalse;
        }
        return cond;
    }

    std::filesystem::path file_;
    std::string fileName_;
    AnimatorController& out_;
    // Does not own anything: it points into the caller's JSON or into merged_, so neither may
    // change or go away while clips are still being looked up. Null when there are no inline
    // clips.
    const Json* inlineClips_ = nullptr;
    // A member and not a local, because WithBase returns a reference to it and inlineClips_ may
    // point inside it for the rest of the parse.
    Json merged_; // the base file with this file's clips, when there is a base
};

} // namespace

// Parses text already in memory. The path need not be the text's source, but it still supplies the
// controller's name and the folder in which clip files and a base are looked up.
ControllerLoadResult ParseAnimatorController(std::string_view json, const std::filesystem::path& file) {
    ControllerLoadResult result;
    auto controller = std::make_shared<AnimatorController>();
    controller->name = file.stem().string();
    controller->source = file.generic_string();
    try {
        const anim::Json root = anim::ParseJsonText(json, controller->source);
        ControllerParser(file, *controller).Parse(root);
        // Reached only when the whole parse went through. After an exception the half-filled
        // controller is dropped with its last owner and result.controller stays null, which is how
        // callers recognise failure.
        result.controller = std::move(controller);
    } catch (const anim::LoadError& e) {
        result.error = e.message;
    } catch (const std::exception& e) {
        // Other exceptions, such as those from filesystem calls, do not name the controller, so
        // its path is put in front. A LoadError message is passed on as it is.
        result.error = file.generic_string() + ": " + e.what();
    }
    if (!result.controller) Log::Error("animator controller not loaded: " + result.error);
    return result;
}

// Same contract as ParseAnimatorController, but the text is read from the file first. The read
// sits inside the try block, so an unreadable file also ends as an error in the result and not as
// an exception.
ControllerLoadResult LoadAnimatorController(const std::filesystem::path& file) {
    ControllerLoadResult result;
    try {
        const std::string where = file.generic_string();
        const anim::Json root = anim::ReadJsonFile(file, where);
        auto controller = std::make_shared<AnimatorController>();
        controller->name = file.stem().string();
        controller->source = where;
        ControllerParser(file, *controller).Parse(root);
        result.controller = std::move(controller);
    } catch (const anim::LoadError& e) {
        result.error = e.message;
    } catch (const std::exception& e) {
        result.error = file.generic_string() + ": " + e.what();
    }
    if (!result.controller) Log::Error("animator controller not loaded: " + result.error);
    return result;
}

// The words include their article so that messages can be joined directly, as in "is an int; 'is'
// needs a bool".
const char* ParameterTypeWord(AnimatorParameterType t) {
    switch (t) {
    case AnimatorParameterType::Float:
        return "a float";
    case AnimatorParameterType::Int:
        return "an int";
    case AnimatorParameterType::Bool:
        return "a bool";
    case AnimatorParameterType::Trigger:
        return "a trigger";
    }
    // Reached only by a value outside the enumerators; the switch has no default label and each
    // case returns.
    return "?";
}

} // namespace vorn

// Clip files: strict parsing into AnimationClip (see AnimationClip.h for the format).

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/internal/AnimMath.h"
#include "engine/animation/internal/Loaders.h"
#include "engine/platform/Log.h"

namespace vorn::anim {

namespace {

// Turns JSON text or a JSON file into an AnimationClip, refusing input that breaks the format.
// LoadAnimationClip and ParseAnimationClip differ only in where the text comes from; both hand a
// reader to ParseClipFrom, which passes the parsed JSON to ParseClip. ParseClip reads the
// clip-wide settings first, since the hips, bone and curve tracks copy them, and sends each track
// through TrackKeys and ReadKey. An error anywhere leaves by exception, and ParseClipFrom turns it
// into error text and a log entry.
CurveInterpolation ParseInterpolation(const Json& v, const std::string& where) {
    const std::string s = AsString(v, where, "interpolation");
    if (s == "linear") return CurveInterpolation::Linear;
    if (s == "hermite") return CurveInterpolation::Hermite;
    Fail(where, "interpolation " + Quote(s) + " is not 'linear' or 'hermite'");
}

// A track is either a bare key list or {"interpolation", "format", "keys"}; returns the key list.
const Json& TrackKeys(const Json& track, CurveInterpolation& interpolation, bool* quaternion,
                      const std::string& where) {
    // A bare list leaves interpolation and the quaternion flag at the values the caller set. The
    // result refers into the parsed JSON, which must outlive its use.
    if (track.is_array()) return track;
    if (!track.is_object())
        Fail(where, std::string("expected a key list or an object, found ") + TypeName(track));
    // Only bone tracks pass a quaternion flag, so only they may carry "format".
    if (quaternion)
        CheckKeys(track, {"interpolation", "format", "keys"}, where);
    else
        CheckKeys(track, {"interpolation", "keys"}, where);
    if (const Json* i = Find(track, "interpolation")) interpolation = ParseInterpolation(*i, where);
    if (quaternion) {
        if (const Json* f = Find(track, "format")) {
            const std::string s = AsString(*f, where, "format");
            if (s == "quaternion")
                *quaternion = true;
            else if (s != "euler")
                Fail(where, "format " + Quote(s) + " is not 'euler' or 'quaternion'");
        }
    }
    return AsArray(Require(track, "keys", where), where, "keys");
}

// Reads key k as [t, v0, v1, ...] with exactly `count` values; checks the time order and range.
float ReadKey(const Json& key, std::size_t k, std::size_t count, float length, float previous, float* out,
              const std::string& where) {
    const std::string at = where + ", key " + std::to_string(k + 1);
    if (!key.is_array() || key.size() != count + 1)
        Fail(at, "expected [time" +
                     std::string(count == 1 ? ", value" : ", " + std::to_string(count) + " values") +
                     "], found " + key.dump());
    const float t = AsNumber(key[0], at, "time");
    // The small tolerance admits end keys that rounding pushed past the length: in a 1.5 s clip,
    // 1.50005 is still accepted.
    if (t < 0.0f || t > length + 1e-4f)
        Fail(at, "time " + std::to_string(t) + " is outside the clip (0.." + std::to_string(length) + ")");
    // Times must rise strictly, so duplicates are refused too. The first key has no predecessor,
    // and its previous value is ignored.
    if (k > 0 && !(t > previous)) Fail(at, "time " + std::to_string(t) + " is not after the previous key");
    for (std::size_t i = 0; i < count; ++i)
        out[i] = AsNumber(key[i + 1], at, "value");
    return t;
}

// The two arrays run in parallel, times[i] belonging to values[i], so they are sized and filled
// together.
template <class T> void Reserve(Curve<T>& c, std::size_t n) {
    c.times.reserve(n);
    c.values.reserve(n);
}

} // namespace

// Builds the whole clip or throws, so a caller does not receive a half-filled one. `where`
// prefixes the error messages and `name` is stored unchanged.
std::shared_ptr<AnimationClip> ParseClip(const Json& json, const std::string& name,
                                         const std::string& where) {
    RequireObject(json, where);
    CheckKeys(json,
              {"length", "loop", "rootMotion", "rootRotation", "interpolation", "hips", "bones", "curves",
               "events"},
              where);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = AsNumber(Require(json, "length", where), where, "length");
    // Sampling divides event times by the length, so zero must not get through.
    if (!(clip->length > 0.0f)) Fail(where, "'length' must be above 0 seconds");
    clip->loop = OptBool(json, "loop", false, where);
    clip->rootMotion = OptBool(json, "rootMotion", false, where);
    // On by default, but it takes effect during sampling only together with rootMotion.
    clip->rootRotation = OptBool(json, "rootRotation", true, where);
    // The clip-wide choice is a starting value that a track's own "interpolation" replaces.
    CurveInterpolation defaultInterp = CurveInterpolation::Linear;
    if (const Json* i = Find(json, "interpolation")) defaultInterp = ParseInterpolation(*i, where);

    // Copies looping and length into the curve, which is why both have to be read before the first
    // track.
    auto setup = [&](auto& curve, CurveInterpolation interp) {
        curve.interpolation = interp;
        curve.cyclic = clip->loop;
        curve.period = clip->length;
    };

    // Hips are optional. If absent the curve stays empty, and sampling then adds no hips position
    // and takes the ground position from the binding's startHips.
    if (const Json* hips = Find(json, "hips")) {
        const std::string at = where + ", hips";
        CurveInterpolation interp = defaultInterp;
        const Json& keys = TrackKeys(*hips, interp, nullptr, at);
        if (keys.empty()) Fail(at, "needs at least one key");
        setup(clip->hipsPosition, interp);
        Reserve(clip->hipsPosition, keys.size());
        float prev = 0.0f;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            float v[3];
            prev = ReadKey(keys[k], k, 3, clip->length, prev, v, at);
            clip->hipsPosition.times.push_back(prev);
            clip->hipsPosition.values.emplace_back(v[0], v[1], v[2]);
        }
    }

    if (const Json* bones = Find(json, "bones")) {
        RequireObject(*bones, where + ", bones");
        for (auto it = bones->begin(); it != bones->end(); ++it) {
            const std::string at = where + ", bone " + Quote(it.key());
            const auto bone = HumanBodyBoneFromName(it.key());
            if (!bone) Fail(at, "not a humanoid bone name (e.g. 'LeftUpperArm')");
            CurveInterpolation interp = defaultInterp;
            // Stays false for a bare key list, so its three values are read as Euler degrees.
            bool quaternion = false;
            const Json& keys = TrackKeys(it.value(), interp, &quaternion, at);
            if (keys.empty()) Fail(at, "needs at least one key");
            BoneRotationTrack track;
            track.bone = *bone;
            setup(track.curve, interp);
            Reserve(track.curve, keys.size());
            float prev = 0.0f;
            for (std::size_t k = 0; k < keys.size(); ++k) {
                float v[4];
                glm::quat q;
                if (quaternion) {
                    prev = ReadKey(keys[k], k, 4, clip->length, prev, v, at);
                    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
                    // Checked before the division below, since a zero quaternion has no direction
                    // to normalise.
                    if (len < 1e-6f)
                        Fail(at + ", key " + std::to_string(k + 1), "quaternion has zero length");
                    // The file stores x, y, z, w while the glm constructor takes w first. Dividing
                    // by the length accepts unnormalised input: [0, 0, 0, 2] becomes the identity
                    // (w = 1).
                    q = glm::quat(v[3] / len, v[0] / len, v[1] / len, v[2] / len);
                } else {
                    prev = ReadKey(keys[k], k, 3, clip->length, prev, v, at);
                    q = EulerDegrees(v[0], v[1], v[2]);
                }
                // Keep consecutive keys in one hemisphere so blending takes the short way.
                if (!track.curve.values.empty()) q = Align(q, track.curve.values.back());
                track.curve.times.push_back(prev);
                track.curve.values.push_back(q);
            }
            clip->rotations.push_back(std::move(track));
        }
        // Orders tracks by bone value instead of by name. Bindings address tracks by position
        // (trackBones[k] goes with rotations[k]), so the order must not change once a clip is
        // bound.
        std::sort(clip->rotations.begin(), clip->rotations.end(),
                  [](const auto& a, const auto& b) { return a.bone < b.bone; });
    }

    if (const Json* curves = Find(json, "curves")) {
        RequireObject(*curves, where + ", curves");
        for (auto it = curves->begin(); it != curves->end(); ++it) {
            const std::string at = where + ", curve " + Quote(it.key());
            CurveInterpolation interp = defaultInterp;
            const Json& keys = TrackKeys(it.value(), interp, nullptr, at);
            if (keys.empty()) Fail(at, "needs at least one key");
            FloatTrack track;
            track.name = it.key();
            // Computed from the stored name, so the two have to be changed together.
            track.nameHash = AnimatorHash(track.name);
            setup(track.curve, interp);
            Reserve(track.curve, keys.size());
            float prev = 0.0f;
            for (std::size_t k = 0; k < keys.size(); ++k) {
                float v[1];
                prev = ReadKey(keys[k], k, 1, clip->length, prev, v, at);
                track.curve.times.push_back(prev);
                track.curve.values.push_back(v[0]);
            }
            clip->floats.push_back(std::move(track));
        }
    }

    if (const Json* events = Find(json, "events")) {
        const Json& list = AsArray(*events, where, "events");
        for (std::size_t e = 0; e < list.size(); ++e) {
            const std::string at = where + ", event " + std::to_string(e + 1);
            const Json& ev = list[e];
            RequireObject(ev, at);
            CheckKeys(ev, {"time", "function", "float", "int", "string"}, at);
            AnimationEvent out;
            out.time = AsNumber(Require(ev, "time", at), at, "time");
            if (out.time < 0.0f || out.time > clip->length + 1e-4f)
                Fail(at, "time " + std::to_string(out.time) + " is outside the clip (0.." +
                             std::to_string(clip->length) + ")");
            out.function = AsString(Require(ev, "function", at), at, "function");
            if (out.function.empty()) Fail(at, "'function' is empty");
            // Each argument found overwrites the kind set before it, so the count is what exposes
            // an event with two. With none, the argument kind keeps its default.
            int arguments = 0;
            if (const Json* f = Find(ev, "float")) {
                out.argument = EventArgument::Float;
                out.floatValue = AsNumber(*f, at, "float");
                ++arguments;
            }
            if (const Json* i = Find(ev, "int")) {
                out.argument = EventArgument::Int;
                out.intValue = AsInt(*i, at, "int");
                ++arguments;
            }
            if (const Json* s = Find(ev, "string")) {
                out.argument = EventArgument::String;
                out.stringValue = AsString(*s, at, "string");
                ++arguments;
            }
            if (arguments > 1) Fail(at, "an event takes at most one argument (float, int or string)");
            clip->events.push_back(std::move(out));
        }
        // Stable, so events at the same time keep their order in the file; CollectEvents also
        // preserves arrival order for equal times.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const auto& a, const auto& b) { return a.time < b.time; });
    }
    return clip;
}

Json ParseJsonText(std::string_view text, const std::string& where) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // The more specific exception has to be caught first, as it alone carries the byte
        // position.
        Fail(where, "not valid JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const Json::exception& e) { // a number past the double range
        Fail(where, std::string("not valid JSON (") + e.what() + ")");
    }
}

Json ReadJsonFile(const std::filesystem::path& file, const std::string& where) {
    // Binary mode keeps line endings untranslated, so the byte position in a parse error matches
    // the file on disk.
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(where, "cannot open the file");
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gets this far as empty text and is then refused as invalid JSON.
    return ParseJsonText(text.str(), where);
}

// Accepts 1 to 128 characters from ASCII letters, digits, space, underscore and hyphen. Dots and
// slashes are refused, so a name cannot hold a path or an extension.
bool IsSafeClipName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == ' ' || c == '_' || c == '-';
        if (!ok) return false;
    }
    // The length check above guarantees that front and back exist.
    return name.front() != ' ' && name.back() != ' ';
}

} // namespace vorn::anim

namespace vorn {

namespace {
// Shared frame of both entry points. `read` runs inside the try block, so a file that cannot be
// opened ends up in result.error just like a malformed clip.
template <class ReadJson> ClipLoadResult ParseClipFrom(const std::filesystem::path& file, ReadJson&& read) {
    ClipLoadResult result;
    try {
        const std::string where = file.generic_string();
        const anim::Json json = read(where);
        // The clip is named after the file without its last extension: "run.json" gives "run".
        result.clip = anim::ParseClip(json, file.stem().string(), where);
    } catch (const anim::LoadError& e) {
        result.error = e.message;
    } catch (const std::exception& e) {
        // Other exceptions do not know the file, so its path is put in front here.
        result.error = file.generic_string() + ": " + e.what();
    }
    // A null clip is the sign of failure; on success the error text is left untouched.
    if (!result.clip) Log::Error("animation clip not loaded: " + result.error);
    return result;
}
} // namespace

ClipLoadResult LoadAnimationClip(const std::filesystem::path& file) {
    return ParseClipFrom(file, [&](const std::string& where) { return anim::ReadJsonFile(file, where); });
}

// The path is not opened here. It supplies the clip's name and the prefix of error messages.
ClipLoadResult ParseAnimationClip(std::string_view json, const std::filesystem::path& file) {
    return ParseClipFrom(file, [&](const std::string& where) { return anim::ParseJsonText(json, where); });
}

} // namespace vorn

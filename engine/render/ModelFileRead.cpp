// Reading rigged models through the importer (see ModelFile.h for the rules).

#include "engine/render/ModelFile.h"

#include "engine/render/detail/ImportGuard.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Retarget.h"
#include "engine/render/detail/GltfCheck.h"

namespace vorn {
namespace {

// SortByPType splits meshes by primitive type, and together with the remove setting in
// ConfigureImporter it drops points and lines. LimitBoneWeights takes its limit of four from there
// as well.
constexpr unsigned kImportFlags = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_GenUVCoords |
                                  aiProcess_SortByPType | aiProcess_ValidateDataStructure |
                                  aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights;
// Bounds the recursion of MarkSkeleton, and so of Collect, which walks the same tree afterwards.
constexpr int kMaxDepth = 512;
constexpr double kMaxClipSeconds = 3600.0; // a take of an hour; longer is a damaged file

void ConfigureImporter(Assimp::Importer& importer) {
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);
}

// Our axes from the file's: mirror x (an asset's front, +Z, stays our forward).
glm::vec3 Mirror(const aiVector3D& v) {
    return {-v.x, v.y, v.z};
}
// Mirroring x keeps turns about x and reverses those about y and z: +90 degrees about y becomes
// -90, while +90 about x stays as it is.
glm::quat Mirror(const aiQuaternion& q) {
    return glm::normalize(glm::quat(q.w, q.x, -q.y, -q.z));
}
glm::mat4 ToGlm(const aiMatrix4x4& m) {
    // aiMatrix4x4 is row-major (a1..a4 the first row); glm is column-major.
    return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4,
                     m.d4);
}
// The same linear map in our axes: C * M * C with C = diag(-1, 1, 1).
glm::mat4 MirrorMatrix(const glm::mat4& m) {
    // C is its own inverse, so this is a change of axes. The first row and the first column change
    // sign except where they cross: a translation of (2, 0, 0) becomes (-2, 0, 0), and the
    // determinant stays the same.
    const glm::mat4 c = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
    return c * m * c;
}
glm::mat4 ToMatrix(const RigidTransform& t) {
    return glm::translate(glm::mat4(1.0f), t.position) * glm::mat4_cast(t.rotation);
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// Drops the scale of a world matrix but keeps its effect on the position: a bone 100 units up
// under a parent scaled by 0.01 ends at height 1. That is why it takes world matrices and not
// local ones.
RigidTransform RigidOf(const aiMatrix4x4& world) {
    aiVector3D scaling, position;
    aiQuaternion rotation;
    world.Decompose(scaling, rotation, position);
    return {Mirror(position), Mirror(rotation)};
}

// Holds the state of one read. ReadSkeleton must come first, as it fills nodes, index and
// restWorld, which ReadSkin and ReadClips look up; ReadClips also needs the retarget that Read
// sets before it. The scene and the options are held by reference and must outlive the reader.
struct Reader {
    Reader(const aiScene& s, std::string f, const ModelReadOptions& o, std::filesystem::path dir)
        : scene(s), file(std::move(f)), options(o), folder(std::move(dir)) {}

    const aiScene& scene;
    const std::string file;
    const ModelReadOptions& options;
    const std::filesystem::path folder; // where texture files may sit; empty for bytes in memory
    std::string fault;
    bool faultIsWhole = false; // `fault` is a whole message that names the file itself

    // nodes[i], restWorld[i] and bone i of the skeleton are the same bone; Collect appends to all
    // three together.
    std::vector<const aiNode*> nodes;           // skeleton order
    std::unordered_map<std::string, int> index; // node name -> bone
    std::vector<aiMatrix4x4> restWorld;         // file space
    aiMatrix4x4 rootWorld;                      // the scene root's own transform (not a bone)
    aiMatrix4x4 unit;                           // the file's unit to metres, above the root

    // Returns false so that callers can return it directly. The first fault wins, so later
    // failures on the way out do not hide the cause.
    bool Fail(std::string why) {
        if (fault.empty()) fault = std::move(why);
        return false;
    }

    // Marks the nodes on the path from the root to every bone, and the bones' own subtrees.
    bool MarkSkeleton(const aiNode* node, const std::unordered_map<std::string, bool>& bones, int depth,
                      std::unordered_map<const aiNode*, bool>& keep, bool underBone) {
        // The result tells whether this node is kept. False can also mean a fault, so callers have
        // to look at `fault` as well.
        if (depth > kMaxDepth) return Fail("has nodes nested deeper than " + std::to_string(kMaxDepth));
        const bool isBone = bones.count(node->mName.C_Str()) > 0;
        // Below a bone, nodes without meshes are kept as bones too; a node with a mesh is kept
        // only if something beneath it is.
        bool any = isBone || (underBone && node->mNumMeshes == 0);
        for (unsigned i = 0; i < node->mNumChildren; ++i) {
            // The upward links must agree with the downward ones, because WorldAbove climbs
            // through mParent.
            if (!node->mChildren[i] || node->mChildren[i]->mParent != node)
                return Fail("has a broken node tree below '" + std::string(node->mName.C_Str()) + "'");
            if (MarkSkeleton(node->mChildren[i], bones, depth + 1, keep, underBone || isBone)) any = true;
            if (!fault.empty()) return false;
        }
        // A kept child makes its parent kept, so a node left out has no bones beneath it.
        if (any) keep[node] = true;
        return any;
    }

    void Collect(const aiNode* node, int parent, const aiMatrix4x4& parentWorld,
                 const std::unordered_map<const aiNode*, bool>& keep, Skeleton& s) {
        const aiMatrix4x4 world = parentWorld * node->mTransformation;
        int self = parent;
        if (keep.count(node)) {
            const RigidTransform w = RigidOf(world);
            const RigidTransform pw = parent < 0 ? RigidTransform{} : RigidOf(restWorld[parent]);
            // The local rest pose is the step between two rigid world poses, so node scales are
            // already inside the positions: a parent at height 1 and a child at 1.5 give a local
            // offset of 0.5.
            self = s.AddBone(node->mName.C_Str(), parent, pw.Inverse() * w);
            nodes.push_back(node);
            restWorld.push_back(world);
            index[node->mName.C_Str()] = self;
        }
        for (unsigned i = 0; i < node->mNumChildren && fault.empty(); ++i)
            Collect(node->mChildren[i], self, world, keep, s);
    }

    bool ReadSkeleton(ModelFile& out) {
        // Used as a set: meshes often share bones, and the name is what ties a mesh's bone to its
        // node. The value is not read.
        std::unordered_map<std::string, bool> bones;
        for (unsigned m = 0; m < scene.mNumMeshes; ++m)
            for (unsigned b = 0; b < scene.mMeshes[m]->mNumBones; ++b)
                bones[scene.mMeshes[m]->mBones[b]->mName.C_Str()] = true;
        if (bones.empty()) return Fail("has no skeleton (no mesh is skinned)");
        std::unordered_map<const aiNode*, bool> keep;
        const aiNode* root = scene.mRootNode;
        float metres = 1.0f;
        std::string why;
        if (!detail::ImportedUnitScale(scene, metres, why)) return Fail(why);
        // Applied above the root, so it scales every world position once: with a factor of 0.01, a
        // bone at 100 lands at 1.
        aiMatrix4x4::Scaling(aiVector3D(metres), unit);
        rootWorld = unit * root->mTransformation;
        // The walk starts at the root's children, so the scene root itself does not become a bone;
        // its transform enters through rootWorld.
        for (unsigned i = 0; i < root->mNumChildren && fault.empty(); ++i)
            MarkSkeleton(root->mChildren[i], bones, 1, keep, false);
        if (!fault.empty()) return false;
        // With at most 255 bones the highest index is 254, which fits the 8-bit bone indices
        // ReadSkin stores.
        if (keep.size() > static_cast<std::size_t>(kMaxModelBones))
            return Fail("has " + std::to_string(keep.size()) + " bones; at most " +
                        std::to_string(kMaxModelBones) + " are supported");
        auto skeleton = std::make_shared<Skeleton>();
        for (unsigned i = 0; i < root->mNumChildren; ++i)
            Collect(root->mChildren[i], -1, rootWorld, keep, *skeleton);
        // From here on every bone name of every mesh is known to be in `index`, which is why
        // ReadSkin can use index.at. A name carried only by the scene root is refused here.
        for (const auto& [name, unused] : bones)
            if (!index.count(name)) return Fail("skins to a bone '" + name + "' that no node carries");
        // Testing w is enough for NaN in the rotation: normalising divides by the length, which a
        // NaN in one component makes NaN for all.
        for (const RigidTransform& t : skeleton->rest)
            if (!Finite(t.position) || !std::isfinite(t.rotation.w))
                return Fail("has a bone transform that is not a finite number");
        if (const std::string bad = skeleton->Validate(); !bad.empty()) return Fail(bad);
        out.skeleton = std::move(skeleton);
        return true;
    }

    bool ReadSkin(ModelFile& out) {
        const Skeleton& s = *out.skeleton;
        std::vector<glm::vec3> vertices, normals;
        std::vector<glm::vec2> uvs;
        std::map<unsigned, std::vector<std::uint32_t>> byMaterial;
        std::vector<bool> bound(s.BoneCount(), false);
        // Starting values for bones that no mesh skins: the inverse of their rigid rest pose.
        // Bones that are skinned get theirs replaced in the mesh loop.
        out.inverseBind.assign(s.BoneCount(), glm::mat4(1.0f));
        for (int b = 0; b < s.BoneCount(); ++b)
            out.inverseBind[b] = glm::inverse(ToMatrix(RigidOf(restWorld[b])));
        std::vector<glm::u8vec4> indices;
        std::vector<glm::vec4> weights;
        for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
            const aiMesh* mesh = scene.mMeshes[m];
            if (mesh->mNumBones == 0 || mesh->mNumFaces == 0 ||
                !(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
                continue;
            const std::string meshName = mesh->mName.C_Str();
            // Checked before the arrays grow, and over the sum of all skinned meshes, not for each
            // mesh alone.
            if (vertices.size() + mesh->mNumVertices > options.maxVertices)
                return Fail("has more than " + std::to_string(options.maxVertices) + " vertices");
            // The mesh's bind space, taken from its first bone: bind positions in model space.
            const aiBone* first = mesh->mBones[0];
            // The offset matrix takes mesh space to the bone's space at bind, and restWorld takes
            // that to file space, so the product places the mesh where its first bone at rest
            // would carry it.
            const aiMatrix4x4 bindOfMesh = restWorld[index.at(first->mName.C_Str())] * first->mOffsetMatrix;
            aiMatrix4x4 toMesh = bindOfMesh;
            toMesh.Inverse();
            aiMatrix3x3 normalMatrix(bindOfMesh);
            const bool mirrored = normalMatrix.Determinant() < 0;
            // Normals need the inverse transpose to stay perpendicular under uneven scale: where
            // positions stretch by 2 along x, normals shrink by 0.5 along x before they are
            // normalised.
            normalMatrix.Inverse().Transpose();
            // All meshes are merged into one vertex array. If the first mesh has 100 vertices,
            // vertex 0 of the second is vertex 100 here, and its face (0, 1, 2) becomes (100, 102,
            // 101) when the bind space is not mirrored.
            const auto base = static_cast<std::uint32_t>(vertices.size());
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const glm::vec3 p = Mirror(bindOfMesh * mesh->mVertices[v]);
                // Used as it stands when the mesh has no normals, so that the normals stay as many
                // as the positions. Missing texture coordinates are filled with zeros for the same
                // reason.
                glm::vec3 n{0, 1, 0};
                if (mesh->HasNormals()) {
                    aiVector3D fn = normalMatrix * mesh->mNormals[v];
                    fn.Normalize();
                    n = Mirror(fn);
                }
                if (!Finite(p) || !Finite(n))
                    return Fail("has a vertex that is not a finite number (mesh '" + meshName + "')");
                vertices.push_back(p);
                normals.push_back(n);
                uvs.push_back(mesh->HasTextureCoords(0)
                                  ? glm::vec2(mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y)
                                  : glm::vec2(0.0f));
            }
            indices.resize(vertices.size(), glm::u8vec4(0));
            weights.resize(vertices.size(), glm::vec4(0.0f));
            // Counts the influence slots filled so far for each vertex of this mesh. Weights
            // arrive grouped by bone, so a vertex's slots fill up across several turns of the loop
            // below.
            std::vector<int> used(mesh->mNumVertices, 0);
            for (unsigned b = 0; b < mesh->mNumBones; ++b) {
                const aiBone* bone = mesh->mBones[b];
                const int at = index.at(bone->mName.C_Str());
                // Bind differs from rest where the file says so: fold that into the inverse bind.
                if (!bound[at]) {
                    // Goes from model space back to the mesh, into the bone at bind, and out again
                    // through the bone's rest pose. When bind and rest agree this is the identity;
                    // for the mesh's first bone it is by construction.
                    const glm::mat4 k = ToGlm(restWorld[at] * bone->mOffsetMatrix * toMesh);
                    // With the bone at rest its rigid pose cancels the inverse on the left and
                    // only the mirrored k remains, so the skin shows the file's rest pose. The
                    // scale that RigidOf drops survives inside k.
                    out.inverseBind[at] = glm::inverse(ToMatrix(RigidOf(restWorld[at]))) * MirrorMatrix(k);
                    // The importer's Inverse fills a matrix of zero determinant with NaN, so a
                    // bind space that cannot be inverted surfaces here or, earlier, in the
                    // normals.
                    if (!Finite(out.inverseBind[at]))
                        return Fail("has a bind matrix that is not invertible (bone '" +
                                    std::string(bone->mName.C_Str()) + "')");
                    bound[at] = true;
                }
                for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                    const aiVertexWeight& vw = bone->mWeights[w];
                    // The vertex number has to be checked before it indexes `used` and the arrays
                    // offset by `base`.
                    if (vw.mVertexId >= mesh->mNumVertices || !std::isfinite(vw.mWeight) || vw.mWeight < 0)
                        return Fail("has a bad bone weight (mesh '" + meshName + "', bone '" +
                                    bone->mName.C_Str() + "')");
                    int& k = used[vw.mVertexId];
                    if (k >= 4) continue; // the importer keeps the four strongest
                    // Unused slots keep bone 0 with weight 0, so they add nothing to the vertex.
                    indices[base + vw.mVertexId][k] = static_cast<std::uint8_t>(at);
                    weights[base + vw.mVertexId][k] = vw.mWeight;
                    ++k;
                }
            }
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const glm::vec4& w = weights[base + v];
                // A vertex that no bone holds sums to 0 and is refused. A sum of 0.995 passes and
                // is stored unchanged; 0.98 fails. The number in the message counts within the
                // mesh as imported.
                const float sum = w.x + w.y + w.z + w.w;
                if (std::abs(sum - 1.0f) > 0.01f)
                    return Fail("has vertex " + std::to_string(v) + " of mesh '" + meshName +
                                "' with bone weights summing to " + std::to_string(sum) +
                                " (they must sum to 1)");
            }
            // Meshes that share a material end up in one list, hence one sub-mesh. The map is
            // sorted by material index, so the order of sub-meshes is the same on every read.
            auto& list = byMaterial[mesh->mMaterialIndex];
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                if (face.mNumIndices != 3) continue;
                const std::uint32_t a = face.mIndices[0], b = face.mIndices[1], c = face.mIndices[2];
                // Checked against the mesh's own count, before `base` is added; afterwards a bad
                // index could point at a vertex of another mesh.
                if (a >= mesh->mNumVertices || b >= mesh->mNumVertices || c >= mesh->mNumVertices)
                    return Fail("has a face index out of range (mesh '" + meshName + "')");
                // The mirror turns faces inside out; a mirrored bind space turns them back.
                if (mirrored)
                    list.insert(list.end(), {base + a, base + b, base + c});
                else
                    list.insert(list.end(), {base + a, base + c, base + b});
            }
        }
        if (vertices.empty()) return Fail("has no skinned triangles");
        MeshFilePart part;
        part.name = out.name;
        part.mesh.name = out.name;
        part.mesh.SetVertices(std::move(vertices));
        part.mesh.SetNormals(std::move(normals));
        part.mesh.SetUVs(std::move(uvs));
        int subMesh = 0;
        for (auto& [material, list] : byMaterial) {
            // Skipping empty lists before either step keeps materials[i] paired with sub-mesh i:
            // file materials 2 and 5 become sub-meshes 0 and 1.
            if (list.empty()) continue;
            MeshFileMaterial read;
            std::string why;
            if (!detail::ReadImportedMaterial(scene, material, folder, read, why)) return Fail(why);
            part.materials.push_back(std::move(read));
            part.mesh.SetTriangles(std::move(list), subMesh++);
        }
        part.mesh.RecalculateBounds();
        // Has to come before the moves below, which empty both vectors.
        part.mesh.SetSkin(indices, weights);
        out.body = std::move(part);
        out.boneIndices = std::move(indices);
        out.boneWeights = std::move(weights);
        return true;
    }

    // Needs at least one key, in order of time. Times before the first key or after the last give
    // that key's value. With keys at 10 and 20, t = 15 gives f = 0.5.
    static aiVector3D Lerp(const aiVectorKey* keys, unsigned n, double t) {
        if (t <= keys[0].mTime || n == 1) return keys[0].mValue;
        for (unsigned k = 1; k < n; ++k)
            if (t <= keys[k].mTime) {
                const double span = keys[k].mTime - keys[k - 1].mTime;
                // The search leaves t above the earlier key, so a span that is not positive comes
                // from a time that is no number; the later key is then taken whole.
                const float f = span > 0 ? static_cast<float>((t - keys[k - 1].mTime) / span) : 1.0f;
                return keys[k - 1].mValue + (keys[k].mValue - keys[k - 1].mValue) * f;
            }
        return keys[n - 1].mValue;
    }
    // Same search and clamping as Lerp, but blended along the arc between the two rotations and
    // normalised again.
    static aiQuaternion Slerp(const aiQuatKey* keys, unsigned n, double t) {
        if (t <= keys[0].mTime || n == 1) return keys[0].mValue;
        for (unsigned k = 1; k < n; ++k)
            if (t <= keys[k].mTime) {
                const double span = keys[k].mTime - keys[k - 1].mTime;
                const float f = span > 0 ? static_cast<float>((t - keys[k - 1].mTime) / span) : 1.0f;
                aiQuaternion q;
                aiQuaternion::Interpolate(q, keys[k - 1].mValue, keys[k].mValue, f);
                return q.Normalize();
            }
        return keys[n - 1].mValue;
    }

    bool ReadClips(ModelFile& out) {
        const Skeleton& s = *out.skeleton;
        for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
            const aiAnimation* anim = scene.mAnimations[a];
            std::string name = anim->mName.C_Str();
            // Keeps what follows the last bar: "Armature|walk" becomes "walk". If nothing is left,
            // the first animation is called "Take 1".
            if (const size_t bar = name.find_last_of('|'); bar != std::string::npos)
                name = name.substr(bar + 1);
            if (name.empty()) name = "Take " + std::to_string(a + 1);
            std::vector<const aiNodeAnim*> channel(s.BoneCount(), nullptr);
            for (unsigned c = 0; c < anim->mNumChannels; ++c) {
                const aiNodeAnim* ch = anim->mChannels[c];
                const auto found = index.find(ch->mNodeName.C_Str());
                // Runs before the humanoid test below, so an animation of a node that is no bone
                // fails the file even when no clips are made. The scene root is not in `index`
                // either.
                if (found == index.end())
                    return Fail("has an animation '" + name + "' that moves '" + ch->mNodeName.C_Str() +
                                "', which is no bone of the skeleton");
                channel[found->second] = ch;
            }
            if (!s.retarget) continue; // clips need the humanoid map (see humanoidError)
            // A missing, negative or non-finite tick rate falls back to 25 ticks per second, and a
            // duration of that kind to 0.
            const double tps = std::isfinite(anim->mTicksPerSecond) && anim->mTicksPerSecond > 0
                                   ? anim->mTicksPerSecond
                                   : 25.0;
            const double duration =
                std::isfinite(anim->mDuration) && anim->mDuration > 0 ? anim->mDuration : 0.0;
            const double length = duration / tps;
            if (!std::isfinite(length) || length > kMaxClipSeconds)
                return Fail("has an animation '" + name + "' lasting " + std::to_string(length) +
                            " s; at most " + std::to_string(static_cast<int>(kMaxClipSeconds)) +
                            " s are read");
            const float seconds = static_cast<float>(length);
            const float rate = std::clamp(options.sampleRate, 1.0f, 240.0f);
            // One second at 30 per second gives 31 samples, counting both ends. An hour would need
            // 108001 and is held at 100000, which spaces the samples wider and does not cut the
            // clip. The length test above keeps the cast to int in range.
            const int samples =
                std::clamp(static_cast<int>(std::ceil(length * static_cast<double>(rate))) + 1, 2, 100000);
            auto clip = std::make_shared<AnimationClip>();
            clip->name = name;
            // An animation without duration becomes a still clip one sample step long, with two
            // samples of the same pose.
            clip->length = std::max(seconds, 1.0f / rate);
            clip->rotations.resize(kHumanBodyBoneCount);
            for (int h = 0; h < kHumanBodyBoneCount; ++h)
                clip->rotations[h].bone = static_cast<HumanBodyBones>(h);
            std::vector<aiMatrix4x4> world(s.BoneCount());
            SkeletonPose pose;
            pose.local.resize(s.BoneCount());
            CanonicalPose canonical;
            std::vector<RigidTransform> scratch;
            for (int k = 0; k < samples; ++k) {
                // At least two samples keep the divisor above zero, and the last one falls on the
                // end of the clip.
                const float t = clip->length * static_cast<float>(k) / static_cast<float>(samples - 1);
                // The clip can be longer than the animation because of the minimum length, so the
                // time is held at the last tick.
                const double ticks = std::min(static_cast<double>(t) * tps, duration);
                for (int b = 0; b < s.BoneCount(); ++b) {
                    aiMatrix4x4 local = nodes[b]->mTransformation;
                    if (const aiNodeAnim* ch = channel[b]) {
                        aiVector3D scaling, position;
                        aiQuaternion rotation;
                        // The node's own transform supplies whatever the channel has no keys for:
                        // a channel with rotation keys alone keeps the node's position and scale.
                        local.Decompose(scaling, rotation, position);
                        if (ch->mNumPositionKeys)
                            position = Lerp(ch->mPositionKeys, ch->mNumPositionKeys, ticks);
                        if (ch->mNumRotationKeys)
                            rotation = Slerp(ch->mRotationKeys, ch->mNumRotationKeys, ticks);
                        if (ch->mNumScalingKeys) scaling = Lerp(ch->mScalingKeys, ch->mNumScalingKeys, ticks);
                        // Scale stays in the matrix so that it still moves the positions of bones
                        // further down; RigidOf removes it only from the finished world pose.
                        local = aiMatrix4x4(scaling, rotation, position);
                    }
                    const int p = s.parents[b];
                    // Parents come before children, so world[p] already holds this sample's pose
                    // and not the previous one's.
                    const aiMatrix4x4& parentWorld = p < 0 ? WorldAbove(b) : world[p];
                    world[b] = parentWorld * local;
                    const RigidTransform w = RigidOf(world[b]);
                    const RigidTransform pw = p < 0 ? RigidTransform{} : RigidOf(world[p]);
                    // Reduced to rigid steps in the same way as the rest pose in Collect, so pose
                    // and rest can be compared by the retarget.
                    pose.local[b] = pw.Inverse() * w;
                    if (!Finite(pose.local[b].position) || !std::isfinite(pose.local[b].rotation.w))
                        return Fail("has an animation '" + name + "' with a key that is not a finite number");
                }
                SkeletonToCanonical(s, *s.retarget, pose, canonical, scratch);
                for (int h = 0; h < kHumanBodyBoneCount; ++h) {
                    RotationCurve& curve = clip->rotations[h].curve;
                    glm::quat q = canonical.local[h];
                    // q and -q are the same turn, but blending between opposite signs would go the
                    // long way round. Each key is put on the side of the one before: a dot product
                    // of -0.99 becomes 0.99.
                    if (!curve.values.empty() && glm::dot(q, curve.values.back()) < 0) q = -q;
                    curve.times.push_back(t);
                    curve.values.push_back(q);
                }
                // The hips are the one bone whose position is stored; the others keep only
                // rotations.
                clip->hipsPosition.times.push_back(t);
                clip->hipsPosition.values.push_back(canonical.hips);
            }
            out.clips.push_back(std::move(clip));
        }
        return true;
    }

    // The file-space transform above a first-level bone: the root and any non-bone nodes between.
    aiMatrix4x4 WorldAbove(int bone) const {
        aiMatrix4x4 m;
        // Climbs from the bone's parent, putting each further ancestor on the left. For a child of
        // the root the result equals rootWorld, so animated poses and the rest pose share one
        // space.
        for (const aiNode* n = nodes[bone]->mParent; n; n = n->mParent)
            m = n->mTransformation * m;
        return unit * m;
    }

    bool Read(ModelFile& out) {
        if (!ReadSkeleton(out) || !ReadSkin(out)) return false;
        Skeleton& s = *out.skeleton;
        // The error text is built with the file's name in it, so faultIsWhole stops FromScene from
        // wrapping it in Describe again.
        const HumanoidMapResult map = MapHumanoidByNames(s, options.humanoid, file);
        if (map.error.empty()) {
            // BuildHumanoidRetarget is given only the skeleton, so the map has to be stored in it
            // first.
            s.humanoid = map.bones;
            s.retarget = std::make_shared<const HumanoidRetarget>(BuildHumanoidRetarget(s));
        } else {
            // Unless the options require the map, the read still succeeds with skeleton and skin;
            // no clips are made, and humanoidError carries the reason.
            out.humanoidError = map.error;
            if (options.requireHumanoid) {
                faultIsWhole = true;
                return Fail(map.error);
            }
        }
        return ReadClips(out);
    }
};

// Faults are worded to continue this sentence, as in: model file 'a.glb' has no skinned triangles.
std::string Describe(const std::string& file, const std::string& fault) {
    return "model file '" + file + "' " + fault;
}

bool FromScene(const aiScene* scene, const Assimp::Importer& importer, const std::string& file,
               const std::string& stem, ModelFile& out, std::string& error, const ModelReadOptions& options,
               const std::filesystem::path& folder) {
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        const char* why = importer.GetErrorString();
        error = Describe(file,
                         std::string("cannot be read: ") + (why && *why ? why : "incomplete or empty file"));
        return false;
    }
    // Everything is read into a local model and moved out only at the end, so a failed read leaves
    // the caller's `out` as it was.
    ModelFile model;
    model.name = stem;
    Reader reader{*scene, file, options, folder};
    if (!reader.Read(model)) {
        error = reader.faultIsWhole ? reader.fault : Describe(file, reader.fault);
        return false;
    }
    out = std::move(model);
    return true;
}

} // namespace

std::shared_ptr<const AnimationClip> ModelFile::Clip(std::string_view clipName) const {
    // When two clips share a name, the first in file order is returned.
    for (const auto& c : clips)
        if (c->name == clipName) return c;
    return nullptr;
}

bool ReadModelFile(const std::filesystem::path& path, ModelFile& out, std::string& error,
                   const ModelReadOptions& options) {
    const std::string file = path.string();
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            error = Describe(file, "does not exist or is not a file");
            return false;
        }
        // glTF files are read once more as plain bytes and checked before the importer sees them;
        // other formats go straight to it.
        if (detail::IsGltfFormat(path.extension().string())) {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::string fault;
            if (!detail::CheckGltf(bytes.data(), bytes.size(), fault)) {
                error = Describe(file, fault);
                return false;
            }
        }
        // The importer owns the scene it returns, so it must stay alive until FromScene has copied
        // out what the model needs.
        Assimp::Importer importer;
        std::string crash;
        const aiScene* scene =
            detail::GuardedImport(importer, {file}, kImportFlags, ConfigureImporter, crash);
        // Tested before the scene is used, so a reported crash ends the read with its own message.
        if (!crash.empty()) {
            error = Describe(file, crash);
            return false;
        }
        return FromScene(scene, importer, file, path.stem().string(), out, error, options,
                         path.parent_path());
    } catch (const std::exception& e) {
        error = Describe(file, std::string("cannot be read: ") + e.what());
        return false;
    }
}

bool ReadModelFileFromMemory(const void* data, std::size_t size, std::string_view formatHint, ModelFile& out,
                             std::string& error, const ModelReadOptions& options) {
    // Stands in for a path in error messages, for example "<memory>.glb".
    const std::string file = "<memory>." + std::string(formatHint);
    try {
        if (!data || size == 0) {
            error = Describe(file, "is empty");
            return false;
        }
        std::string fault;
        if (detail::IsGltfFormat(formatHint) && !detail::CheckGltf(data, size, fault)) {
            error = Describe(file, fault);
            return false;
        }
        Assimp::Importer importer;
        std::string crash;
        const aiScene* scene = detail::GuardedImport(importer, {{}, data, size, std::string(formatHint)},
                                                     kImportFlags, ConfigureImporter, crash);
        if (!crash.empty()) {
            error = Describe(file, crash);
            return false;
        }
        // The empty folder means there is no place beside the model to look for texture files.
        return FromScene(scene, importer, file, "memory", out, error, options, {});
    } catch (const std::exception& e) {
        error = Describe(file, std::string("cannot be read: ") + e.what());
        return false;
    }
}

} // namespace vorn

// RenderModule: mesh renderers and decals mirrored into the renderer (poses only when they moved).

#include "engine/render/Effects.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/ModelBody.h"
#include "engine/render/RenderModule.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/detail/RenderModuleImpl.h"
#include "engine/render/detail/SceneRegistry.h"
#include "engine/scene/GameObject.h"

namespace vorn {
namespace {

/// Merges the live list (sorted by creation order) into the entries (same order): entries of
/// components that left are passed to `drop`, new components get `make`. `scratch` keeps capacity.
template <class Entry, class T, class Drop, class Make>
void Merge(std::vector<Entry>& entries, std::vector<Entry>& scratch, const std::vector<T*>& live, Drop drop,
           Make make) {
    // Walks both lists once, which works only while both are sorted and orders are unique. With
    // entries 1, 3, 5 and live items 3, 5, 8 it drops 1, keeps 3 and 5 with their state, and makes
    // 8.
    scratch.clear();
    std::size_t i = 0;
    for (T* item : live) {
        // An order below the current item's cannot appear later in the sorted live list, so its
        // component has left. `drop` should use only the handle, not the component pointer.
        while (i < entries.size() && entries[i].order < item->creationOrder())
            drop(entries[i++]);
        if (i < entries.size() && entries[i].order == item->creationOrder()) {
            scratch.push_back(entries[i++]);
        } else {
            scratch.push_back(make(item));
        }
    }
    // Entries beyond the last live item have left as well; with an empty live list this drops them
    // all.
    while (i < entries.size())
        drop(entries[i++]);
    // Swapping leaves the old buffer in `scratch`, ready for the next merge.
    entries.swap(scratch);
}

} // namespace

// Renderers with the same shader and exactly the same colour get one material between them. It is
// returned as const because changing it would recolour all of them.
std::shared_ptr<const Material> RenderModule::SharedDefault(const std::string& shader, Color color) {
    for (const auto& m : impl_->sharedMaterials)
        if (m.color == color && m.shader == shader) return m.material;
    auto material = std::make_shared<Material>(shader, shader + " (shared)");
    material->SetColor("_Color", color);
    impl_->sharedMaterials.push_back({shader, color, material});
    return material;
}

// Each entry remembers what was last sent for its renderer, and only differences are passed on.
// The registry version covers renderers that come and go; the loop covers changes to those that
// stay.
void RenderModule::SyncMeshes() {
    Impl& im = *impl_;
    const auto& registry = detail::Registry().meshRenderers;
    if (im.meshesVersion != registry.version()) {
        im.meshesVersion = registry.version();
        Merge(
            im.meshes, im.meshScratch, registry.items(),
            [&](Impl::MeshEntry& e) {
                if (renderer_->IsAlive(e.handle)) renderer_->DestroyInstance(e.handle);
            },
            [&](MeshRenderer* r) {
                Impl::MeshEntry e;
                e.order = r->creationOrder();
                e.renderer = r;
                return e;
            });
    }
    for (Impl::MeshEntry& e : im.meshes) {
        MeshRenderer& r = *e.renderer;
        // Looked up every frame, so a MeshFilter that is added or removed later is noticed.
        const MeshFilter* filter = r.GetComponent<MeshFilter>();
        const std::uint32_t filterVersion = filter ? filter->version() : 0;
        const std::shared_ptr<const Mesh> mesh = filter ? filter->sharedMesh() : nullptr;
        // Without a mesh the instance goes but the entry stays, so a mesh set later creates a new
        // instance.
        if (!mesh) {
            if (renderer_->IsAlive(e.handle)) renderer_->DestroyInstance(e.handle);
            e.handle = {};
            e.mesh = nullptr;
            continue;
        }
        const bool created = !renderer_->IsAlive(e.handle);
        // A new instance knows nothing of what was sent to the old one, so the remembered versions
        // and layer are reset and the comparisons below send them again.
        if (created) {
            RenderInstanceDesc desc;
            desc.mesh = mesh;
            e.handle = renderer_->CreateInstance(desc);
            e.poseVersion = 0;
            e.rendererVersion = 0;
            e.layer = -1;
        } else if (e.mesh != mesh.get() || e.filterVersion != filterVersion) {
            // Either a different mesh or a new filter version leads here, so a filter change
            // counts even when the mesh pointer is the same.
            renderer_->SetInstanceMesh(e.handle, mesh);
            e.rendererVersion = 0; // the sub-mesh count may differ
        }
        e.mesh = mesh.get();
        e.filterVersion = filterVersion;

        // Direct field writes are found by comparing with the copies in the entry. This matters
        // only when `materials` is empty, since otherwise colour and shader are not used. A
        // version of 0 already asks for a resend.
        if (e.rendererVersion != 0 && r.materials.empty() &&
            (!(e.color == r.color) || e.shader != r.shader)) {
            // `color` or `shader` written directly as fields.
            if (r.default_ && e.shader == r.shader) r.default_->SetColor("_Color", r.color);
            // The old material belongs to the previous shader; once it is dropped, the fallback
            // below comes from SharedDefault with the new one.
            if (r.default_ && e.shader != r.shader) r.default_.reset();
            e.rendererVersion = 0;
        }
        if (e.rendererVersion != r.version()) {
            e.rendererVersion = r.version();
            e.color = r.color;
            e.shader = r.shader;
            im.materialScratch.clear();
            // At least 1, so the renderer gets a material even when the mesh reports no
            // sub-meshes.
            const int subMeshes = std::max(mesh->SubMeshCount(), 1);
            // The renderer's own default material wins over the shared one; the fallback stays
            // null when `materials` supplies the list.
            const std::shared_ptr<const Material> fallback =
                r.materials.empty() ? (r.default_ ? r.default_ : SharedDefault(r.shader, r.color)) : nullptr;
            for (int k = 0; k < subMeshes; ++k) {
                // The last material repeats for sub-meshes beyond the list: two materials on four
                // sub-meshes give 0, 1, 1, 1.
                if (!r.materials.empty())
                    im.materialScratch.push_back(
                        r.materials[std::min<std::size_t>(k, r.materials.size() - 1)]);
                else
                    im.materialScratch.push_back(fallback);
            }
            renderer_->SetInstanceMaterials(e.handle, im.materialScratch);
        }
        // `created` is needed because the remembered flags may match the component although the
        // new instance was never told them.
        if (e.castShadows != r.shadowCasting || e.receiveShadows != r.receiveShadows || created) {
            e.castShadows = r.shadowCasting;
            e.receiveShadows = r.receiveShadows;
            renderer_->SetInstanceShadows(e.handle, e.castShadows, e.receiveShadows);
        }
        const int layer = r.gameObject().layer();
        if (layer != e.layer) {
            e.layer = layer;
            renderer_->SetInstanceLayer(e.handle, layer);
        }
        const std::uint32_t pose = r.transform().poseVersion();
        // The world matrix is fetched only after a move, so objects that stand still cost one
        // version comparison.
        if (pose != e.poseVersion) {
            e.poseVersion = pose;
            renderer_->SetInstanceTransform(e.handle, r.transform().localToWorldMatrix());
        }
    }
}

// Works like SyncMeshes, except that an instance exists only while UpdatePose succeeds, and pose
// data is sent every frame.
void RenderModule::SyncSkinned() {
    Impl& im = *impl_;
    // Headless nothing is drawn: no pose is computed, nothing allocated.
    if (renderer_->IsHeadless()) return;
    const auto& registry = detail::Registry().skinnedRenderers;
    if (im.skinnedVersion != registry.version()) {
        im.skinnedVersion = registry.version();
        Merge(
            im.skinned, im.skinnedScratch, registry.items(),
            [&](Impl::SkinnedEntry& e) {
                if (renderer_->IsAlive(e.handle)) renderer_->DestroyInstance(e.handle);
            },
            [&](SkinnedMeshRenderer* r) {
                Impl::SkinnedEntry e;
                e.order = r->creationOrder();
                e.renderer = r;
                return e;
            });
    }
    for (Impl::SkinnedEntry& e : im.skinned) {
        SkinnedMeshRenderer& r = *e.renderer;
        // The entry stays and the pose is tried again next frame, so the instance returns once
        // UpdatePose succeeds.
        if (!r.UpdatePose()) {
            if (renderer_->IsAlive(e.handle)) renderer_->DestroyInstance(e.handle);
            e.handle = {};
            e.mesh = nullptr;
            continue;
        }
        const std::shared_ptr<const ModelFile>& file = r.body()->file();
        // The address of the file's mesh tells whether the body changed. A change replaces the
        // whole instance, so the materials are taken anew along with the mesh.
        if (!renderer_->IsAlive(e.handle) || e.mesh != &file->body.mesh) {
            if (renderer_->IsAlive(e.handle)) renderer_->DestroyInstance(e.handle);
            RenderInstanceDesc desc;
            // The pointer addresses the mesh inside the file but shares ownership of the file, so
            // no mesh is copied.
            desc.mesh = std::shared_ptr<const Mesh>(file, &file->body.mesh); // lives as long as the file
            desc.materials = r.materials();
            // The chained assignments also fill the entry, so the comparisons below do not resend
            // these values for a new instance.
            desc.castShadows = e.castShadows = r.shadowCasting;
            desc.receiveShadows = e.receiveShadows = r.receiveShadows;
            desc.layer = e.layer = r.gameObject().layer();
            e.handle = renderer_->CreateInstance(desc);
            e.mesh = &file->body.mesh;
        }
        if (e.castShadows != r.shadowCasting || e.receiveShadows != r.receiveShadows) {
            e.castShadows = r.shadowCasting;
            e.receiveShadows = r.receiveShadows;
            renderer_->SetInstanceShadows(e.handle, e.castShadows, e.receiveShadows);
        }
        if (const int layer = r.gameObject().layer(); layer != e.layer) {
            e.layer = layer;
            renderer_->SetInstanceLayer(e.handle, layer);
        }
        // Sent without a pose version check: bones can move while the object's own transform
        // stands still, and the skin and bounds must follow.
        renderer_->SetInstanceTransform(e.handle, r.transform().localToWorldMatrix());
        renderer_->SetInstanceSkin(e.handle, r.skinMatrices(), r.poseBounds());
    }
}

// A moved decal is removed and added again. Size and colour are read only at that moment, so
// changing them alone does not update a decal already placed.
void RenderModule::SyncDecals() {
    Impl& im = *impl_;
    const auto& registry = detail::Registry().decals;
    if (im.decalsVersion != registry.version()) {
        im.decalsVersion = registry.version();
        Merge(
            im.decals, im.decalScratch, registry.items(),
            [&](Impl::DecalEntry& e) {
                if (renderer_->IsAlive(e.handle)) renderer_->RemoveDecal(e.handle);
            },
            [&](Decal* d) {
                Impl::DecalEntry e;
                e.order = d->creationOrder();
                e.decal = d;
                return e;
            });
    }
    for (Impl::DecalEntry& e : im.decals) {
        const Transform& t = e.decal->transform();
        const std::uint32_t pose = t.poseVersion();
        // Unmoved decals stay as they are, also when the renderer's pool replaced them with newer ones.
        if (pose == e.poseVersion) continue;
        e.poseVersion = pose;
        // The pool may have recycled the decal already, so the handle is checked before removal.
        if (renderer_->IsAlive(e.handle)) renderer_->RemoveDecal(e.handle);
        DecalDesc d;
        d.position = t.position();
        // The decal's normal is the object's forward axis, so turning the object turns the decal.
        d.normal = t.forward();
        d.size = e.decal->size;
        d.color = e.decal->color;
        e.handle = renderer_->AddDecal(d);
    }
}

} // namespace vorn

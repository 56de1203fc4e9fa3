// Fields of the render components, for levels, templates and the inspector.

#include "engine/render/Render.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

// Registers the render components at namespace scope, one VORN_COMPONENT per type, each listing
// the members it registers; a member that is not listed is not registered here.
VORN_COMPONENT(Camera, VORN_FIELD(fieldOfView), VORN_FIELD(nearClipPlane), VORN_FIELD(farClipPlane),
               VORN_FIELD(depth), VORN_FIELD(backgroundColor), VORN_FIELD(clearFlags),
               VORN_FIELD(cullingMask));
VORN_COMPONENT(MeshFilter, VORN_FIELD(mesh));
// The mesh is a field of MeshFilter above; this entry holds only how it is drawn.
VORN_COMPONENT(MeshRenderer, VORN_FIELD(color), VORN_FIELD(shader), VORN_FIELD(shadowCasting),
               VORN_FIELD(receiveShadows), VORN_FIELD(materials));
VORN_COMPONENT(Light, VORN_FIELD(type), VORN_FIELD(color), VORN_FIELD(intensity), VORN_FIELD(shadows),
               VORN_FIELD(shadowStrength), VORN_FIELD(range));
VORN_COMPONENT(EnvironmentSettings, VORN_FIELD(ambientLight), VORN_FIELD(skyTopColor),
               VORN_FIELD(skyHorizonColor), VORN_FIELD(skyBottomColor));
// Emit is registered as a method, next to the plain data fields.
VORN_COMPONENT(ParticleBurst, VORN_FIELD(count), VORN_FIELD(speed), VORN_FIELD(lifetime), VORN_FIELD(size),
               VORN_FIELD(color), VORN_FIELD(spreadAngle), VORN_FIELD(gravity), VORN_FIELD(additive),
               VORN_FIELD(emitOnStart), VORN_FIELD(destroyWhenDone), VORN_METHOD(Emit));
VORN_COMPONENT(Decal, VORN_FIELD(size), VORN_FIELD(color), VORN_FIELD(lifetime));

} // namespace vorn

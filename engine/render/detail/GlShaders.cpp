// GLSL sources of the built-in shaders, program building and parameter binding.

#include "engine/platform/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/GlBackend.h"
#include "engine/render/detail/ShaderLibrary.h"

#include <glm/gtc/type_ptr.hpp>

namespace vorn::detail {
namespace {

// One source per shader; the version head is put before it when it is compiled. GLSL ES has no
// default float precision in fragment shaders and none for shadow samplers: everything runs at highp,
// the precision desktop GLSL always has, so both draw the same picture.
constexpr const char* kDesktopHead = "#version 330 core\n";
// The #version line has to come before everything else in a shader, so either head is the first
// string Compile passes on and nothing may be put in front of it.
constexpr const char* kEsHead = "#version 300 es\n"
                                "precision highp float;\n"
                                "precision highp int;\n"
                                "precision highp sampler2D;\n"
                                "precision highp sampler2DShadow;\n";

// Mesh programs: world matrix per instance in attributes 4..7; Model() is the vertex's model-to-world.
constexpr const char* kRigidVS = R"(
layout(location = 4) in mat4 aWorld;
mat4 Model() { return aWorld; }
)";

// Skinned: up to four bones per vertex (attributes 8, 9), their matrices as mat3x4 rows in a block.
constexpr const char* kSkinnedVS = R"(
layout(location = 4) in mat4 aWorld;
layout(location = 8) in uvec4 aJoints;
layout(location = 9) in vec4 aWeights;
layout(std140) uniform Bones { vec4 uBones[765]; };
mat4 Bone(uint b) {
    int i = int(min(b, 254u)) * 3;
    return transpose(mat4(uBones[i], uBones[i + 1], uBones[i + 2], vec4(0.0, 0.0, 0.0, 1.0)));
}
mat4 Model() {
    return aWorld * (Bone(aJoints.x) * aWeights.x + Bone(aJoints.y) * aWeights.y +
                     Bone(aJoints.z) * aWeights.z + Bone(aJoints.w) * aWeights.w);
}
)";

// Calls Model() without defining it, so a prelude that does must come first. Normals go through
// the inverse transpose because a stretched model would otherwise tilt them: with x scaled by 2,
// normal (1,1,0) becomes (0.5,1,0), still at right angles to the tangent (1,-1,0), which becomes
// (2,-1,0). A normal of almost no length turns into straight up instead of being divided by zero.
// uLightDir is the way the light travels, hence the minus sign.
constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uShadowNormalOffset;
uniform vec3 uLightDir;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vShadowPos;
void main() {
    mat4 model = Model();
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 n = transpose(inverse(mat3(model))) * aNormal;
    float len = length(n);
    n = len > 1e-8 ? n / len : vec3(0.0, 1.0, 0.0);
    vNormal = n;
    vUV = aUV;
    vColor = aColor;
    // Offsetting along the normal keeps lit surfaces from shadowing themselves; a surface facing the
    // light needs little of it, one the light grazes the most. Less offset, less light leaking under
    // thin casters.
    float grazing = 1.0 - clamp(dot(n, -uLightDir), 0.0, 1.0);
    vShadowPos = uLightViewProj * vec4(world.xyz + n * (uShadowNormalOffset * grazing), 1.0);
    gl_Position = uViewProj * world;
}
)";

// The shadow map needs positions only.
constexpr const char* kDepthVS = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (Model() * vec4(aPosition, 1.0)); }
)";

// Lightness() averages four depth comparisons half a texel around the point and blends by
// strength: with two of four lit at strength 0.6 the result is 1 - 0.6 * 0.5 = 0.7. Points beside
// the map or beyond its far plane count as lit. The shadow factor dims the sun only, so ambient
// light remains in shadow. Ambient() gives 1.25 times uAmbient to a face looking straight up and
// 0.75 times to one looking down. Without LIT the surface colour is written as it is.
constexpr const char* kMeshFS = R"(
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vShadowPos;
out vec4 fragColor;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform sampler2DShadow uShadowMap;
uniform vec3 uShadowParams; // strength (0 = none), depth bias, texel size in map UVs
float Lightness() {
    if (uShadowParams.x <= 0.0) return 1.0;
    vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float d = p.z - uShadowParams.y;
    float t = uShadowParams.z * 0.5;
    float lit = texture(uShadowMap, vec3(p.xy + vec2(-t, -t), d)) + texture(uShadowMap, vec3(p.xy + vec2(t, -t), d)) +
                texture(uShadowMap, vec3(p.xy + vec2(-t, t), d)) + texture(uShadowMap, vec3(p.xy + vec2(t, t), d));
    return mix(1.0, lit * 0.25, uShadowParams.x);
}
// Ambient light by direction, so surfaces out of the sun keep their shape: more from the sky above
// than from the ground below, and a little bounced back from the sunlit side (the sun's travel
// direction across the ground). Horizontal faces across the sun get the ambient colour itself.
vec3 Ambient(vec3 n) {
    vec2 across = uLightDir.xz;
    float len = length(across);
    float bounce = len > 1e-4 ? max(dot(n.xz, across / len), 0.0) : 0.0;
    return uAmbient * (1.0 + 0.25 * n.y + 0.2 * bounce);
}
void main() {
    vec4 base = _Color * texture(_MainTex, vUV) * vColor;
#ifdef LIT
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    fragColor = vec4(base.rgb * (Ambient(n) + uLightColor * diffuse * Lightness()), base.a);
#else
    fragColor = base;
#endif
}
)";

// Opaque magenta that depends on no uniform of its own. It has no underscore parameters, so
// BindMaterial has nothing to set for it.
constexpr const char* kErrorFS = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

// No colour output is needed: the depth written is the one the rasteriser derives from
// gl_Position.
constexpr const char* kDepthFS = R"(
void main() {}
)";

// One triangle covering the screen, from gl_VertexID alone.
constexpr const char* kFullScreenVS = R"(
out vec2 vUV;
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    vUV = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The sky's triangle lies on the far plane, so it is drawn after the opaque geometry and only where
// nothing covers it (the depth test skips the rest).
constexpr const char* kSkyVS = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Turns the pixel back into a view direction; with a rotation-only view the point on the far plane
// is itself that direction. Both halves give exactly the horizon colour at dir.y = 0, so no seam
// shows. With exponent 0.5, a direction of y = 0.25 gives pow = 0.5, halfway from horizon to top.
// The floor of 0.01 keeps pow defined at the horizon for a zero or negative exponent.
constexpr const char* kSkyFS = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj; // of the rotation-only view
uniform vec4 _TopColor;
uniform vec4 _HorizonColor;
uniform vec4 _BottomColor;
uniform float _Exponent;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w);
    float e = max(_Exponent, 0.01);
    vec4 c = dir.y >= 0.0 ? mix(_HorizonColor, _TopColor, pow(dir.y, e))
                          : mix(_HorizonColor, _BottomColor, pow(-dir.y, e));
    fragColor = vec4(c.rgb, 1.0);
}
)";

// Expects vUV from the full-screen triangle, where (0,0) is the lower left corner of the target.
constexpr const char* kCopyFS = R"(
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
void main() { fragColor = texture(_MainTex, vUV); }
)";

// The three weights add up to 1, so greys and white keep their level: pure red at full amount
// becomes grey 0.299. The tint is applied after the greying and is not clamped here; its alpha is
// unused, and the source alpha passes through.
constexpr const char* kGrayTintFS = R"(
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform float _GrayAmount;
uniform vec4 _FilterColor;
void main() {
    vec4 c = texture(_MainTex, vUV);
    float luminance = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 rgb = mix(c.rgb, vec3(luminance), clamp(_GrayAmount, 0.0, 1.0)) * _FilterColor.rgb;
    fragColor = vec4(rgb, c.a);
}
)";

// With full inversion and full preservation, grey 0.8 becomes 0.2 and is scaled by 4 back to 0.8.
// White inverts to black, takes the other branch and becomes white again. The clamp can cost
// brightness: yellow inverts to blue, whose luminance of 0.114 would need a factor of about 7.8 to
// reach 0.886, so blue stops at 1.
constexpr const char* kInvertFS = R"(
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform float _InvertIntensity;
uniform float _BrightnessPreserve;
const vec3 kLuma = vec3(0.299, 0.587, 0.114);
void main() {
    vec4 c = texture(_MainTex, vUV);
    vec3 inverted = mix(c.rgb, vec3(1.0) - c.rgb, clamp(_InvertIntensity, 0.0, 1.0));
    // Scale the inverted colour back to the original luminance, keeping its hue; black has no hue
    // to keep and becomes the original grey level.
    float original = dot(c.rgb, kLuma);
    float now = dot(inverted, kLuma);
    vec3 kept = clamp(now > 1e-4 ? inverted * (original / now) : vec3(original), 0.0, 1.0);
    fragColor = vec4(mix(inverted, kept, clamp(_BrightnessPreserve, 0.0, 1.0)), c.a);
}
)";

// Maps positions in uScreen's units to clip space with the origin at the lower left: on an 800 x
// 600 screen (400, 300) lands at (0, 0) and (0, 0) at (-1, -1). Both parts of uScreen must be
// non-zero. Locations 1 and 2 hold UV and colour here, not normal and UV as in the mesh shader, so
// the two need different vertex layouts.
constexpr const char* kOverlayVS = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The three factors multiply, alpha included, so white in one of them leaves the others unchanged,
// while a _Color of zero makes everything vanish.
constexpr const char* kOverlayFS = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() { fragColor = texture(_MainTex, vUV) * vColor * _Color; }
)";

// Particles and decals: quads already in world space.
constexpr const char* kWorldVS = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Draws a soft disc without a texture: full alpha up to 0.2 of the quad's half width, none from
// 1.0 on. At r = 0.6 smoothstep gives 0.5, so half the alpha is left. The corners, at r = 1.41,
// are fully transparent, which hides the quad's shape.
constexpr const char* kParticleFS = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vUV * 2.0 - 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.2, 1.0, r)));
}
)";

// There is no _Color here, so a tint or fade has to be in the vertex colours.
constexpr const char* kDecalFS = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D _MainTex;
void main() { fragColor = texture(_MainTex, vUV) * vColor; }
)";

// One row of the table below. Compile joins the strings as head, defines, prelude, body; an empty
// string leaves a part out, but a null pointer is not allowed.
struct ProgramSource {
    // Used in log messages only; programs are found by index.
    const char* name;
    // Put into both stages, so a switch such as LIT is seen by the vertex and the fragment shader
    // alike.
    const char* defines;
    const char* prelude; ///< vertex shader only: how mesh vertices reach world space
    const char* vs;
    const char* fs;
    // The shader whose property defaults BindMaterial uses when it is given no material.
    int shaderIndex;
};

// Row p becomes programs_[p], so the rows must stay in the order of the program indices. The array
// size is fixed by kProgCount: a row too few would still compile and leave null pointers at the
// end. The shadow, particle and decal rows borrow another shader's index; BindMaterial looks up
// defaults for non-sampler parameters only, and these programs have none.
const ProgramSource kSources[kProgCount] = {
    {"Error", "", kRigidVS, kMeshVS, kErrorFS, static_cast<int>(ShaderId::Error)},
    {"Lit", "#define LIT 1\n", kRigidVS, kMeshVS, kMeshFS, static_cast<int>(ShaderId::Lit)},
    {"Unlit", "", kRigidVS, kMeshVS, kMeshFS, static_cast<int>(ShaderId::Unlit)},
    {"Transparent", "#define LIT 1\n", kRigidVS, kMeshVS, kMeshFS, static_cast<int>(ShaderId::Transparent)},
    {"Sky", "", "", kSkyVS, kSkyFS, static_cast<int>(ShaderId::Sky)},
    {"UI", "", "", kOverlayVS, kOverlayFS, static_cast<int>(ShaderId::UI)},
    {"Effects/Copy", "", "", kFullScreenVS, kCopyFS, static_cast<int>(ShaderId::Copy)},
    {"Effects/GrayTint", "", "", kFullScreenVS, kGrayTintFS, static_cast<int>(ShaderId::GrayTint)},
    {"Effects/Invert", "", "", kFullScreenVS, kInvertFS, static_cast<int>(ShaderId::Invert)},
    {"Shadow depth", "", kRigidVS, kDepthVS, kDepthFS, static_cast<int>(ShaderId::Error)},
    {"Particle", "", "", kWorldVS, kParticleFS, static_cast<int>(ShaderId::Error)},
    {"Decal", "", "", kWorldVS, kDecalFS, static_cast<int>(ShaderId::Copy)},
    {"Error (skinned)", "", kSkinnedVS, kMeshVS, kErrorFS, static_cast<int>(ShaderId::Error)},
    {"Lit (skinned)", "#define LIT 1\n", kSkinnedVS, kMeshVS, kMeshFS, static_cast<int>(ShaderId::Lit)},
    {"Unlit (skinned)", "", kSkinnedVS, kMeshVS, kMeshFS, static_cast<int>(ShaderId::Unlit)},
    {"Transparent (skinned)", "#define LIT 1\n", kSkinnedVS, kMeshVS, kMeshFS,
     static_cast<int>(ShaderId::Transparent)},
    {"Shadow depth (skinned)", "", kSkinnedVS, kDepthVS, kDepthFS, static_cast<int>(ShaderId::Error)},
};

// Returns a shader object the caller must delete, or 0 after logging the reason; GL never uses 0
// as a shader's name.
GLuint Compile(GLenum type, bool es, const char* defines, const char* prelude, const char* body,
               const char* name) {
    const GLuint shader = glCreateShader(type);
    // The order matters: version first, then the defines that the body's #ifdef tests, then the
    // prelude whose Model() the body calls.
    const char* parts[4] = {es ? kEsHead : kDesktopHead, defines, prelude, body};
    // Null lengths tell GL that each string ends at its terminator.
    glShaderSource(shader, 4, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit, with its terminator kept.
        char info[2048] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        Log::Error(std::string("Renderer: shader '") + name + "' (" +
                   (type == GL_VERTEX_SHADER ? "vertex" : "fragment") + ") does not compile: " + info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Builds the programs in table order and stops at the first failure, which has been logged by
// then; programs built before it stay in programs_. Needs a current GL context. Parameters are
// appended, so the entries must start with empty lists.
bool GlBackend::BuildPrograms() {
    for (int p = 0; p < kProgCount; ++p) {
        const ProgramSource& src = kSources[p];
        const GLuint vs = Compile(GL_VERTEX_SHADER, es_, src.defines, src.prelude, src.vs, src.name);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, es_, src.defines, "", src.fs, src.name);
        // Checked only after both stages were compiled, so one run logs the errors of both.
        // Whichever stage did compile is deleted here.
        if (!vs || !fs) {
            if (vs) glDeleteShader(vs);
            if (fs) glDeleteShader(fs);
            return false;
        }
        const GLuint id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glLinkProgram(id);
        // GL only marks an attached shader for deletion, so the program stays intact and the
        // shaders go away with it, also when the link fails below.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char info[2048] = {};
            glGetProgramInfoLog(id, sizeof info, nullptr, info);
            Log::Error(std::string("Renderer: shader '") + src.name + "' does not link: " + info);
            glDeleteProgram(id);
            return false;
        }
        GlProgram& prog = programs_[p];
        prog.id = id;
        prog.shaderIndex = src.shaderIndex;
        // GL gives -1 for a name the linked program does not use, such as uScreen in a mesh
        // program. Users of these locations can take that as "skip".
        prog.viewProj = glGetUniformLocation(id, "uViewProj");
        prog.lightViewProj = glGetUniformLocation(id, "uLightViewProj");
        prog.lightDir = glGetUniformLocation(id, "uLightDir");
        prog.lightColor = glGetUniformLocation(id, "uLightColor");
        prog.ambient = glGetUniformLocation(id, "uAmbient");
        prog.shadowParams = glGetUniformLocation(id, "uShadowParams");
        prog.shadowNormalOffset = glGetUniformLocation(id, "uShadowNormalOffset");
        prog.invViewProj = glGetUniformLocation(id, "uInvViewProj");
        prog.screen = glGetUniformLocation(id, "uScreen");

        // Only the skinned programs have this block. Binding point 0 is where the bone buffer must
        // be bound when they draw.
        if (const GLuint bones = glGetUniformBlockIndex(id, "Bones"); bones != GL_INVALID_INDEX)
            glUniformBlockBinding(id, bones, 0);
        // glUniform1i writes to the program in use, so this must come before the sampler units are
        // set.
        glUseProgram(id);
        if (const GLint shadow = glGetUniformLocation(id, "uShadowMap"); shadow >= 0) glUniform1i(shadow, 0);
        GLint count = 0;
        glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
        int unit = 1; // unit 0 holds the shadow map
        for (GLint i = 0; i < count; ++i) {
            char name[128] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            // The leading underscore marks a material parameter. Names starting with 'u', the
            // members of the bone block among them, belong to the renderer and must not reach the
            // list, or BindMaterial would overwrite them.
            if (name[0] != '_') continue;
            GlUniform u;
            u.name = name;
            u.location = glGetUniformLocation(id, name);
            u.type = type;
            // Units are handed out from 1 in the order GL lists the uniforms and stay fixed from
            // here on, so BindMaterial only has to bind textures to them.
            if (type == GL_SAMPLER_2D) {
                u.unit = unit++;
                glUniform1i(u.location, u.unit);
            }
            prog.parameters.push_back(std::move(u));
        }
    }
    glUseProgram(0);
    // The loop called glUseProgram directly, past the cache. Resetting it to -1, which matches no
    // program, makes the next UseProgram issue its call.
    currentProgram_ = -1;
    return true;
}

// Skips the GL call when the program is already in use. That holds only while currentProgram_
// tells the truth, so code that calls glUseProgram itself must reset it, as BuildPrograms does.
// The index is not checked and must be within programs_.
void GlBackend::UseProgram(int program) {
    if (program == currentProgram_) return;
    glUseProgram(programs_[program].id);
    currentProgram_ = program;
}

// Fills each parameter from the material's own property, else from the shader's default, else with
// zero. The program must already be in use, because the glUniform calls carry no program. Each
// parameter is written on every call, so no value is left over from the material bound before.
void GlBackend::BindMaterial(const GlProgram& program, const Material* material,
                             const Texture* mainTexOverride) {
    // A material brings the defaults of its own shader, even if the program being used was built
    // for another.
    const int shaderIndex = material ? material->ShaderIndex() : program.shaderIndex;
    for (const GlUniform& u : program.parameters) {
        const Material::Property* own = nullptr;
        if (material)
            for (const Material::Property& p : material->Properties())
                if (p.name == u.name) {
                    // The first property of that name wins if there are several.
                    own = &p;
                    break;
                }
        if (u.type == GL_SAMPLER_2D) {
            // The override replaces _MainTex only; other samplers keep the material's texture.
            // With neither, BindTexture is handed null for the unit, so the previous texture is
            // not silently kept by skipping the call.
            const Texture* tex = (mainTexOverride && u.name == "_MainTex") ? mainTexOverride
                                 : own                                     ? own->texture.get()
                                                                           : nullptr;
            BindTexture(u.unit, tex);
            continue;
        }
        glm::vec4 v(0.0f);
        // A texture property that shares its name with a numeric uniform carries no usable number,
        // so the default is taken instead.
        if (own && own->type != PropertyType::Texture) {
            v = own->value;
        } else if (const ShaderProperty* sp = FindShaderProperty(shaderIndex, u.name)) {
            v = sp->defaultValue;
        }
        // Values are held as four floats, and the uniform's type decides how many are sent. An int
        // drops the fraction, so 2.9 arrives as 2.
        switch (u.type) {
        case GL_FLOAT:
            glUniform1f(u.location, v.x);
            break;
        case GL_INT:
            glUniform1i(u.location, static_cast<GLint>(v.x));
            break;
        case GL_FLOAT_VEC2:
            glUniform2f(u.location, v.x, v.y);
            break;
        case GL_FLOAT_VEC3:
            glUniform3f(u.location, v.x, v.y, v.z);
            break;
        case GL_FLOAT_VEC4:
            glUniform4f(u.location, v.x, v.y, v.z, v.w);
            break;
        // Other types, such as matrices, are not set and keep what the program holds.
        default:
            break;
        }
    }
}

// Works for any program, since locations of -1 are skipped, but the program must be in use first.
// It does not set shadowParams, invViewProj or screen; the caller has to do that where a program
// needs them.
void GlBackend::SetLightUniforms(const GlProgram& p, const CameraPass& pass) {
    if (p.viewProj >= 0) glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
    if (p.lightViewProj >= 0)
        glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(pass.lightViewProj));
    if (p.lightDir >= 0) glUniform3fv(p.lightDir, 1, glm::value_ptr(pass.light.direction));
    if (p.lightColor >= 0) glUniform3fv(p.lightColor, 1, glm::value_ptr(pass.light.color));
    if (p.ambient >= 0) glUniform3fv(p.ambient, 1, glm::value_ptr(pass.light.ambient));
    // Without shadows the offset is zero, so a value from an earlier pass does not linger in the
    // program.
    if (p.shadowNormalOffset >= 0)
        glUniform1f(p.shadowNormalOffset, pass.shadows ? pass.light.shadowNormalOffset : 0.0f);
}

} // namespace vorn::detail

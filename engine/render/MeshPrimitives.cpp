// The built-in primitive meshes. Every triangle is oriented by its vertex normals so that all
// primitives share the winding rule of Mesh.h, whatever order the loops below visit corners in.

#include "engine/render/Mesh.h"

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace vorn {
namespace {

// kPi comes from the engine maths.

struct Builder {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }

    /// Adds (a, b, c) facing along the mean of its vertex normals; skips degenerate triangles.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (glm::dot(n, n) < 1e-14f) return;
        const glm::vec3 want = normals[a] + normals[b] + normals[c];
        if (glm::dot(n, want) >= 0.0f) {
            indices.insert(indices.end(), {a, b, c});
        } else {
            indices.insert(indices.end(), {a, c, b});
        }
    }

    /// Corners in order around the quad.
    void QuadFace(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    /// A flat face from four corners in order around it, with UVs (0,0) (1,0) (1,1) (0,1).
    void FlatQuad(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 normal) {
        const auto a = Add(p0, normal, {0, 0}), b = Add(p1, normal, {1, 0}), c = Add(p2, normal, {1, 1}),
                   d = Add(p3, normal, {0, 1});
        QuadFace(a, b, c, d);
    }

    /// A grid of (columns + 1) x (rows + 1) vertices from `at(u, v)` with u, v in 0..1.
    template <class Fn> void Grid(int columns, int rows, Fn&& at) {
        const auto base = static_cast<std::uint32_t>(positions.size());
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c) {
                const float u = static_cast<float>(c) / static_cast<float>(columns);
                const float v = static_cast<float>(r) / static_cast<float>(rows);
                glm::vec3 p, n;
                at(u, v, p, n);
                Add(p, n, {u, v});
            }
        const auto stride = static_cast<std::uint32_t>(columns + 1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const std::uint32_t i =
                    base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
                QuadFace(i, i + 1, i + 1 + stride, i + stride);
            }
    }

    Mesh Finish(const char* name) {
        Mesh mesh(name);
        mesh.SetVertices(std::move(positions));
        mesh.SetNormals(std::move(normals));
        mesh.SetUVs(std::move(uvs));
        mesh.SetTriangles(std::move(indices), 0);
        return mesh;
    }
};

/// Flat disc cap of a cylinder at height y, facing `ny` (+1 or -1).
void Cap(Builder& b, float radius, float y, float ny, int segments) {
    const glm::vec3 n(0.0f, ny, 0.0f);
    const std::uint32_t centre = b.Add({0.0f, y, 0.0f}, n, {0.5f, 0.5f});
    const auto first = static_cast<std::uint32_t>(b.positions.size());
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float x = std::cos(a), z = std::sin(a);
        b.Add({x * radius, y, z * radius}, n, {0.5f + 0.5f * x, 0.5f + 0.5f * z});
    }
    for (int i = 0; i < segments; ++i)
        b.Triangle(centre, first + static_cast<std::uint32_t>(i), first + static_cast<std::uint32_t>(i) + 1);
}

} // namespace

Mesh Mesh::Box(glm::vec3 size) {
    Builder b;
    const glm::vec3 h = size * 0.5f;
    // Each face: the four corners counter-clockwise as seen along its normal's tip; Triangle() orients.
    b.FlatQuad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
               {0, 0, -1});                                                                        // front
    b.FlatQuad({h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {0, 0, 1}); // back
    b.FlatQuad({-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z},
               {-1, 0, 0});                                                                        // left
    b.FlatQuad({h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {1, 0, 0}); // right
    b.FlatQuad({-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 1, 0}); // top
    b.FlatQuad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z},
               {0, -1, 0}); // bottom
    return b.Finish("Box");
}

Mesh Mesh::Sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    b.Grid(segments, rings, [&](float u, float v, glm::vec3& p, glm::vec3& n) {
        const float theta = kPi * (1.0f - v); // v = 0 at the south pole
        const float phi = 2.0f * kPi * u;
        n = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        p = n * radius;
    });
    return b.Finish("Sphere");
}

Mesh Mesh::Capsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    const float half = std::max(height * 0.5f - radius, 0.0f); // half length of the straight part
    const float total = 2.0f * (half + radius);
    Builder b;
    // One latitude grid per hemisphere; the band between their equators is the straight side.
    const auto hemisphere = [&](bool top) {
        b.Grid(segments, rings, [&](float u, float v, glm::vec3& p, glm::vec3& n) {
            const float theta = top ? (kPi * 0.5f) * (1.0f - v) : kPi * 0.5f + (kPi * 0.5f) * (1.0f - v);
            const float phi = 2.0f * kPi * u;
            n = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            p = n * radius + glm::vec3(0.0f, top ? half : -half, 0.0f);
        });
    };
    hemisphere(false);
    hemisphere(true);
    b.Grid(segments, 1, [&](float u, float v, glm::vec3& p, glm::vec3& n) {
        const float phi = 2.0f * kPi * u;
        n = {std::cos(phi), 0.0f, std::sin(phi)};
        p = n * radius + glm::vec3(0.0f, v * 2.0f * half - half, 0.0f);
    });
    // Wrap the texture once from bottom to top along the whole length.
    for (std::size_t i = 0; i < b.positions.size(); ++i)
        b.uvs[i].y = total > 0.0f ? (b.positions[i].y + half + radius) / total : 0.0f;
    return b.Finish("Capsule");
}

Mesh Mesh::Cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    Builder b;
    b.Grid(segments, 1, [&](float u, float v, glm::vec3& p, glm::vec3& n) {
        const float phi = 2.0f * kPi * u;
        n = {std::cos(phi), 0.0f, std::sin(phi)};
        p = n * radius + glm::vec3(0.0f, v * height - h, 0.0f);
    });
    Cap(b, radius, h, 1.0f, segments);
    Cap(b, radius, -h, -1.0f, segments);
    return b.Finish("Cylinder");
}

Mesh Mesh::Plane(glm::vec2 size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Builder b;
    b.Grid(subdivisions, subdivisions, [&](float u, float v, glm::vec3& p, glm::vec3& n) {
        n = {0.0f, 1.0f, 0.0f};
        p = {(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y};
    });
    return b.Finish("Plane");
}

Mesh Mesh::Ramp(glm::vec3 size) {
    Builder b;
    const glm::vec3 h = size * 0.5f;
    // Bottom, the tall back face at +Z, the slope, and the two triangular sides.
    b.FlatQuad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {0, -1, 0});
    b.FlatQuad({h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {0, 0, 1});
    const glm::vec3 slope = glm::normalize(glm::vec3(0.0f, size.z, -size.y));
    b.FlatQuad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, slope);
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 n(side, 0.0f, 0.0f);
        const float x = side * h.x;
        const auto a = b.Add({x, -h.y, -h.z}, n, {0, 0});
        const auto c = b.Add({x, -h.y, h.z}, n, {1, 0});
        const auto d = b.Add({x, h.y, h.z}, n, {1, 1});
        b.Triangle(a, c, d);
    }
    return b.Finish("Ramp");
}

Mesh Mesh::Quad(glm::vec2 size) {
    Builder b;
    const glm::vec2 h = size * 0.5f;
    b.FlatQuad({-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}, {0, 0, -1});
    return b.Finish("Quad");
}

} // namespace vorn

#pragma once
// Checks on glTF input before the importer sees it: the importer trusts some optional or outside
// parts of the format, so we refuse what it would mishandle.
//
// - Buffer and image URIs must be embedded data or a plain file name beside the file (no folders,
//   no "..", no scheme): a model can never make the game read elsewhere.
// - Every skin names its inverse bind matrices (the importer crashes without them).
// - Node children, skins' joints and skins of nodes point at nodes and skins that exist.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::detail {

/// Whether `formatHint` ("gltf", ".glb", ...) names a glTF container.
bool IsGltfFormat(std::string_view formatHint);

/// True when the bytes are no glTF or pass the checks; false with `fault` (a phrase that follows the
/// file's name: "has a buffer URI '../x.bin' outside its folder").
bool CheckGltf(const void* data, std::size_t size, std::string& fault);

} // namespace vorn::detail

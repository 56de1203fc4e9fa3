#pragma once
// An exploded view of fracture pieces, drawn by the engine's renderer in a window (Xvfb when there is
// no display) and saved as PNG: each piece pushed out from the centre, each in its own colour.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/MeshFile.h"

namespace vorn {

/// False with `error` set when no OpenGL window can be had or the image cannot be written.
bool WriteFracturePreview(const std::vector<MeshFilePart>& parts, const std::filesystem::path& png,
                          std::string& error);

} // namespace vorn

/*
 * Looks through a glTF document as plain JSON and refuses it if a URI or an index could lead the
 * importer astray. CheckGltf finds the JSON, either in the first chunk of a binary file or as the
 * whole text, and hands it to CheckDocument, which tests URIs first, then skins, then nodes. The
 * first problem ends the check and is written to the caller's fault string as a phrase. Input that
 * is not recognised as glTF passes, so that the importer can report on it.
 */
#include "engine/render/detail/GltfCheck.h"

#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

namespace vorn::detail {
namespace {

using nlohmann::json;

// Refuses ".." anywhere, so "a..b.bin" fails too. The colon rules out drive letters as well as URI
// schemes.
bool PlainName(const std::string& uri) {
    if (uri.empty() || uri.size() > 255 || uri.find("..") != std::string::npos) return false;
    for (const char c : uri)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

// A missing list passes, and so does an entry without a URI, since its data can lie inside the
// file. `what` is only the word used in the message.
bool CheckUris(const json& doc, const char* key, const char* what, std::string& fault) {
    if (!doc.contains(key)) return true;
    if (!doc[key].is_array()) {
        fault = std::string("has '") + key + "' that is no list";
        return false;
    }
    for (const json& item : doc[key]) {
        if (!item.is_object() || !item.contains("uri")) continue;
        if (!item["uri"].is_string()) {
            fault = std::string("has a ") + what + " URI that is no text";
            return false;
        }
        const std::string uri = item["uri"].get<std::string>();
        // A prefix test that respects case: "DATA:" is not taken as embedded and then fails
        // PlainName because of its colon.
        if (uri.rfind("data:", 0) == 0) continue;
        if (!PlainName(uri)) {
            fault = std::string("has a ") + what + " URI '" + uri.substr(0, 80) +
                    "' that is not a plain file name beside it";
            return false;
        }
    }
    return true;
}

// True for a whole number from 0 to count - 1. A number written as 1.0 is a float to the parser
// and is refused; with a count of 0 nothing passes.
bool Index(const json& v, std::size_t count) {
    return v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
           static_cast<std::size_t>(v.get<std::int64_t>()) < count;
}

bool CheckDocument(const json& doc, std::string& fault) {
    if (!doc.is_object()) {
        fault = "cannot be read: its glTF document is no object";
        return false;
    }
    if (!CheckUris(doc, "buffers", "buffer", fault) || !CheckUris(doc, "images", "image", fault))
        return false;
    // A list that is missing or no array counts as 0 entries, so any index into it fails below,
    // and the loops never touch it.
    const std::size_t nodes = doc.contains("nodes") && doc["nodes"].is_array() ? doc["nodes"].size() : 0;
    const std::size_t skins = doc.contains("skins") && doc["skins"].is_array() ? doc["skins"].size() : 0;
    const std::size_t accessors =
        doc.contains("accessors") && doc["accessors"].is_array() ? doc["accessors"].size() : 0;
    for (std::size_t s = 0; s < skins; ++s) {
        const json& skin = doc["skins"][s];
        // An index past the accessors gets the same message as a missing entry.
        if (!skin.is_object() || !skin.contains("inverseBindMatrices") ||
            !Index(skin["inverseBindMatrices"], accessors)) {
            fault = "has skin " + std::to_string(s) + " without inverse bind matrices";
            return false;
        }
        if (!skin.contains("joints") || !skin["joints"].is_array() || skin["joints"].empty()) {
            fault = "has skin " + std::to_string(s) + " without joints";
            return false;
        }
        for (const json& j : skin["joints"])
            if (!Index(j, nodes)) {
                fault = "has skin " + std::to_string(s) + " with a joint that is no node";
                return false;
            }
    }
    for (std::size_t n = 0; n < nodes; ++n) {
        const json& node = doc["nodes"][n];
        if (!node.is_object()) continue;
        // With 2 skins, 0 and 1 pass and 2 is refused. A node without a skin is fine.
        if (node.contains("skin") && !Index(node["skin"], skins)) {
            fault = "has node " + std::to_string(n) + " with a skin that does not exist";
            return false;
        }
        if (node.contains("children")) {
            if (!node["children"].is_array()) {
                fault = "has node " + std::to_string(n) + " whose children are no list";
                return false;
            }
            for (const json& c : node["children"])
                if (!Index(c, nodes)) {
                    fault = "has node " + std::to_string(n) + " with a child that is no node";
                    return false;
                }
        }
    }
    return true;
}

// Reads the lowest byte first whatever the machine's byte order: 14 00 00 00 (hex) gives 20.
// Widening before the shift keeps the top byte out of the sign bit of an int.
std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

bool IsGltfFormat(std::string_view hint) {
    // Drops one dot at most, so ".GLB" matches and "..glb" does not.
    if (!hint.empty() && hint.front() == '.') hint.remove_prefix(1);
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    };
    const std::string h = lower(hint);
    return h == "gltf" || h == "glb";
}

// Binary files are known by their first four bytes, text files by being a JSON object with an
// "asset" entry. Null or empty data passes.
bool CheckGltf(const void* data, std::size_t size, std::string& fault) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size == 0) return true;
    if (size >= 4 && std::memcmp(bytes, "glTF", 4) == 0) {
        // 12 bytes of file header and 8 of chunk header must be there before the fields are read.
        if (size < 20) {
            fault = "cannot be read: its binary glTF header is cut short";
            return false;
        }
        const std::uint32_t length = Le32(bytes + 8), chunk = Le32(bytes + 12), type = Le32(bytes + 16);
        // Subtracting from size is sound because it is at least 20 here, whereas 20 + chunk could
        // wrap. In a file of 100 bytes the chunk may have at most 80. Bytes after the stated
        // length are accepted.
        if (length > size || type != 0x4E4F534Au || chunk > size - 20) {
            fault = "cannot be read: its binary glTF chunks do not fit the file";
            return false;
        }
        // With exceptions switched off, bad JSON comes back as a discarded value. Here that is a
        // fault, since the header already claimed glTF.
        const json doc = json::parse(bytes + 20, bytes + 20 + chunk, nullptr, false);
        if (doc.is_discarded()) {
            fault = "cannot be read: its glTF document is not valid JSON";
            return false;
        }
        return CheckDocument(doc, fault);
    }
    const json doc = json::parse(bytes, bytes + size, nullptr, false);
    if (doc.is_discarded()) return true; // no JSON: not ours to judge, the importer reports it
    if (!doc.is_object() || !doc.contains("asset")) return true;
    return CheckDocument(doc, fault);
}

} // namespace vorn::detail

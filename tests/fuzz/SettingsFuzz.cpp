// The stored settings file: whatever it holds, loading keeps every integer, a save writes back the
// entries it ignored, and a damaged file gives one warning and is moved aside, never overwritten.

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "engine/platform/Settings.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// Set once by the initializer and named after the process id, so fuzzers running side by side do
// not overwrite each other's settings.json.
std::filesystem::path dir;

// Reads in binary so the result can be compared byte for byte with the input. A file that cannot
// be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Unsigned values are tested first because nlohmann also reports them as integers:
// 18446744073709551615 read as int64_t would become -1 and pass the range check. So 2147483648 is
// refused, -2147483648 is accepted, and 1.0 is refused as a float.
bool IsStoredInt(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= 2147483647u;
    if (v.is_number_integer()) return v.get<int64_t>() >= -2147483648ll && v.get<int64_t>() <= 2147483647ll;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    dir = base / ("vorn-fuzz-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = dir / "settings.json";
    // Both files go first; a .bad file left by an earlier input could otherwise be mistaken for
    // the one this run has to produce.
    std::filesystem::remove(file);
    std::filesystem::remove(dir / "settings.json.bad");
    const std::string input(vorn::fuzz::Text(data, size));
    {
        // The block closes the stream, so all bytes are in the file before Settings opens it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << input;
    }
    // An independent parse decides what to expect. Valid JSON with another root, such as [1],
    // counts as damaged just like broken text.
    nlohmann::json expected;
    bool valid = true;
    try {
        expected = nlohmann::json::parse(input);
        valid = expected.is_object();
    } catch (const nlohmann::json::exception&) {
        valid = false;
    }

    vorn::fuzz::ErrorCounter counter;
    vorn::Settings store(file);
    if (counter.errors > 0) vorn::fuzz::Broken("loading settings logged an error", counter.first);
    if (!valid) {
        if (counter.warnings != 1) vorn::fuzz::Broken("a damaged file did not give one warning", input);
        vorn::fuzz::RequireNamedError(counter.firstWarning, file.string());
        if (ReadAll(dir / "settings.json.bad") != input)
            vorn::fuzz::Broken("a damaged file was not kept", input);
        return 0;
    }
    for (const auto& [key, value] : expected.items()) {
        if (!IsStoredInt(value)) continue;
        if (!store.HasKey(key) || store.GetInt(key) != value.get<int64_t>())
            vorn::fuzz::Broken("an integer was not loaded", key);
    }
    // Gives the save something new to write. If the input already has this key its value is
    // replaced, which is why the comparison below skips it.
    store.SetInt("fuzz marker", 7);
    if (!store.Save()) vorn::fuzz::Broken("saving failed", counter.first);
    nlohmann::json saved;
    try {
        saved = nlohmann::json::parse(ReadAll(file));
    } catch (const nlohmann::json::exception& e) {
        vorn::fuzz::Broken("the saved file is not JSON", e.what());
    }
    for (const auto& [key, value] : expected.items()) {
        if (key == "fuzz marker") continue;
        const auto it = saved.find(key);
        if (it == saved.end() || *it != value) vorn::fuzz::Broken("an entry was not written back", key);
    }
    // A second store reads the value from disk, not from the first store's memory.
    vorn::Settings again(file);
    if (again.GetInt("fuzz marker") != 7) vorn::fuzz::Broken("the saved value did not load", file.string());
    return 0;
}

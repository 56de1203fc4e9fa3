// Scripted-input files (tours, test scripts), parsed and then played.

#include "engine/input/ScriptedInput.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// Passed as the source name to both the parser and the device, so an error can say where it came
// from.
constexpr std::string_view kSource = "fuzz/Tour.txt";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<vorn::ScriptedInputDevice::Event> events;
    const std::string error = vorn::ParseInputScript(vorn::fuzz::Text(data, size), kSource, events);
    if (!error.empty()) {
        vorn::fuzz::RequireNamedError(error, std::string(kSource) + ":");
        // Errors and events exclude each other: a script that fails halfway must not hand back the
        // events read before the fault.
        if (!events.empty()) vorn::fuzz::Broken("a rejected script produced events", error);
        return 0;
    }
    // Equal frames pass, so several events may share one frame.
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].frame < events[i - 1].frame) vorn::fuzz::Broken("events out of frame order", kSource);
    // Play it: the device must take whatever the parser accepted.
    vorn::ScriptedInputDevice device;
    if (!device.LoadScriptText(vorn::fuzz::Text(data, size), kSource).empty())
        vorn::fuzz::Broken("the device refused a script the parser accepted", kSource);
    vorn::RawInputState state;
    const int last = device.lastScriptFrame();
    // A short script can name a huge frame, so polling stops after 2000: a last frame of 3 gives
    // four polls, one of 5000 gives frames 0 to 1999.
    for (int frame = 0; frame <= last && frame < 2000; ++frame)
        device.Poll(state);
    return 0;
}

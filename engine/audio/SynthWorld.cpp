// Sounds of the character, vehicles, breakable objects and the interface.
#include "engine/audio/detail/SynthDsp.h"

namespace vorn::synth {
namespace {

// A shoe on concrete: a hard heel tick, a short low thud and a little grit.
std::shared_ptr<AudioClip> MakeFootstepConcrete(std::string_view name, Rng& rng) {
    Signal out(0.2f);
    AddNoiseBurst(out, rng, Biquad::BandPass(2600, 1.0f), 0.0f, 0.004f, 1.0f);
    AddThump(out, 140, 80, 0.03f, 0.0f, 0.025f, 0.7f);
    AddNoiseBurst(out, rng, Biquad::LowPass(5000), 0.004f, 0.03f, 0.2f);
    AddNoiseBurst(out, rng, Biquad::BandPass(1800, 1.5f), 0.045f + rng.Range(0, 0.01f), 0.006f, 0.35f); // toe
    FadeEdges(out, 0.0005f, 0.02f);
    return ToClip(out, name, 0.7f);
}

// A foot in grass: no hard transient, a soft swell of high rustle made of many small crackles.
std::shared_ptr<AudioClip> MakeFootstepGrass(std::string_view name, Rng& rng) {
    Signal out(0.3f);
    Biquad rustle = Biquad::HighPass(2800);
    Biquad crackle = Biquad::BandPass(5500, 2.0f);
    for (size_t i = 0; i < out.Size(); ++i) {
        const float t = Signal::Time(i);
        const float env = std::min(t / 0.02f, 1.0f) * std::exp(-t / 0.07f);
        float v = 0.5f * rustle(rng.Noise());
        if (rng.Uniform() < 0.02f)
            v += crackle(rng.Noise() * 6.0f);
        else
            v += crackle(0.0f);
        out.s[i] += env * v;
    }
    AddThump(out, 80, 55, 0.04f, 0.005f, 0.03f, 0.15f);
    FadeEdges(out, 0.001f, 0.03f);
    return ToClip(out, name, 0.55f);
}

// A shoe on boards: a hollow knock (the plank's low modes ringing briefly) and a soft creak.
std::shared_ptr<AudioClip> MakeFootstepWood(std::string_view name, Rng& rng) {
    Signal out(0.25f);
    AddNoiseBurst(out, rng, Biquad::BandPass(1200, 1.2f), 0.0f, 0.005f, 0.8f);
    AddMode(out, rng.Range(170, 210), 0.0f, 0.045f, 0.9f, rng.Range(0, 2 * kPi));
    AddMode(out, rng.Range(420, 480), 0.0f, 0.025f, 0.45f, rng.Range(0, 2 * kPi));
    AddNoiseBurst(out, rng, Biquad::BandPass(700, 3.0f), 0.05f + rng.Range(0, 0.01f), 0.03f, 0.15f); // creak
    FadeEdges(out, 0.0005f, 0.02f);
    return ToClip(out, name, 0.7f);
}

// A swung fist: band-passed air whose centre rises as the arm speeds up.
std::shared_ptr<AudioClip> MakePunch(std::string_view name, Rng& rng) {
    Signal out(0.3f);
    const size_t n = Signal::Index(0.26f);
    for (size_t i = 0; i < n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        out.s[i] = std::sin(kPi * u) * std::sin(kPi * u) * rng.Noise();
    }
    // Retuning one filter per sample would need care to stay stable; crossfading two fixed bands
    // gives the same rising sweep.
    Biquad low = Biquad::BandPass(450, 0.8f), high = Biquad::BandPass(1500, 0.8f);
    for (size_t i = 0; i < n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float x = out.s[i];
        out.s[i] = (1.0f - u) * low(x) + u * high(x);
    }
    FadeEdges(out, 0.002f, 0.02f);
    return ToClip(out, name, 0.5f);
}

// A fist landing on a body: heavy low thump and a short slap.
std::shared_ptr<AudioClip> MakePunchHit(std::string_view name, Rng& rng) {
    Signal out(0.25f);
    AddThump(out, 110, 55, 0.05f, 0.0f, 0.04f, 1.0f);
    AddNoiseBurst(out, rng, Biquad::LowPass(3000), 0.0f, 0.008f, 0.8f);
    AddNoiseBurst(out, rng, Biquad::LowPass(700), 0.002f, 0.03f, 0.3f);
    FadeEdges(out, 0.0005f, 0.02f);
    return ToClip(out, name, 0.85f);
}

// An idling engine for a looping source whose pitch follows speed. Every component has a whole
// number of periods in the clip (whole hertz over exactly one second), so the loop has no seam.
std::shared_ptr<AudioClip> MakeEngineHum(std::string_view name, Rng& rng) {
    Signal out(1.0f);
    constexpr int kFundamental = 40; // Hz: firing rate at idle
    float phases[10];
    for (float& p : phases)
        p = rng.Range(0, 2 * kPi);
    for (size_t i = 0; i < out.Size(); ++i) {
        const float t = Signal::Time(i);
        float v = 0.0f;
        for (int k = 1; k <= 10; ++k) {
            const float amp = (k % 2 ? 1.0f : 0.6f) / static_cast<float>(k);
            v += amp * std::sin(2.0f * kPi * static_cast<float>(kFundamental * k) * t + phases[k - 1]);
        }
        // Uneven cylinders: a slow 4 Hz throb and a 20 Hz flutter on top.
        const float throb =
            1.0f + 0.15f * std::sin(2.0f * kPi * 4.0f * t) + 0.1f * std::sin(2.0f * kPi * 20.0f * t);
        out.s[i] = v * throb;
    }
    return ToClip(out, name, 0.7f);
}

// Shattering glass: an impact, then many small shards ringing high, thinning out over time.
std::shared_ptr<AudioClip> MakeGlassBreak(std::string_view name, Rng& rng) {
    Signal out(0.9f);
    AddNoiseBurst(out, rng, Biquad::HighPass(3000), 0.0f, 0.012f, 1.0f);
    AddNoiseBurst(out, rng, Biquad::HighPass(4500), 0.01f, 0.15f, 0.15f);
    for (int i = 0; i < 48; ++i) {
        const float at = 0.005f + 0.5f * rng.Uniform() * rng.Uniform(); // most shards early
        const float gain = rng.Range(0.15f, 0.5f) * (1.0f - at);
        AddMode(out, rng.Range(2500, 9000), at, rng.Range(0.015f, 0.07f), gain, rng.Range(0, 2 * kPi));
    }
    FadeEdges(out, 0.0005f, 0.05f);
    return ToClip(out, name, 0.8f);
}

// A wooden crate giving way: a few cracks with woody resonances, then a rattle of debris.
std::shared_ptr<AudioClip> MakeCrateBreak(std::string_view name, Rng& rng) {
    Signal out(0.7f);
    for (int i = 0; i < 6; ++i) {
        const float at = i == 0 ? 0.0f : rng.Range(0.0f, 0.25f);
        const float gain = i == 0 ? 1.0f : rng.Range(0.3f, 0.7f);
        AddNoiseBurst(out, rng, Biquad::BandPass(rng.Range(600, 1500), 1.2f), at, 0.006f, 2.0f * gain);
        AddMode(out, rng.Range(180, 420), at, 0.05f, 0.6f * gain, rng.Range(0, 2 * kPi));
        AddMode(out, rng.Range(700, 1100), at, 0.02f, 0.3f * gain, rng.Range(0, 2 * kPi));
    }
    for (int i = 0; i < 14; ++i) { // debris hitting the floor
        const float at = rng.Range(0.2f, 0.6f);
        AddNoiseBurst(out, rng, Biquad::BandPass(rng.Range(400, 1200), 2.0f), at, 0.004f,
                      rng.Range(0.3f, 0.9f));
    }
    FadeEdges(out, 0.0005f, 0.04f);
    return ToClip(out, name, 0.85f);
}

// A soft interface tick: a short pure tone with a faint attack click.
std::shared_ptr<AudioClip> MakeUiClick(std::string_view name, Rng& rng) {
    Signal out(0.06f);
    AddMode(out, 1800, 0.0f, 0.008f, 1.0f);
    AddMode(out, 2700, 0.0f, 0.004f, 0.3f);
    AddNoiseBurst(out, rng, Biquad::HighPass(3000), 0.0f, 0.0007f, 0.3f);
    FadeEdges(out, 0.0003f, 0.01f);
    return ToClip(out, name, 0.5f);
}

} // namespace

std::shared_ptr<AudioClip> MakeWorldSound(std::string_view name, Rng& rng) {
    if (name == "footstep_concrete") return MakeFootstepConcrete(name, rng);
    if (name == "footstep_grass") return MakeFootstepGrass(name, rng);
    if (name == "footstep_wood") return MakeFootstepWood(name, rng);
    if (name == "punch") return MakePunch(name, rng);
    if (name == "punch_hit") return MakePunchHit(name, rng);
    if (name == "engine_hum") return MakeEngineHum(name, rng);
    if (name == "glass_break") return MakeGlassBreak(name, rng);
    if (name == "crate_break") return MakeCrateBreak(name, rng);
    if (name == "ui_click") return MakeUiClick(name, rng);
    return nullptr;
}

} // namespace vorn::synth

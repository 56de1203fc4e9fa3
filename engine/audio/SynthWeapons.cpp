// Firearm sounds: shots, reload mechanics and ejected casings.
#include "engine/audio/detail/SynthDsp.h"

namespace vorn::synth {
namespace {

// A shot is a bright crack, a band-limited body, a falling low thump and a darker tail; the
// calibres differ in the balance and length of those parts.
struct ShotRecipe {
    // The defaults are the "gunshot" recipe as it stands; the other shots override only what
    // differs.
    float length = 0.45f;      ///< s
    float crackTau = 0.010f;   ///< s
    float crackHighPass = 900; ///< Hz
    float crackGain = 0.8f;
    float bodyTau = 0.07f;
    float bodyLowPass = 2500;
    float bodyGain = 0.7f;
    float thumpFrom = 180, thumpTo = 60; ///< Hz
    float thumpTau = 0.05f;
    float thumpGain = 0.8f;
    float tailTau = 0.15f;
    float tailLowPass = 1200;
    float tailGain = 0.25f;
    float echoDelay = 0.0f; ///< s; 0 = no distant echo
};

// Sums the layers into one signal. The noise layers draw from the same generator in turn, so
// reordering them changes the samples a given seed produces.
std::shared_ptr<AudioClip> MakeShot(std::string_view name, const ShotRecipe& r, Rng& rng) {
    Signal out(r.length);
    AddNoiseBurst(out, rng, Biquad::HighPass(r.crackHighPass), 0.0f, r.crackTau, r.crackGain);
    AddNoiseBurst(out, rng, Biquad::LowPass(r.bodyLowPass), 0.0f, r.bodyTau, r.bodyGain);
    AddThump(out, r.thumpFrom, r.thumpTo, 0.06f, 0.0f, r.thumpTau, r.thumpGain);
    // Starts 5 ms in, just behind the crack and body.
    AddNoiseBurst(out, rng, Biquad::LowPass(r.tailLowPass), 0.005f, r.tailTau, r.tailGain);
    if (r.echoDelay > 0.0f) {
        // Two softer, darker reflections off distant terrain.
        Biquad dark = Biquad::LowPass(900);
        // A delay of 0.18 s puts the reflections at 0.18 s and 0.378 s.
        const size_t d1 = Signal::Index(r.echoDelay), d2 = Signal::Index(r.echoDelay * 2.1f);
        // The echoes read from this copy; reading `out` while writing to it would feed echoes back
        // into later echoes.
        std::vector<float> dry = out.s;
        for (size_t i = 0; i < out.Size(); ++i) {
            float e = 0.0f;
            if (i >= d1) e += 0.35f * dry[i - d1];
            if (i >= d2) e += 0.15f * dry[i - d2];
            // The filter carries state from sample to sample, so it runs on the silent stretch
            // before the first echo too.
            out.s[i] += dark(e);
        }
    }
    FadeEdges(out, 0.0005f, 0.03f);
    return ToClip(out, name, 0.9f);
}

// A metal click: a very short bright tick plus two ringing modes.
void AddClick(Signal& out, Rng& rng, float at, float gain, float pitch) {
    AddNoiseBurst(out, rng, Biquad::HighPass(2500), at, 0.0015f, gain);
    // `pitch` scales the three modes but not the noise tick: at 0.85 this one rings at 2635 Hz.
    AddMode(out, 3100.0f * pitch, at, 0.012f, 0.5f * gain, rng.Range(0, 2 * kPi));
    AddMode(out, 4700.0f * pitch, at, 0.008f, 0.35f * gain, rng.Range(0, 2 * kPi));
    AddMode(out, 900.0f * pitch, at, 0.02f, 0.25f * gain);
}

std::shared_ptr<AudioClip> MakeReloadClick(std::string_view name, Rng& rng) {
    Signal out(0.4f);
    AddClick(out, rng, 0.01f, 0.8f, 1.0f);  // magazine out
    AddClick(out, rng, 0.22f, 1.0f, 0.85f); // magazine seated
    FadeEdges(out, 0.0005f, 0.02f);
    return ToClip(out, name, 0.8f);
}

std::shared_ptr<AudioClip> MakeBoltPull(std::string_view name, Rng& rng) {
    Signal out(0.6f);
    AddClick(out, rng, 0.01f, 0.9f, 1.1f); // handle lifted
    // Bolt sliding back: band-passed scrape that swells and fades.
    Biquad scrape = Biquad::BandPass(2200, 1.2f);
    const size_t a = Signal::Index(0.06f), b = Signal::Index(0.30f);
    for (size_t i = a; i < b; ++i) {
        // Runs from 0 to just under 1, so the sine below starts at silence, peaks halfway at about
        // 0.18 s and returns to near silence before the rear stop at 0.31 s.
        const float u = static_cast<float>(i - a) / static_cast<float>(b - a);
        // One noise draw per sample: changing the length of the scrape also changes the random
        // values the two later clicks get.
        out.s[i] += 0.35f * std::sin(kPi * u) * scrape(rng.Noise());
    }
    AddClick(out, rng, 0.31f, 1.0f, 0.8f);  // rear stop
    AddClick(out, rng, 0.46f, 0.9f, 0.95f); // pushed home
    FadeEdges(out, 0.0005f, 0.02f);
    return ToClip(out, name, 0.8f);
}

// A brass casing: inharmonic ringing modes, then two smaller bounces.
std::shared_ptr<AudioClip> MakeCasing(std::string_view name, Rng& rng) {
    Signal out(0.4f);
    // Each pair is a start time in seconds and a gain.
    const float bounces[3][2] = {{0.0f, 1.0f}, {0.12f, 0.45f}, {0.2f, 0.18f}};
    for (const auto& bounce : bounces) {
        // Up to 10 ms of jitter keeps the bounces from being evenly placed: the second lands
        // between 0.12 s and 0.13 s.
        const float at = bounce[0] + rng.Range(0.0f, 0.01f), g = bounce[1];
        AddNoiseBurst(out, rng, Biquad::HighPass(4000), at, 0.001f, 0.4f * g);
        // Each mode is detuned by up to 2 % per bounce, here 3822 to 3978 Hz, so the bounces do
        // not ring identically.
        AddMode(out, 3900.0f * rng.Range(0.98f, 1.02f), at, 0.045f, 0.6f * g, rng.Range(0, 2 * kPi));
        AddMode(out, 5650.0f * rng.Range(0.98f, 1.02f), at, 0.028f, 0.4f * g, rng.Range(0, 2 * kPi));
        AddMode(out, 7420.0f * rng.Range(0.98f, 1.02f), at, 0.016f, 0.3f * g, rng.Range(0, 2 * kPi));
    }
    FadeEdges(out, 0.0005f, 0.03f);
    return ToClip(out, name, 0.6f);
}

} // namespace

// Picks the recipe by exact name and returns null for a name it does not have. The name is also
// passed on to the clip.
std::shared_ptr<AudioClip> MakeWeaponSound(std::string_view name, Rng& rng) {
    if (name == "gunshot") return MakeShot(name, ShotRecipe{}, rng);
    if (name == "rifle_shot") {
        ShotRecipe r;
        // Fields not assigned keep the defaults, so the rifle still has a body gain of 0.7 and a
        // thump gain of 0.8.
        r.length = 0.6f, r.crackTau = 0.006f, r.crackHighPass = 1500, r.crackGain = 1.0f;
        r.bodyTau = 0.09f, r.bodyLowPass = 4000, r.thumpFrom = 150, r.thumpTo = 50;
        r.tailTau = 0.22f, r.tailGain = 0.3f;
        return MakeShot(name, r, rng);
    }
    if (name == "shotgun_shot") {
        ShotRecipe r;
        r.length = 0.8f, r.crackTau = 0.012f, r.crackHighPass = 700, r.crackGain = 0.7f;
        r.bodyTau = 0.12f, r.bodyLowPass = 1800, r.bodyGain = 0.9f;
        r.thumpFrom = 120, r.thumpTo = 40, r.thumpTau = 0.09f, r.thumpGain = 1.2f;
        r.tailTau = 0.3f, r.tailLowPass = 900, r.tailGain = 0.35f;
        return MakeShot(name, r, rng);
    }
    if (name == "sniper_shot") {
        ShotRecipe r;
        r.length = 1.4f, r.crackTau = 0.005f, r.crackHighPass = 2000, r.crackGain = 1.3f;
        r.bodyTau = 0.1f, r.bodyLowPass = 5000, r.thumpFrom = 100, r.thumpTo = 35, r.thumpTau = 0.08f;
        // The only recipe with an echo; its 1.4 s length leaves room for both reflections to die
        // away.
        r.tailTau = 0.4f, r.tailGain = 0.3f, r.echoDelay = 0.18f;
        return MakeShot(name, r, rng);
    }
    if (name == "reload_click") return MakeReloadClick(name, rng);
    if (name == "bolt_pull") return MakeBoltPull(name, rng);
    if (name == "casing") return MakeCasing(name, rng);
    return nullptr;
}

} // namespace vorn::synth

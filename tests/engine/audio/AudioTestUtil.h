#pragma once
// Helpers shared by the audio tests: synthetic clips, a hand-rolled WAV writer (independent of
// the engine's, so a round trip cannot hide a shared mistake), temp folders and env guards.

#include "engine/audio/AudioClip.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vorn::test {

/// A sine clip of the given length (s); stereo clips carry the tone on the left only.
inline std::shared_ptr<AudioClip> MakeTone(float seconds, int rate = 1000, int channels = 1, float hz = 50.0f,
                                           const char* name = "tone") {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = rate;
    clip->channels = channels;
    const int frames = static_cast<int>(std::lround(seconds * static_cast<float>(rate)));
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * hz * i / rate));
        clip->samples.push_back(v);
        if (channels == 2) clip->samples.push_back(0);
    }
    return clip;
}

inline double Rms(const std::vector<int16_t>& s, size_t begin = 0, size_t end = SIZE_MAX, size_t stride = 1) {
    end = std::min(end, s.size());
    double sum = 0;
    size_t n = 0;
    for (size_t i = begin; i < end; i += stride, ++n)
        sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

/// The fields of a WAV header, to be written as given (including wrong values).
struct WavSpec {
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    std::optional<uint16_t> blockAlign; ///< default: channels × bits / 8
    uint32_t fmtSize = 16;
    bool writeFmt = true;
    bool writeData = true;
    std::vector<uint8_t> data;                 ///< raw sample bytes
    std::optional<uint32_t> dataSizeOverride;  ///< a lying size field
    std::vector<uint8_t> extraChunkBeforeData; ///< a whole chunk, header included
};

inline void Put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v & 0xFF));
    o.push_back(uint8_t((v >> 8) & 0xFF));
}
inline void Put32(std::vector<uint8_t>& o, uint32_t v) {
    Put16(o, v & 0xFFFF);
    Put16(o, v >> 16);
}
inline void PutStr(std::vector<uint8_t>& o, const std::string& s) {
    o.insert(o.end(), s.begin(), s.end());
}

inline std::vector<uint8_t> BuildWav(const WavSpec& w) {
    std::vector<uint8_t> body;
    PutStr(body, w.wave);
    if (w.writeFmt) {
        PutStr(body, "fmt ");
        Put32(body, w.fmtSize);
        std::vector<uint8_t> fmt;
        Put16(fmt, w.format);
        Put16(fmt, w.channels);
        Put32(fmt, w.rate);
        const uint16_t align = w.blockAlign.value_or(uint16_t(w.channels * w.bits / 8));
        Put32(fmt, w.rate * align);
        Put16(fmt, align);
        Put16(fmt, w.bits);
        fmt.resize(w.fmtSize, 0);
        body.insert(body.end(), fmt.begin(), fmt.end());
    }
    body.insert(body.end(), w.extraChunkBeforeData.begin(), w.extraChunkBeforeData.end());
    if (w.writeData) {
        PutStr(body, "data");
        Put32(body, w.dataSizeOverride.value_or(uint32_t(w.data.size())));
        body.insert(body.end(), w.data.begin(), w.data.end());
        if (w.data.size() % 2) body.push_back(0);
    }
    std::vector<uint8_t> out;
    PutStr(out, w.riff);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> o;
    for (int16_t s : samples)
        Put16(o, uint16_t(s));
    return o;
}

/// A fresh folder under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("vorn_audio_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const auto p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }

private:
    std::filesystem::path path_;
};

/// Sets (or with null, unsets) an environment variable for the guard's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace vorn::test

// WAV (RIFF) reading and writing for 8/16-bit PCM clips.
#include "engine/audio/AudioClip.h"
#include "engine/platform/Log.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vorn {
namespace {

constexpr uint16_t kFormatPcm = 1;
// With this code the real encoding sits further into the 'fmt ' chunk, so ParseWav replaces it
// with the sub-format before testing for PCM.
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Builds the value low byte first, so the result depends neither on the host's byte order nor on
// pointer alignment. Bytes 0x44 0xAC give 0xAC44, or 44100. The caller must have checked that both
// bytes exist.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Unprintable bytes become '?' so that error texts stay readable. The chunk comparisons in
// ParseWav still hold, because neither "fmt " nor "data" contains a '?'.
std::string ChunkId(const uint8_t* p) {
    std::string id;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(p[i]);
        id += (c >= 32 && c < 127) ? c : '?';
    }
    return id;
}

// The clip stays null, which is how LoadWav recognises a failure.
WavResult Fail(std::string_view name, const std::string& problem) {
    WavResult r;
    r.error = std::string(name) + ": " + problem;
    return r;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
// Copies exactly four characters without a terminator, so the id must have at least four.
void PutId(std::vector<uint8_t>& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

} // namespace

// Returns null for a usable clip, otherwise a string literal that nobody has to free. The channel
// test comes first because the last test divides by the channel count.
const char* ClipProblem(const AudioClip& clip) {
    if (clip.channels != 1 && clip.channels != 2) return "channel count is not 1 or 2";
    if (clip.sampleRate <= 0) return "sample rate is not positive";
    if (clip.samples.empty()) return "it has no samples";
    if (clip.samples.size() % static_cast<size_t>(clip.channels) != 0)
        return "its samples do not fill whole frames";
    return nullptr;
}

// Walks the chunks to find the format and the samples, validates both, then converts to 16-bit.
// The samples are copied out, so the clip does not depend on `bytes` afterwards.
WavResult ParseWav(std::span<const uint8_t> bytes, std::string_view name) {
    const size_t size = bytes.size();
    const uint8_t* data = bytes.data();
    if (size < 12) return Fail(name, "too short for a WAV header (" + std::to_string(size) + " bytes)");
    if (std::memcmp(data, "RIFF", 4) != 0)
        return Fail(name, "not a RIFF file (starts with '" + ChunkId(data) + "')");
    if (std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(name, "RIFF file is not WAVE (type '" + ChunkId(data + 8) + "')");

    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    const uint8_t* pcm = nullptr;
    uint32_t pcmSize = 0;
    size_t pos = 12;
    // A chunk header takes 8 bytes; a shorter tail is ignored.
    while (pos + 8 <= size) {
        const std::string id = ChunkId(data + pos);
        const uint32_t chunkSize = ReadU32(data + pos + 4);
        const size_t body = pos + 8;
        // The loop condition keeps body within size, so the subtraction cannot wrap, whereas body
        // + chunkSize could where size_t has 32 bits.
        if (chunkSize > size - body) {
            return Fail(name, "chunk '" + id + "' claims " + std::to_string(chunkSize) + " bytes but only " +
                                  std::to_string(size - body) + " remain (file truncated?)");
        }
        // The first chunk of each kind wins; repeats and unknown chunks are skipped. The two may
        // come in either order, since decoding waits until the walk is over.
        if (id == "fmt " && !fmt) {
            fmt = data + body;
            fmtSize = chunkSize;
        } else if (id == "data" && !pcm) {
            pcm = data + body;
            pcmSize = chunkSize;
        }
        // A 5-byte chunk with its body at 20 puts the next header at 26. If the last pad byte is
        // absent, pos ends one past size and the loop stops.
        pos = body + chunkSize + (chunkSize & 1u); // chunks are padded to even sizes
    }
    if (!fmt) return Fail(name, "no 'fmt ' chunk");
    // 16 bytes cover every field read below, up to the bit depth at offset 14.
    if (fmtSize < 16)
        return Fail(name, "'fmt ' chunk is " + std::to_string(fmtSize) + " bytes, needs at least 16");
    if (!pcm) return Fail(name, "no 'data' chunk");

    uint16_t format = ReadU16(fmt);
    const uint16_t channels = ReadU16(fmt + 2);
    const uint32_t rate = ReadU32(fmt + 4);
    const uint16_t blockAlign = ReadU16(fmt + 12);
    const uint16_t bits = ReadU16(fmt + 14);
    if (format == kFormatExtensible) {
        // The sub-format GUID starts with the plain format code.
        if (fmtSize < 40) return Fail(name, "extensible 'fmt ' chunk is too short");
        format = ReadU16(fmt + 24);
    }
    if (format != kFormatPcm) {
        return Fail(name,
                    "unsupported encoding " + std::to_string(format) + " (only integer PCM is supported)");
    }
    if (channels != 1 && channels != 2) {
        return Fail(name, "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)");
    }
    if (bits != 8 && bits != 16)
        return Fail(name, "unsupported " + std::to_string(bits) + "-bit samples (8 or 16 only)");
    // The upper limit also keeps the later cast to int exact.
    if (rate == 0 || rate > 384000)
        return Fail(name, "implausible sample rate " + std::to_string(rate) + " Hz");
    // Stereo at 16 bits gives 4 bytes. The checks above rule out zero, so the remainder below is
    // well defined.
    const uint32_t frameBytes = channels * (bits / 8u);
    if (blockAlign != frameBytes) {
        return Fail(name, "block align " + std::to_string(blockAlign) + " does not match " +
                              std::to_string(channels) + " channel(s) of " + std::to_string(bits) + " bits");
    }
    if (pcmSize == 0) return Fail(name, "'data' chunk is empty");
    if (pcmSize % frameBytes != 0) {
        return Fail(name, "'data' chunk size " + std::to_string(pcmSize) + " is not a whole number of " +
                              std::to_string(frameBytes) + "-byte frames");
    }

    auto clip = std::make_shared<AudioClip>();
    clip->name = std::string(name);
    clip->sampleRate = static_cast<int>(rate);
    clip->channels = channels;
    // Counts single samples, not frames: 8 bytes of 16-bit stereo are 4 samples in 2 frames.
    const size_t count = pcmSize / (bits / 8u);
    clip->samples.resize(count);
    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0 and
    // 255 becomes 32512.
    if (bits == 8) {
        for (size_t i = 0; i < count; ++i)
            clip->samples[i] = static_cast<int16_t>((pcm[i] - 128) * 256);
    } else {
        for (size_t i = 0; i < count; ++i)
            clip->samples[i] = static_cast<int16_t>(ReadU16(pcm + 2 * i));
    }
    return WavResult{std::move(clip), {}};
}

// The path serves as both the clip's name and the prefix of error texts.
WavResult ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, "cannot open the file");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(path, "read error");
    return ParseWav(bytes, path);
}

// Unlike ReadWav, logs the problem and leaves the caller only a null pointer to test.
std::shared_ptr<AudioClip> LoadWav(const std::string& path) {
    WavResult r = ReadWav(path);
    if (!r.clip) Log::Error("audio: cannot load WAV " + r.error);
    return std::move(r.clip);
}

// Writes 16-bit samples whatever the source was, so a clip read from an 8-bit file doubles its
// data size. The clip is checked before the file is opened, so a rejected clip leaves an existing
// file untouched.
bool SaveWav(const AudioClip& clip, const std::string& path) {
    if (const char* problem = ClipProblem(clip)) {
        Log::Error("audio: cannot save clip '" + clip.name + "' to " + path + ": " + problem);
        return false;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutId(out, "RIFF");
    // The RIFF size leaves out its own id and size field: 44 header bytes minus 8 is 36. One
    // second of mono at 44100 Hz has 88200 data bytes and stores 88236 here.
    PutU32(out, 36 + dataBytes);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, static_cast<uint32_t>(clip.channels));
    PutU32(out, static_cast<uint32_t>(clip.sampleRate));
    // Bytes per second, then bytes per frame: 88200 and 2 for mono at 44100 Hz. ParseWav rejects a
    // file whose frame size disagrees with its channels and bits.
    PutU32(out, static_cast<uint32_t>(clip.sampleRate * clip.channels * 2));
    PutU16(out, static_cast<uint32_t>(clip.channels * 2));
    PutU16(out, 16);
    PutId(out, "data");
    PutU32(out, dataBytes);
    // Two bytes per sample keep the chunk even, so no pad byte follows.
    for (int16_t s : clip.samples)
        PutU16(out, static_cast<uint16_t>(s));

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        Log::Error("audio: cannot write WAV " + path);
        return false;
    }
    return true;
}

} // namespace vorn

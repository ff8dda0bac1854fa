#include "game/audio/sound.h"

#include "game/audio/audio_levels.h"
#include "game/audio/sound_system.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "platform/audio/sound_buffer.h"
#include "platform/files.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The largest buffer the sound output takes.
constexpr uint32_t kMaxSoundBytes = 0x0FFFFFFF;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Bytes after the header, or 0 when the size cannot be told.
uint64_t BytesAfterHeader(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(f);
    return size > static_cast<long>(kWavHeaderSize) ? static_cast<uint64_t>(size) - kWavHeaderSize : 0;
}


} // namespace

Sound::Sound() = default;

Sound::~Sound()
{
    if (!buffer_)
        return;
    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Zastavuju zvuk.");
    StopSound();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Mazu zvuk.");
    buffer_.reset();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Zvuk byl uvolnen.");
}

bool Sound::LoadSound(std::string_view fileName, SoundSystem& system)
{
    if (Setup().soundVolume == kAudioDisabled)
        return true;
    buffer_.reset();
    header_ = WavHeader{};
    const std::string name(fileName);
    LogInfo("Otviram zvukovy soubor %s...", Html(name).c_str());
    File file(std::fopen(platform::GamePath(name).c_str(), "rb"));
    if (!file)
        return false;

    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Vytvarim sekundarni soundbuffer...");
    uint8_t bytes[kWavHeaderSize] = {};
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    WavHeader header;
    if (!ParseWavHeader(std::span<const uint8_t>(bytes, got), header)) {
        LogError("Soubor neni ve WAV formatu.");
        return false;
    }
    const uint64_t present = BytesAfterHeader(file.get());
    if (header.dataBytes > present) {
        LogError("Soubor %s obsahuje jen %llu z %u bajtu zvuku; zvuk je zkracen.", Html(name).c_str(),
                 static_cast<unsigned long long>(present), header.dataBytes);
        header.dataBytes = static_cast<uint32_t>(present);
    }
    const platform::PcmFormat format{header.channels, static_cast<int>(header.samplesPerSecond), header.bitsPerSample};
    platform::AudioDevice* device = system.device();
    if (!device || !platform::IsPlayableFormat(format) || header.dataBytes < header.blockAlign() ||
        header.dataBytes > kMaxSoundBytes) {
        LogError("Nepodarilo se vytvorit sound buffer.");
        return false;
    }

    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Nahravam zvuk do sekundarniho soundbufferu...");
    std::vector<uint8_t> samples(header.dataBytes);
    if (std::fseek(file.get(), static_cast<long>(kWavHeaderSize), SEEK_SET) != 0 ||
        std::fread(samples.data(), 1, samples.size(), file.get()) != samples.size()) {
        LogError("Soubor %s nelze precist.", Html(name).c_str());
        return false;
    }
    auto buffer = std::make_unique<platform::SoundBuffer>();
    if (!buffer->Create(*device, format, samples)) {
        LogError("Nepodarilo se vytvorit sound buffer.");
        return false;
    }
    buffer_ = std::move(buffer);
    header_ = header;
    file.reset();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Zvuk nahrany OK...");
    return true;
}

bool Sound::PlaySound(bool loop, uint8_t volume, uint8_t pan)
{
    if (Setup().soundVolume == kAudioDisabled || !buffer_)
        return true;
    if (IsSoundPlaying())
        StopSound();
    // Level and side are set before the start so that no moment plays at the previous ones. Values
    // the buffer refuses (a soundVolume above 100) leave the previous level.
    buffer_->SetVolume(SoundBufferVolume(Setup().soundVolume, volume));
    buffer_->SetPan(SoundBufferPan(pan));
    buffer_->Play(loop);
    return true;
}

bool Sound::StopSound()
{
    if (!SoundOn() || !buffer_)
        return true;
    buffer_->Stop();
    buffer_->Rewind();
    return true;
}

bool Sound::IsSoundPlaying() const
{
    if (Setup().soundVolume == kAudioDisabled)
        return true;
    return buffer_ && buffer_->IsPlaying();
}

int Sound::bufferVolume() const
{
    return buffer_ ? buffer_->volume() : 0;
}

int Sound::bufferPan() const
{
    return buffer_ ? buffer_->pan() : 0;
}

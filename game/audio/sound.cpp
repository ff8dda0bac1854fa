#include "game/audio/sound.h"

#include "game/audio/audio_levels.h"
#include "game/audio/sound_system.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "platform/audio/sound_buffer.h"
#include "platform/files.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The largest buffer the sound output takes.
constexpr uint32_t kMaxSoundBytes = 0x0FFFFFFF;

// The first `size` bytes of the file (fewer when it is shorter); false (logged when the file is
// there but cannot be used) when it cannot be read.
bool ReadSoundBytes(const std::string& name, std::size_t size, std::vector<uint8_t>& bytes)
{
    const FileRead read = platform::ReadGameFile(name, size, bytes);
    if (read == FileRead::Ok || read == FileRead::TooLarge)
        return true;
    LogUnusableFile(name, read);
    return false;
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
    std::vector<uint8_t> bytes;
    if (!ReadSoundBytes(name, kWavHeaderSize, bytes))
        return false;

    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Vytvarim sekundarni soundbuffer...");
    WavHeader header;
    if (!ParseWavHeader(bytes, header)) {
        LogError("Soubor neni ve WAV formatu.");
        return false;
    }
    // The header and the sound data, never more than the output takes (chunks after the data
    // stay unread).
    if (!ReadSoundBytes(name, kWavHeaderSize + std::min(header.dataBytes, kMaxSoundBytes + 1), bytes) ||
        bytes.size() < kWavHeaderSize) {
        LogError("Soubor %s nelze precist.", Html(name).c_str());
        return false;
    }
    const uint64_t present = bytes.size() - kWavHeaderSize;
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
    const std::span<const uint8_t> samples(bytes.data() + kWavHeaderSize, header.dataBytes);
    auto buffer = std::make_unique<platform::SoundBuffer>();
    if (!buffer->Create(*device, format, samples)) {
        LogError("Nepodarilo se vytvorit sound buffer.");
        return false;
    }
    buffer_ = std::move(buffer);
    header_ = header;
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

int Sound::bufferVolume() const { return buffer_ ? buffer_->volume() : 0; }

int Sound::bufferPan() const { return buffer_ ? buffer_->pan() : 0; }

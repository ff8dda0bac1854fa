#pragma once
// Decodes the first audio stream of a media file (any container and codec FFmpeg knows) into
// interleaved signed 16-bit samples at the stream's own rate, mono or stereo (more channels are
// mixed down to stereo).

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

namespace platform {

class MusicDecoder {
public:
    MusicDecoder();
    ~MusicDecoder();
    MusicDecoder(const MusicDecoder&) = delete;
    MusicDecoder& operator=(const MusicDecoder&) = delete;

    // False (with the reason in `error`) when the file cannot be opened or has no audio stream
    // that can be decoded.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool isOpen() const { return codec_ != nullptr; }

    // Decodes up to `maxFrames` frames into `out` (channels() samples per frame). Returns the
    // frames written; 0 at the end of the stream or after a decoding error (atEnd() is then true).
    int Read(int16_t* out, int maxFrames);
    // Starts again from the beginning of the file (reopened, so every pass decodes the same).
    bool Rewind();

    bool atEnd() const { return atEnd_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    // Length announced by the file, in seconds; negative when the file does not tell.
    double durationSec() const { return durationSec_; }

private:
    bool DecodeMore();
    bool Convert(const AVFrame* frame);

    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    int sampleRate_ = 0;
    int channels_ = 0;
    double durationSec_ = -1.0;
    bool flushing_ = false;
    bool atEnd_ = false;
    std::vector<int16_t> pending_; // converted samples not yet handed out
    std::size_t pendingPos_ = 0;   // in samples
};

} // namespace platform

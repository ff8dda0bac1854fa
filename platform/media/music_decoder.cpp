/*
 * Pulls compressed audio through FFmpeg and hands it out as interleaved 16-bit samples. Open
 * builds the chain of demuxer, decoder and converter, and takes it down again if a later stage
 * fails. Read copies from pending_ and calls DecodeMore when that runs out; DecodeMore feeds
 * packets to the decoder, and Convert refills pending_ from a decoded frame. Both the end of the
 * stream and a decoding error set atEnd_, which stays set until Close or a reopening.
 */
#include "platform/media/music_decoder.h"

#include "platform/files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

MusicDecoder::MusicDecoder() = default;

MusicDecoder::~MusicDecoder() { Close(); }

// The FFmpeg free functions accept null and reset the pointer they are given, so this works on a
// half-opened decoder and can be repeated. path_ is kept, as Rewind needs it.
void MusicDecoder::Close()
{
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    stream_ = -1;
    sampleRate_ = 0;
    channels_ = 0;
    durationSec_ = -1.0;
    flushing_ = false;
    atEnd_ = false;
    pending_.clear();
    pendingPos_ = 0;
}

bool MusicDecoder::Open(const std::string& path, std::string& error)
{
    Close();
    path_ = path;
    // The demuxer opens the path itself and would wait forever on a FIFO: only a regular file
    // is handed over.
    switch (CheckDataFile(path)) {
    case FileRead::Ok:
    case FileRead::Missing: break; // the demuxer's own message
    case FileRead::NotAFile: error = "not a regular file"; return false;
    default: error = "cannot be opened for reading"; return false;
    }
    // On failure FFmpeg frees the context and leaves format_ null, so this exit needs no Close,
    // unlike the later ones.
    int rc = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        error = AvError(rc);
        return false;
    }
    rc = avformat_find_stream_info(format_, nullptr);
    if (rc < 0) {
        error = AvError(rc);
        Close();
        return false;
    }
    const AVCodec* decoder = nullptr;
    // The two -1 arguments leave the choice to FFmpeg, which picks the audio stream it rates best,
    // not necessarily the first.
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) {
        error = "no audio stream";
        Close();
        return false;
    }
    AVStream* stream = format_->streams[stream_];
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0 ||
        (rc = avcodec_open2(codec_, decoder, nullptr)) < 0) {
        error = codec_ ? "cannot open the decoder" : "out of memory";
        Close();
        return false;
    }
    sampleRate_ = codec_->sample_rate;
    const int inChannels = codec_->ch_layout.nb_channels;
    if (sampleRate_ <= 0 || inChannels <= 0) {
        error = "no sample rate or channels";
        Close();
        return false;
    }
    channels_ = inChannels == 1 ? 1 : 2;

    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels_);
    rc = swr_alloc_set_opts2(&resampler_, &outLayout, AV_SAMPLE_FMT_S16, sampleRate_, &codec_->ch_layout,
                             codec_->sample_fmt, sampleRate_, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || swr_init(resampler_) < 0) {
        error = "cannot convert the samples";
        Close();
        return false;
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) {
        error = "out of memory";
        Close();
        return false;
    }
    // The container's length is in AV_TIME_BASE units, so 90500000 gives 90.5 s. The stream's own
    // length counts in its time base: 4410000 units of 1/44100 s give 100 s. With neither, the
    // -1.0 from Close remains.
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        durationSec_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        durationSec_ = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    return true;
}

bool MusicDecoder::Rewind()
{
    std::string path = path_;
    std::string error;
    return Open(path, error);
}

int MusicDecoder::Read(int16_t* out, int maxFrames)
{
    if (!isOpen() || maxFrames <= 0)
        return 0;
    int written = 0;
    while (written < maxFrames) {
        if (pendingPos_ >= pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
            if (atEnd_ || !DecodeMore())
                break;
            continue;
        }
        // pendingPos_ counts samples, the limits count frames. With 2304 stereo samples waiting
        // and maxFrames 1000, 1000 frames are copied, pendingPos_ becomes 2000 and the other 152
        // frames wait for the next Read.
        const std::size_t availableFrames = (pending_.size() - pendingPos_) / channels_;
        const std::size_t take = std::min<std::size_t>(availableFrames, maxFrames - written);
        std::memcpy(out + static_cast<std::size_t>(written) * channels_, pending_.data() + pendingPos_,
                    take * channels_ * sizeof(int16_t));
        pendingPos_ += take * channels_;
        written += static_cast<int>(take);
    }
    return written;
}

// Decodes the next frame into pending_. False at the end of the stream or on an error.
bool MusicDecoder::DecodeMore()
{
    for (;;) {
        // Frames are taken out before more input is sent, since one packet can yield several.
        // EAGAIN means the decoder wants another packet.
        int rc = avcodec_receive_frame(codec_, frame_);
        if (rc == 0) {
            bool ok = Convert(frame_);
            av_frame_unref(frame_);
            if (!ok)
                break;
            if (!pending_.empty())
                return true;
            continue;
        }
        if (rc == AVERROR_EOF)
            break;
        if (rc != AVERROR(EAGAIN))
            break;
        if (flushing_)
            break;
        rc = av_read_frame(format_, packet_);
        // The null packet tells the decoder to give up the frames it still holds. Read errors take
        // this path too, so audio already sent to the decoder is not cut off.
        if (rc < 0) {
            flushing_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) {
            rc = avcodec_send_packet(codec_, packet_);
            // A damaged packet is skipped; the stream goes on with the next one.
            (void)rc;
        }
        av_packet_unref(packet_);
    }
    atEnd_ = true;
    return false;
}

bool MusicDecoder::Convert(const AVFrame* frame)
{
    // An upper bound for the output. The vector is cut to the real count below, otherwise the
    // unused zero samples would be heard as silence.
    const int capacity = swr_get_out_samples(resampler_, frame->nb_samples);
    if (capacity <= 0)
        return true;
    pending_.resize(static_cast<std::size_t>(capacity) * channels_);
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(pending_.data())};
    const int got = swr_convert(resampler_, outPlanes, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (got < 0) {
        pending_.clear();
        return false;
    }
    pending_.resize(static_cast<std::size_t>(got) * channels_);
    return true;
}

} // namespace platform

/*
 * Encodes interleaved stereo floats frame by frame and muxes the packets into an ASF file through
 * FFmpeg. The setup order matters: the codec is opened before its parameters are copied to the
 * stream, and the header is written before the first packet. Each frame then goes through
 * EncodeAndWrite, a null frame flushes the encoder, and the trailer ends the file. One Encoding
 * object holds the FFmpeg state, so an early return at any stage releases whatever exists by then.
 */
#include "tools/audio/wma_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <filesystem>

namespace {

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The FFmpeg objects of one encoding, released in reverse order.
struct Encoding {
    // The pointers start as null so that the destructor can run after a setup that stopped
    // halfway; FFmpeg's free functions for packets, frames and codec contexts accept a null
    // object.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Belongs to `format` and is freed with it, so the destructor does not release it separately.
    AVStream* stream = nullptr;

    ~Encoding()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        // avformat_free_context does not close the output file, so `pb` has to be closed first,
        // while the context that holds it still exists.
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Sends `frame` (null to flush) and writes every packet the encoder hands back.
int EncodeAndWrite(Encoding& e, AVFrame* frame)
{
    int rc = avcodec_send_frame(e.codec, frame);
    if (rc < 0)
        return rc;
    for (;;) {
        rc = avcodec_receive_packet(e.codec, e.packet);
        // Both codes are normal ends: EAGAIN means the encoder wants another frame, EOF that a
        // flush has handed out its last packet.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return rc;
        // The encoder counts time in samples, but the muxer may have chosen another unit for the
        // stream while writing the header. With a stream time base of 1/1000, a timestamp of 22050
        // at 44100 Hz becomes 500.
        av_packet_rescale_ts(e.packet, e.codec->time_base, e.stream->time_base);
        e.packet->stream_index = e.stream->index;
        rc = av_interleaved_write_frame(e.format, e.packet);
        if (rc < 0)
            return rc;
    }
}

} // namespace

bool WriteWma(const std::string& path, const std::vector<float>& interleaved, const WmaOptions& options,
              std::string& error)
{
    Encoding e;
    int rc = avformat_alloc_output_context2(&e.format, nullptr, "asf", path.c_str());
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (rc < 0 || !e.format || !encoder) {
        error = "no ASF muxer or wmav2 encoder in this FFmpeg";
        return false;
    }
    e.format->flags |= AVFMT_FLAG_BITEXACT;
    e.stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(encoder);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.stream || !e.codec || !e.frame || !e.packet) {
        error = "out of memory";
        return false;
    }
    e.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.codec->sample_rate = options.samplesPerSecond;
    e.codec->bit_rate = options.bitRate;
    e.codec->time_base = AVRational{1, options.samplesPerSecond};
    e.codec->flags |= AV_CODEC_FLAG_BITEXACT;
    av_channel_layout_default(&e.codec->ch_layout, 2);
    // Must be set before the codec is opened, because it decides whether the codec's setup data
    // goes into the container header.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(e.codec, encoder, nullptr)) < 0 ||
        (rc = avcodec_parameters_from_context(e.stream->codecpar, e.codec)) < 0) {
        error = "cannot open the wmav2 encoder: " + AvError(rc);
        return false;
    }
    e.stream->time_base = e.codec->time_base;
    if ((rc = avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0 ||
        (rc = avformat_write_header(e.format, nullptr)) < 0) {
        error = "cannot write " + path + ": " + AvError(rc);
        return false;
    }

    // An encoder that has no fixed frame size reports 0; 2048 samples per channel then serve as
    // the block size.
    const int frameSize = e.codec->frame_size > 0 ? e.codec->frame_size : 2048;
    e.frame->nb_samples = frameSize;
    e.frame->format = e.codec->sample_fmt;
    e.frame->sample_rate = e.codec->sample_rate;
    av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout);
    if ((rc = av_frame_get_buffer(e.frame, 0)) < 0) {
        error = "out of memory";
        return false;
    }
    const std::size_t frames = interleaved.size() / 2;
    for (std::size_t start = 0; start < frames; start += frameSize) {
        // The encoder may still hold a reference to the buffer of the previous frame; this call
        // gives the frame a buffer of its own before it is overwritten.
        if ((rc = av_frame_make_writable(e.frame)) < 0)
            break;
        auto* left = reinterpret_cast<float*>(e.frame->data[0]);
        auto* right = reinterpret_cast<float*>(e.frame->data[1]);
        const std::size_t count = std::min<std::size_t>(frameSize, frames - start);
        // Fills the whole buffer even for a short last block, so no samples of the previous one
        // remain. With 5000 frames and a frame size of 2048, the blocks start at 0, 2048 and 4096,
        // and the last holds 904 frames and 1144 zeros.
        for (int i = 0; i < frameSize; ++i) {
            const bool inside = static_cast<std::size_t>(i) < count;
            left[i] = inside ? std::clamp(interleaved[2 * (start + i)], -1.0f, 1.0f) : 0.0f;
            right[i] = inside ? std::clamp(interleaved[2 * (start + i) + 1], -1.0f, 1.0f) : 0.0f;
        }
        // A short last frame only where the encoder takes one; otherwise it is padded with silence.
        e.frame->nb_samples =
            (encoder->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) ? static_cast<int>(count) : frameSize;
        e.frame->pts = static_cast<int64_t>(start);
        if ((rc = EncodeAndWrite(e, e.frame)) < 0)
            break;
    }
    // Without the flush, packets that the encoder still holds back would be missing from the end
    // of the file. Empty input skips the loop and comes straight here.
    if (rc >= 0)
        rc = EncodeAndWrite(e, nullptr);
    if (rc >= 0)
        rc = av_write_trailer(e.format);
    if (rc < 0) {
        error = "cannot encode " + path + ": " + AvError(rc);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return false;
    }
    return true;
}

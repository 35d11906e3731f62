/*
 * Decodes one video stream through FFmpeg into BGRA images. The constructor opens the container,
 * picks the stream, opens its decoder and settles rate, alpha and frame count, all kept in one
 * Impl struct that the methods share. ReadFrame takes frames from the decoder and feeds it packets
 * when it runs dry; ReadPacket hands out coded packets and leaves the decoder alone. Both advance
 * the same position in the file, and nothing here seeks, so starting over takes a new reader.
 */
#include "host/video_reader.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "host/host_error.h"

namespace {

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct TFormatContext {
    // Stays null when opening fails, which avformat_close_input accepts, so a throw from any step
    // of OpenInput needs no cleanup of its own.
    AVFormatContext* Context = nullptr;
    ~TFormatContext() { avformat_close_input(&Context); }
};

void OpenInput(const std::string& path, TFormatContext& format, int& streamIndex) {
    int rc = avformat_open_input(&format.Context, path.c_str(), nullptr, nullptr);
    if (rc < 0) Failure("cannot open video '" + path + "': " + AvErrorText(rc));
    rc = avformat_find_stream_info(format.Context, nullptr);
    if (rc < 0) Failure("cannot read video '" + path + "': " + AvErrorText(rc));
    // The two -1 arguments name no wanted and no related stream, which leaves the choice to
    // FFmpeg.
    streamIndex = av_find_best_stream(format.Context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) Failure("'" + path + "' has no video stream");
}

} // namespace

struct TVideoReaderImpl {
    std::string Path;
    TFormatContext Format;
    int StreamIndex = -1;
    AVCodecContext* Codec = nullptr;
    SwsContext* Scaler = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    AVRational Rate{25, 1};
    long Frames = 0;
    bool Alpha = false;
    // Set once the decoder has been sent its closing null packet; from then on ReadFrame reads no
    // more packets and just collects what is still buffered.
    bool Draining = false;

    // This body runs before the members are destroyed, so the decoder is freed first and Format
    // closes the container after it. The calls accept null pointers, which covers a constructor
    // that threw half way.
    ~TVideoReaderImpl() {
        sws_freeContext(Scaler);
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        avcodec_free_context(&Codec);
    }
};

TVideoReader::TVideoReader(const std::string& path) : Impl(std::make_unique<TVideoReaderImpl>()) {
    auto& d = *Impl;
    d.Path = path;
    OpenInput(path, d.Format, d.StreamIndex);
    AVStream* stream = d.Format.Context->streams[d.StreamIndex];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) Failure("no decoder for the video codec of '" + path + "'");
    d.Codec = avcodec_alloc_context3(decoder);
    if (!d.Codec || avcodec_parameters_to_context(d.Codec, stream->codecpar) < 0)
        Failure("cannot set up the decoder for '" + path + "'");
    // Zero lets FFmpeg pick the number of threads. Threaded decoding can delay frames, one reason
    // ReadFrame has to drain at the end.
    d.Codec->thread_count = 0;
    int rc = avcodec_open2(d.Codec, decoder, nullptr);
    if (rc < 0) Failure("cannot open the decoder for '" + path + "': " + AvErrorText(rc));
    if (d.Codec->width <= 0 || d.Codec->height <= 0) Failure("'" + path + "' has no frame size");

    AVRational rate = av_guess_frame_rate(d.Format.Context, stream, nullptr);
    // Without a usable rate from FFmpeg, the 25/1 default stays.
    if (rate.num > 0 && rate.den > 0) d.Rate = rate;
    // Brings the fraction to lowest terms, so 50/2 becomes 25/1, with both terms held to at most 1
    // << 30.
    av_reduce(&d.Rate.num, &d.Rate.den, d.Rate.num, d.Rate.den, 1 << 30);

    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(stream->codecpar->format));
    d.Alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);

    // Containers do not always know their frame count; counting packets of a
    // second pass over the file is exact for every intra and inter codec.
    d.Frames = long(stream->nb_frames);
    // nb_frames is 0 when the container does not say. The count uses its own context, so d.Format
    // keeps its place for the first ReadFrame.
    if (d.Frames <= 0) {
        TFormatContext counter;
        int index = -1;
        OpenInput(path, counter, index);
        AVPacket* packet = av_packet_alloc();
        long count = 0;
        while (av_read_frame(counter.Context, packet) >= 0) {
            if (packet->stream_index == index) ++count;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        d.Frames = count;
    }
    if (d.Frames <= 0) Failure("'" + path + "' holds no video frames");
    d.Packet = av_packet_alloc();
    d.Frame = av_frame_alloc();
    if (!d.Packet || !d.Frame) Failure("out of memory opening '" + path + "'");
}

TVideoReader::~TVideoReader() = default;

int TVideoReader::Width() const {
    return Impl->Codec->width;
}
int TVideoReader::Height() const {
    return Impl->Codec->height;
}
int TVideoReader::RateNum() const {
    return Impl->Rate.num;
}
int TVideoReader::RateDen() const {
    return Impl->Rate.den;
}
long TVideoReader::FrameCount() const {
    return Impl->Frames;
}
bool TVideoReader::HasAlpha() const {
    return Impl->Alpha;
}

std::string TVideoReader::PixelFormatName() const {
    const AVStream* stream = Impl->Format.Context->streams[Impl->StreamIndex];
    const char* name = av_get_pix_fmt_name(AVPixelFormat(stream->codecpar->format));
    return name ? name : "unknown";
}

std::string TVideoReader::CodecName() const {
    const AVCodecDescriptor* codec =
        avcodec_descriptor_get(Impl->Format.Context->streams[Impl->StreamIndex]->codecpar->codec_id);
    return codec ? codec->name : "unknown";
}

std::vector<unsigned char> TVideoReader::CodecHeader() const {
    const AVCodecParameters* par = Impl->Format.Context->streams[Impl->StreamIndex]->codecpar;
    if (!par->extradata || par->extradata_size <= 0) return {};
    return std::vector<unsigned char>(par->extradata, par->extradata + par->extradata_size);
}

bool TVideoReader::ReadPacket(AVPacket* packet) {
    auto& d = *Impl;
    for (;;) {
        // av_read_frame does not release what the packet held, so this does, both for skipped
        // streams and for the caller's previous packet. Callers must be done with that one before
        // calling again.
        av_packet_unref(packet);
        const int rc = av_read_frame(d.Format.Context, packet);
        if (rc == AVERROR_EOF) return false;
        if (rc < 0) Failure("cannot read '" + d.Path + "': " + AvErrorText(rc));
        if (packet->stream_index == d.StreamIndex) return true;
    }
}

std::string TVideoReader::Tag(const std::string& key) const {
    const AVDictionaryEntry* entry = av_dict_get(Impl->Format.Context->metadata, key.c_str(), nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

bool TVideoReader::ReadFrame(THostImage& out) {
    auto& d = *Impl;
    for (;;) {
        // Asking for a frame before sending a packet means packets go in only after EAGAIN, when
        // the decoder wants input.
        int rc = avcodec_receive_frame(d.Codec, d.Frame);
        if (rc == 0) break;
        if (rc == AVERROR_EOF) return false;
        if (rc != AVERROR(EAGAIN)) Failure("cannot decode '" + d.Path + "': " + AvErrorText(rc));
        if (d.Draining) return false;
        rc = av_read_frame(d.Format.Context, d.Packet);
        if (rc < 0) {
            d.Draining = true;
            // The null packet starts draining: frames held back for reordering or threading come
            // out on the next turns, until AVERROR_EOF ends the loop.
            avcodec_send_packet(d.Codec, nullptr);
            continue;
        }
        if (d.Packet->stream_index == d.StreamIndex) {
            rc = avcodec_send_packet(d.Codec, d.Packet);
            // A packet rejected as invalid data is passed over and reading goes on with the next
            // one.
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA)
                Failure("cannot decode '" + d.Path + "': " + AvErrorText(rc));
        }
        av_packet_unref(d.Packet);
    }
    const int w = d.Codec->width, h = d.Codec->height;
    if (d.Frame->width != w || d.Frame->height != h) {
        av_frame_unref(d.Frame);
        Failure("'" + d.Path + "' changes its frame size mid-stream");
    }
    // Reuses the scaler while size and format stay the same, and builds a new one if the frame's
    // pixel format changes.
    d.Scaler = sws_getCachedContext(d.Scaler, w, h, AVPixelFormat(d.Frame->format), w, h, AV_PIX_FMT_BGRA,
                                    SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!d.Scaler) Failure("cannot convert the pixels of '" + d.Path + "'");
    // A caller that passes the same image each time gets its memory reused.
    if (out.Width != w || out.Height != h) out = THostImage(w, h);
    uint8_t* planes[4] = {out.Pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {out.Stride(), 0, 0, 0};
    sws_scale(d.Scaler, d.Frame->data, d.Frame->linesize, 0, h, planes, strides);
    if (!d.Alpha) {
        // Opaque: each pixel's fourth byte to 255, a word at a time (vectorises, unlike a byte stride).
        const std::uint8_t opaque[4] = {0, 0, 0, 255};
        std::uint32_t alpha;
        std::memcpy(&alpha, opaque, 4);
        const std::size_t count = out.Pixels.size() / 4;
        std::uint8_t* p = out.Pixels.data();
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t word;
            std::memcpy(&word, p + i * 4, 4);
            // ORing sets the fourth byte and keeps the others: 10, 20, 30, 0 becomes 10, 20, 30,
            // 255. The mask was copied from bytes, so this holds in either byte order.
            word |= alpha;
            std::memcpy(p + i * 4, &word, 4);
        }
    }
    av_frame_unref(d.Frame);
    return true;
}

/*
 * Writes a video file through FFmpeg, either by encoding BGRA images or by storing packets that
 * are already coded. The constructor chooses muxer, encoder and pixel format, opens them and
 * writes the file header, so an unusable name or size fails before the first frame. WriteFrame
 * converts an image and runs it through Drain, which moves finished packets from encoder to muxer;
 * WriteCodedFrame goes straight to the muxer. Both take their timestamps from NextPts. Finish has
 * to come last, because it flushes the encoder and writes the trailer, while the destructor just
 * releases resources.
 */
#include "host/video_writer.h"

#include <cctype>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "host/file_names.h"
#include "host/host_error.h"

namespace {

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Preferred encoders per container, first available wins; the container's
// own default follows when none is available.
const char* const* PreferredEncoders(const std::string& format) {
    // The closing nullptr stops the constructor's search loop; a muxer not named here gets the
    // list holding nothing else.
    static const char* const mp4[] = {"libx264", "mpeg4", nullptr};
    static const char* const mov[] = {"prores_ks", "qtrle", "png", nullptr};
    static const char* const mkv[] = {"ffv1", "libx264", nullptr};
    static const char* const webm[] = {"libvpx-vp9", nullptr};
    static const char* const none[] = {nullptr};
    if (format == "mp4") return mp4;
    if (format == "mov") return mov;
    if (format == "matroska") return mkv;
    if (format == "webm") return webm;
    return none;
}

bool HasAlpha(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
}

AVPixelFormat ChoosePixelFormat(const AVCodec* codec) {
    const AVPixelFormat* list = codec->pix_fmts;
    // A codec without a list states no limits, so plain 4:2:0 is taken.
    if (!list) return AV_PIX_FMT_YUV420P;
    // Keep alpha where the codec can carry it.
    for (const AVPixelFormat* p = list; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == AV_PIX_FMT_BGRA) return *p;
    // PAL8 carries the alpha flag too, but has just 256 palette entries, so it is passed over.
    for (const AVPixelFormat* p = list; *p != AV_PIX_FMT_NONE; ++p)
        if (HasAlpha(*p) && *p != AV_PIX_FMT_PAL8) return *p;
    // Without alpha, 4:2:0 is what every player decodes (H.264 4:4:4 often is not).
    for (const AVPixelFormat* p = list; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == AV_PIX_FMT_YUV420P) return *p;
    return avcodec_find_best_pix_fmt_of_list(list, AV_PIX_FMT_BGRA, 0, nullptr);
}

} // namespace

bool IsVideoFileName(const std::string& path) {
    const std::string ext = LowerExtension(path);
    // FFmpeg's image muxer claims the png extension as well, so it has to be ruled out before
    // asking.
    if (ext.empty() || ext == "png") return false;
    // Asking about "x.EXT" keeps the rest of the real name, such as a %04d, from affecting the
    // answer.
    return av_guess_format(nullptr, ("x." + ext).c_str(), nullptr) != nullptr;
}

struct TVideoWriterImpl {
    std::string Name;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVStream* Stream = nullptr;
    SwsContext* Scaler = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    bool HeaderWritten = false;
    bool Finished = false;
    bool Copying = false; ///< packets came through WriteCodedFrame, the encoder holds nothing
    std::int64_t NextPts = 0;

    ~TVideoWriterImpl() {
        sws_freeContext(Scaler);
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        avcodec_free_context(&Codec);
        if (Format) {
            // Finish closes pb and avio_closep sets it to null, so this acts when writing was
            // abandoned or Finish threw before its own close.
            if (Format->pb) avio_closep(&Format->pb);
            avformat_free_context(Format);
        }
    }

    // Sends the current Frame, or a null one when flushing, then writes out all packets that are
    // ready. One frame in may give no packet or several, since encoders hold frames back for
    // lookahead and reordering.
    void Drain(bool flush) {
        int rc = avcodec_send_frame(Codec, flush ? nullptr : Frame);
        // AVERROR_EOF while flushing means the encoder was already told to end, which is harmless.
        if (rc < 0 && !(flush && rc == AVERROR_EOF))
            Failure("cannot encode '" + Name + "': " + AvErrorText(rc));
        for (;;) {
            rc = avcodec_receive_packet(Codec, Packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) Failure("cannot encode '" + Name + "': " + AvErrorText(rc));
            // The encoder counts in frames, while the muxer may count in other units: at 25 fps,
            // pts 3 becomes 120 in a stream timed in milliseconds.
            av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
            Packet->stream_index = Stream->index;
            // This call takes over the packet's data and leaves Packet blank, so the loop needs no
            // unref.
            rc = av_interleaved_write_frame(Format, Packet);
            if (rc < 0) Failure("cannot write '" + Name + "': " + AvErrorText(rc));
        }
    }
};

// namePath decides the format and appears in messages, while filePath is what gets opened, so the
// bytes can go to a file with a different extension.
TVideoWriter::TVideoWriter(const std::string& namePath, const std::string& filePath, int width, int height,
                           int rateNum, int rateDen, long firstFrame, long lastFrame)
    : Impl(std::make_unique<TVideoWriterImpl>()) {
    auto& d = *Impl;
    d.Name = namePath;
    int rc = avformat_alloc_output_context2(&d.Format, nullptr, nullptr, namePath.c_str());
    if (rc < 0 || !d.Format) Failure("cannot tell the video format of '" + namePath + "' from its extension");
    // Matroska and WebM write a random segment ID and the date unless told to be bit-exact; the
    // same render then gives the same file.
    const std::string muxer = d.Format->oformat->name ? d.Format->oformat->name : "";
    if (muxer.find("matroska") != std::string::npos || muxer.find("webm") != std::string::npos)
        d.Format->flags |= AVFMT_FLAG_BITEXACT;
    // A negative firstFrame leaves the tags out. They must be set before avformat_write_header,
    // which stores the metadata.
    if (muxer == "matroska" && firstFrame >= 0) {
        const std::string range = std::to_string(firstFrame) + ":" + std::to_string(lastFrame);
        const std::string rate = std::to_string(rateNum) + "/" + std::to_string(rateDen);
        av_dict_set(&d.Format->metadata, kFrameRangeTag, range.c_str(), 0);
        av_dict_set(&d.Format->metadata, kFrameRateTag, rate.c_str(), 0);
    }

    const AVCodec* codec = nullptr;
    for (const char* const* name = PreferredEncoders(d.Format->oformat->name); *name && !codec; ++name)
        codec = avcodec_find_encoder_by_name(*name);
    if (!codec && d.Format->oformat->video_codec != AV_CODEC_ID_NONE)
        codec = avcodec_find_encoder(d.Format->oformat->video_codec);
    if (!codec) Failure("no video encoder available for '" + namePath + "'");

    const AVPixelFormat pixelFormat = ChoosePixelFormat(codec);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pixelFormat);
    // log2_chroma_w and log2_chroma_h are 1 for 4:2:0, so 641x480 is refused there; 4:4:4 has 0
    // for both and takes odd sizes.
    if (desc && ((desc->log2_chroma_w && width % 2) || (desc->log2_chroma_h && height % 2)))
        Failure("'" + namePath + "': codec " + codec->name + " needs an even frame size, got " +
                std::to_string(width) + "x" + std::to_string(height) + " (use .mkv, .mov or PNG)");

    d.Stream = avformat_new_stream(d.Format, nullptr);
    d.Codec = avcodec_alloc_context3(codec);
    d.Frame = av_frame_alloc();
    d.Packet = av_packet_alloc();
    if (!d.Stream || !d.Codec || !d.Frame || !d.Packet)
        Failure("out of memory setting up '" + namePath + "'");
    d.Codec->width = width;
    d.Codec->height = height;
    d.Codec->pix_fmt = pixelFormat;
    // One tick lasts one frame, 1001/30000 s at 30000/1001 fps, so a pts is simply the frame's
    // number.
    d.Codec->time_base = AVRational{rateDen, rateNum};
    d.Codec->framerate = AVRational{rateNum, rateDen};
    d.Codec->gop_size = kVideoGopSize;
    d.Codec->thread_count = 0;
    // Such containers keep the codec header in the stream's parameters instead of in the packets.
    // The encoder builds it on opening, so the flag must be set before avcodec_open2.
    if (d.Format->oformat->flags & AVFMT_GLOBALHEADER) d.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (std::strcmp(codec->name, "libx264") == 0) {
        av_opt_set(d.Codec->priv_data, "preset", "fast", 0);
        av_opt_set(d.Codec->priv_data, "crf", "18", 0);
    } else if (std::strcmp(codec->name, "prores_ks") == 0) {
        // The 4444 profile is the ProRes kind that can carry alpha.
        av_opt_set(d.Codec->priv_data, "profile", "4444", 0);
    } else if (std::strcmp(codec->name, "mpeg4") == 0) {
        d.Codec->bit_rate = 8000000;
    }
    rc = avcodec_open2(d.Codec, codec, nullptr);
    if (rc < 0)
        Failure("cannot open encoder " + std::string(codec->name) + " for '" + namePath +
                "': " + AvErrorText(rc));
    rc = avcodec_parameters_from_context(d.Stream->codecpar, d.Codec);
    if (rc < 0) Failure("cannot set up the stream of '" + namePath + "'");
    // This is a request: avformat_write_header may replace it, which is why packets are rescaled
    // before writing.
    d.Stream->time_base = d.Codec->time_base;
    d.Stream->avg_frame_rate = d.Codec->framerate;
    d.Stream->r_frame_rate = d.Codec->framerate;

    d.Frame->format = pixelFormat;
    d.Frame->width = width;
    d.Frame->height = height;
    if (av_frame_get_buffer(d.Frame, 0) < 0) Failure("out of memory setting up '" + namePath + "'");
    d.Scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, pixelFormat, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (!d.Scaler) Failure("cannot convert pixels for '" + namePath + "'");

    // Muxers with AVFMT_NOFILE do their own output, so pb stays null and Finish skips closing it.
    if (!(d.Format->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_open(&d.Format->pb, filePath.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) Failure("cannot create '" + namePath + "': " + AvErrorText(rc));
    }
    rc = avformat_write_header(d.Format, nullptr);
    if (rc < 0) Failure("cannot write '" + namePath + "': " + AvErrorText(rc));
    d.HeaderWritten = true;
}

TVideoWriter::~TVideoWriter() = default;

long TVideoWriter::FramesWritten() const {
    // Counts frames handed in, including those the encoder still holds.
    return long(Impl->NextPts);
}

std::string TVideoWriter::CodecName() const {
    return Impl->Codec->codec->name;
}

void TVideoWriter::WriteFrame(const THostImage& image) {
    auto& d = *Impl;
    if (image.Width != d.Codec->width || image.Height != d.Codec->height)
        Failure("frame size changed while writing '" + d.Name + "'");
    // The encoder may still refer to the last frame's buffer; without this, the new pixels could
    // overwrite a picture not yet encoded.
    if (av_frame_make_writable(d.Frame) < 0) Failure("out of memory writing '" + d.Name + "'");
    const uint8_t* planes[4] = {image.Pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {image.Stride(), 0, 0, 0};
    sws_scale(d.Scaler, planes, strides, 0, image.Height, d.Frame->data, d.Frame->linesize);
    d.Frame->pts = d.NextPts++;
    d.Drain(false);
}

bool TVideoWriter::CanCopyPacketsOf(const std::string& codecName, const std::string& pixelFormat,
                                    const std::vector<unsigned char>& codecHeader) const {
    const AVCodecContext* c = Impl->Codec;
    const char* format = av_get_pix_fmt_name(c->pix_fmt);
    if (std::strcmp(c->codec->name, "ffv1") != 0 || codecName != "ffv1" || !format || pixelFormat != format)
        return false;
    // The container stores one codec header for the whole stream, so copied packets decode
    // properly only if theirs matches this encoder's byte for byte. Without extradata, own is
    // empty.
    const std::vector<unsigned char> own(c->extradata, c->extradata + (c->extradata ? c->extradata_size : 0));
    return own == codecHeader;
}

void TVideoWriter::WriteCodedFrame(AVPacket* packet, bool keyframe) {
    auto& d = *Impl;
    // Makes Finish skip the encoder flush, so one writer must not mix WriteFrame with this method.
    d.Copying = true;
    // Times from the source file are replaced, so segments follow on: after 100 frames, the next
    // packet gets 100 even if its own file started at 0. Equal pts and dts suit FFV1, which does
    // not reorder frames.
    packet->pts = packet->dts = d.NextPts++;
    packet->duration = 1;
    packet->flags = keyframe ? AV_PKT_FLAG_KEY : 0;
    // The byte offset belonged to the source file; -1 means unknown.
    packet->pos = -1;
    av_packet_rescale_ts(packet, d.Codec->time_base, d.Stream->time_base);
    packet->stream_index = d.Stream->index;
    const int rc = av_interleaved_write_frame(d.Format, packet);
    if (rc < 0) Failure("cannot write '" + d.Name + "': " + AvErrorText(rc));
}

void TVideoWriter::Finish() {
    auto& d = *Impl;
    if (d.Finished) return;
    // Set before the work, so a second call after a failure does not write the trailer again.
    d.Finished = true;
    // Delayed frames must reach the muxer before the trailer closes the file.
    if (!d.Copying) d.Drain(true);
    int rc = av_write_trailer(d.Format);
    if (rc < 0) Failure("cannot finish '" + d.Name + "': " + AvErrorText(rc));
    if (d.Format->pb) {
        // Closing writes out buffered bytes, so a full disk may show up first here.
        rc = avio_closep(&d.Format->pb);
        if (rc < 0) Failure("cannot finish '" + d.Name + "': " + AvErrorText(rc));
    }
}

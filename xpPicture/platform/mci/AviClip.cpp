/*
 * Reads an AVI file with FFmpeg and turns its video frames into 32-bit pixels. Open builds a
 * complete reader and installs it only when every step has worked; until then Seek and Next return
 * false. Next has Decode leave one raw frame in the reader, then converts and releases it. Seek
 * moves the demuxer and clears the decoder and the two end flags, so reading can go on after the
 * end was reached.
 */
#include "xpPicture/platform/mci/AviClip.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace xp::platform::mci {
namespace {
// The largest frame a clip may have: 4096 x 4096 pixels, 64 MiB a frame as
// the device keeps it, twice (the frame shown and the next), beside the
// decoder's own. A larger clip is refused when it is opened.
constexpr int64_t kMaxPixels = int64_t{1} << 24;
}

struct AviClip::Impl {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1};
  int64_t startPts = 0;
  bool drained = false;  // the demuxer has ended; the decoder is being flushed
  bool ended = false;

  // Also runs for a half-built reader when Open returns early, which is why each pointer is
  // tested.
  ~Impl() {
    if (sws) sws_freeContext(sws);
    if (frame) av_frame_free(&frame);
    if (packet) av_packet_free(&packet);
    if (codec) avcodec_free_context(&codec);
    if (fmt) avformat_close_input(&fmt);
  }
};

AviClip::AviClip() = default;
AviClip::~AviClip() = default;

AviClip::OpenResult AviClip::Open(const std::string& path) {
  // The old clip goes before the new one is tried, so a failed Open leaves no clip to read.
  impl_.reset();
  struct stat st {};
  // A directory or a device is reported as not found too.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return OpenResult::FileNotFound;
  auto impl = std::make_unique<Impl>();
  // This level applies to FFmpeg in the whole process.
  av_log_set_level(AV_LOG_QUIET);

  // The name is a local file and nothing else: the "file:" protocol, no
  // other protocol allowed, and the AVI demuxer only.
  const AVInputFormat* avi = av_find_input_format("avi");
  if (avi == nullptr) return OpenResult::InvalidFile;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  std::string url = "file:" + path;
  int rc = avformat_open_input(&impl->fmt, url.c_str(), avi, &opts);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
  // success and failure alike.
  av_dict_free(&opts);
  if (rc < 0) return OpenResult::InvalidFile;
  if (avformat_find_stream_info(impl->fmt, nullptr) < 0) return OpenResult::InvalidFile;

  const AVCodec* decoder = nullptr;
  impl->stream = av_find_best_stream(impl->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (impl->stream < 0 || decoder == nullptr) return OpenResult::InvalidFile;
  AVStream* s = impl->fmt->streams[impl->stream];
  impl->codec = avcodec_alloc_context3(decoder);
  if (impl->codec == nullptr) return OpenResult::OutOfMemory;
  if (avcodec_parameters_to_context(impl->codec, s->codecpar) < 0) return OpenResult::InvalidFile;
  impl->codec->thread_count = 1;
  if (avcodec_open2(impl->codec, decoder, nullptr) < 0) return OpenResult::InvalidFile;
  int w = impl->codec->width, h = impl->codec->height;
  // The limit is on the area, not on each side: 8192 x 2048 just passes. The product is 64-bit so
  // that it cannot overflow.
  if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxPixels) return OpenResult::InvalidFile;
  impl->packet = av_packet_alloc();
  impl->frame = av_frame_alloc();
  if (impl->packet == nullptr || impl->frame == nullptr) return OpenResult::OutOfMemory;

  impl->timeBase = s->time_base;
  // Subtracted from each timestamp later, so that the first frame counts as index 0 even when the
  // stream starts late.
  impl->startPts = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
  AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
  fps_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
  frameCount_ = s->nb_frames > 0 ? s->nb_frames : 0;
  // Without a stored count the length is estimated from the duration: 100 units of 1/25 s at 25
  // fps give 100 frames. A count of 0 means the length is unknown.
  if (frameCount_ == 0 && s->duration > 0) frameCount_ = std::llround(s->duration * av_q2d(s->time_base) * fps_);
  width_ = w;
  height_ = h;
  impl_ = std::move(impl);
  return OpenResult::Ok;
}

// Asks the decoder for a frame first and feeds it a packet only when it wants more input. On true
// the frame is still held in the reader, and the caller must release it.
bool AviClip::Decode(int64_t& index) {
  Impl& m = *impl_;
  while (!m.ended) {
    int rc = avcodec_receive_frame(m.codec, m.frame);
    if (rc == 0) {
      int64_t pts = m.frame->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = m.frame->pts;
      double seconds = pts == AV_NOPTS_VALUE ? 0.0 : (pts - m.startPts) * av_q2d(m.timeBase);
      // The index comes from the timestamp, not from counting: with a start of 2, a timestamp of
      // 52 and a time base of 1/25, 2 seconds at 25 fps give index 50.
      index = std::llround(seconds * fps_);
      if (m.frame->width != width_ || m.frame->height != height_) {
        av_frame_unref(m.frame);
        continue;  // a frame of another size than the clip's is dropped
      }
      return true;
    }
    if (rc == AVERROR_EOF) {
      m.ended = true;
      break;
    }
    if (rc != AVERROR(EAGAIN)) {
      m.ended = true;
      break;
    }
    // A decoder that still wants input after the flush would otherwise keep this loop going
    // forever.
    if (m.drained) {
      m.ended = true;
      break;
    }
    rc = av_read_frame(m.fmt, m.packet);
    if (rc < 0) {
      m.drained = true;
      // The null packet tells the decoder to give out the frames it still holds. A read error is
      // handled like the end of the file.
      avcodec_send_packet(m.codec, nullptr);
      continue;
    }
    if (m.packet->stream_index == m.stream) avcodec_send_packet(m.codec, m.packet);  // damaged packets are skipped
    av_packet_unref(m.packet);
  }
  return false;
}

bool AviClip::Seek(int64_t frame) {
  if (!impl_) return false;
  Impl& m = *impl_;
  int64_t ts = m.startPts;
  // Rounded down, so that the backward seek does not aim past the wanted frame.
  if (frame > 0) ts += static_cast<int64_t>(std::floor(frame / fps_ / av_q2d(m.timeBase)));
  if (av_seek_frame(m.fmt, m.stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  // The decoder may still hold frames from the old position, and after a flush to the end it takes
  // no packets until it is reset.
  avcodec_flush_buffers(m.codec);
  m.drained = false;
  m.ended = false;
  return true;
}

bool AviClip::Next(std::vector<uint32_t>& pixels, int64_t& frame) {
  if (!impl_) return false;
  Impl& m = *impl_;
  if (!Decode(frame)) return false;
  // The context is reused while size and format stay the same. The format is taken from each frame
  // because it may change within a stream.
  m.sws = sws_getCachedContext(m.sws, width_, height_, static_cast<AVPixelFormat>(m.frame->format), width_, height_,
                               AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
  if (m.sws == nullptr) {
    av_frame_unref(m.frame);
    return false;
  }
  pixels.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
  int stride[4] = {width_ * 4, 0, 0, 0};
  sws_scale(m.sws, m.frame->data, m.frame->linesize, 0, height_, dst, stride);
  av_frame_unref(m.frame);
  // The fourth byte of BGR0 is padding, so it is cleared to give 0x00RRGGBB.
  for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
  return true;
}

}  // namespace xp::platform::mci

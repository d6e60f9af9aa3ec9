// SPDX-License-Identifier: MIT
// Clips read with FFmpeg, inside the media module.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "xpPicture/platform/modules/media/FfmpegClip.h"

namespace xp::platform::media {
namespace {
// The largest frame a clip may have: 4096 x 4096 pixels, 64 MiB a frame as
// the device keeps it, twice (the frame shown and the next), beside the
// decoder's own. A larger clip is refused when it is opened.
constexpr int64_t kMaxPixels = int64_t{1} << 24;
}

// Everything FFmpeg allocates for one open clip. Open fills it step by step, and the destructor
// tests each pointer, so a half-built one is released correctly when Open returns early.
struct FfmpegClip::Impl {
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

  ~Impl() {
    if (sws) sws_freeContext(sws);
    if (frame) av_frame_free(&frame);
    if (packet) av_packet_free(&packet);
    if (codec) avcodec_free_context(&codec);
    if (fmt) avformat_close_input(&fmt);
  }
};

FfmpegClip::FfmpegClip() = default;
FfmpegClip::~FfmpegClip() = default;

// Drops the clip opened before, even if the new one fails. The new state is built in a local Impl
// and moved into impl_ only after the last check, so after a failure Seek and Next just return
// false.
ClipOpen FfmpegClip::Open(const std::string& path) {
  impl_.reset();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ClipOpen::FileNotFound;
  auto impl = std::make_unique<Impl>();
  // This level is global to FFmpeg in the process, not a setting of this clip.
  av_log_set_level(AV_LOG_QUIET);

  // The name is a local file and nothing else: the "file:" protocol, no
  // other protocol allowed, and the AVI demuxer only.
  const AVInputFormat* avi = av_find_input_format("avi");
  if (avi == nullptr) return ClipOpen::InvalidFile;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  std::string url = "file:" + path;
  // On failure this call frees the context and nulls the pointer, so the destructor has nothing
  // left to close. The dictionary comes back holding the unused options and must be freed either
  // way.
  int rc = avformat_open_input(&impl->fmt, url.c_str(), avi, &opts);
  av_dict_free(&opts);
  if (rc < 0) return ClipOpen::InvalidFile;
  if (avformat_find_stream_info(impl->fmt, nullptr) < 0) return ClipOpen::InvalidFile;

  const AVCodec* decoder = nullptr;
  impl->stream = av_find_best_stream(impl->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (impl->stream < 0 || decoder == nullptr) return ClipOpen::InvalidFile;
  AVStream* s = impl->fmt->streams[impl->stream];
  impl->codec = avcodec_alloc_context3(decoder);
  if (impl->codec == nullptr) return ClipOpen::OutOfMemory;
  if (avcodec_parameters_to_context(impl->codec, s->codecpar) < 0) return ClipOpen::InvalidFile;
  impl->codec->thread_count = 1;
  if (avcodec_open2(impl->codec, decoder, nullptr) < 0) return ClipOpen::InvalidFile;
  int w = impl->codec->width, h = impl->codec->height;
  if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxPixels) return ClipOpen::InvalidFile;
  impl->packet = av_packet_alloc();
  impl->frame = av_frame_alloc();
  if (impl->packet == nullptr || impl->frame == nullptr) return ClipOpen::OutOfMemory;

  impl->timeBase = s->time_base;
  impl->startPts = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
  AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
  info.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
  info.frames = s->nb_frames > 0 ? s->nb_frames : 0;
  // Without a stored frame count it is estimated from the duration: 250 ticks of 1/25 s at 25 fps
  // give 10 s, so 250 frames. It stays 0 when the duration is unknown too.
  if (info.frames == 0 && s->duration > 0) info.frames = std::llround(s->duration * av_q2d(s->time_base) * info.fps);
  info.width = w;
  info.height = h;
  impl_ = std::move(impl);
  return ClipOpen::Ok;
}

// Asks the decoder for a frame first and feeds it another packet only when it answers EAGAIN. On
// true the picture is left in m.frame, which the caller must unref.
bool FfmpegClip::Decode(int64_t& index) {
  Impl& m = *impl_;
  while (!m.ended) {
    int rc = avcodec_receive_frame(m.codec, m.frame);
    if (rc == 0) {
      int64_t pts = m.frame->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = m.frame->pts;
      double seconds = pts == AV_NOPTS_VALUE ? 0.0 : (pts - m.startPts) * av_q2d(m.timeBase);
      // The index comes from the timestamp, not from counting, so it stays right after a seek: pts
      // 12 with start 2, time base 1/25 and 25 fps is 0.4 s, frame 10.
      index = std::llround(seconds * info.fps);
      if (m.frame->width != info.width || m.frame->height != info.height) {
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
    if (m.drained) {
      m.ended = true;
      break;
    }
    rc = av_read_frame(m.fmt, m.packet);
    if (rc < 0) {
      m.drained = true;
      // A null packet starts the flush: frames the decoder still holds come out on the next
      // rounds, until it reports the end.
      avcodec_send_packet(m.codec, nullptr);
      continue;
    }
    if (m.packet->stream_index == m.stream) avcodec_send_packet(m.codec, m.packet);  // damaged packets are skipped
    av_packet_unref(m.packet);
  }
  return false;
}

// Lands on a key frame at or before the wanted one, so the following Next calls may first deliver
// earlier frames; their index tells which.
bool FfmpegClip::Seek(int64_t frame) {
  if (!impl_) return false;
  Impl& m = *impl_;
  int64_t ts = m.startPts;
  if (frame > 0) ts += static_cast<int64_t>(std::floor(frame / info.fps / av_q2d(m.timeBase)));
  if (av_seek_frame(m.fmt, m.stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  // Discards pictures from the old position and takes the decoder out of flushing. Both flags must
  // be cleared with it, or a clip played to its end would yield nothing more.
  avcodec_flush_buffers(m.codec);
  m.drained = false;
  m.ended = false;
  return true;
}

bool FfmpegClip::Next(std::vector<uint32_t>& pixels, int64_t& frame) {
  if (!impl_) return false;
  Impl& m = *impl_;
  if (!Decode(frame)) return false;
  // The converter is reused while size and pixel format stay the same. The source format is read
  // from each frame rather than from the opened stream.
  m.sws = sws_getCachedContext(m.sws, info.width, info.height, static_cast<AVPixelFormat>(m.frame->format), info.width, info.height,
                               AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
  if (m.sws == nullptr) {
    av_frame_unref(m.frame);
    return false;
  }
  pixels.resize(static_cast<size_t>(info.width) * static_cast<size_t>(info.height));
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
  int stride[4] = {info.width * 4, 0, 0, 0};
  sws_scale(m.sws, m.frame->data, m.frame->linesize, 0, info.height, dst, stride);
  av_frame_unref(m.frame);
  // BGR0 read as a little-endian word is 0x00RRGGBB, but the fourth byte is padding with no
  // promised value, so it is cleared.
  for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
  return true;
}

}  // namespace xp::platform::media

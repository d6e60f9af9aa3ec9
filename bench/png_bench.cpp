// Whole decodes of the library's PNG decoder against libpng, libspng,
// stb_image and lodepng, and its inflate against zlib and libdeflate, on
// the same inputs; each time also as a ratio to libpng and to zlib.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <lodepng.h>
#include <png.h>
#include <spng.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/common/LibpngEncode.h"
#include "xpPicture/platform/MessageBox.h"
#include "xpPicture/png/clsPNG.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --- inputs ---

struct Input {
  std::string name;
  std::vector<std::string> paths;  // one file, or many small ones
  Bytes zlibStream;                // the joined IDAT data of the first file
  size_t rawSize = 0;              // its inflated size
  size_t decodedBytes = 0;         // the finished picture of all files, 24-bit rows
};

using ombrixtest::EncodeLibpng;

// A smooth picture with some noise, in `channels` samples of `bytes` bytes.
std::vector<Bytes> Photo(uint32_t w, uint32_t h, int channels, int bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> rows(h, Bytes(size_t(w) * channels * bytes));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const double v = 127 + 100 * std::sin(x * 0.01 * (c + 1) + y * 0.013) + (rng() % 9);
        const int s = std::clamp(static_cast<int>(v), 0, 255);
        uint8_t* p = &rows[y][(size_t(x) * channels + c) * bytes];
        p[0] = static_cast<uint8_t>(s);
        if (bytes == 2) p[1] = static_cast<uint8_t>(rng());
      }
  return rows;
}

// Flat areas, frames and text-like strokes, as a screen shot has them.
std::vector<Bytes> Screenshot(uint32_t w, uint32_t h) {
  std::mt19937 rng(3);
  std::vector<Bytes> rows(h, Bytes(size_t(w) * 3));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t r = 236, g = 233, b = 216;
      if (y < 30) r = 0, g = 84, b = 227;
      else if (x > 200 && x < w - 40 && y > 60 && y < h - 60) {
        r = g = b = 255;
        if ((y / 14) % 2 == 0 && (x * 7 + y * 3) % 11 < 4 && rng() % 3) r = g = b = 20;
      }
      uint8_t* p = &rows[y][size_t(x) * 3];
      p[0] = r, p[1] = g, p[2] = b;
    }
  return rows;
}

Bytes JoinedIdat(const Bytes& f) {
  Bytes z;
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t len = (uint32_t(f[at]) << 24) | (f[at + 1] << 16) | (f[at + 2] << 8) | f[at + 3];
    if (std::memcmp(&f[at + 4], "IDAT", 4) == 0) z.insert(z.end(), f.begin() + at + 8, f.begin() + at + 8 + len);
    at += 12 + len;
  }
  return z;
}

std::vector<Input>& Inputs() {
  static std::vector<Input> inputs;
  return inputs;
}

void AddInput(const std::string& name, std::vector<std::string> paths) {
  for (const auto& p : paths)
    if (!fs::exists(p)) {
      std::fprintf(stderr, "skipping %s: %s is missing\n", name.c_str(), p.c_str());
      return;
    }
  Input in;
  in.name = name;
  in.paths = std::move(paths);
  const Bytes first = ReadFile(in.paths[0]);
  in.zlibStream = JoinedIdat(first);
  {
    z_stream z{};
    inflateInit(&z);
    Bytes chunk(1 << 20);
    z.next_in = const_cast<uint8_t*>(in.zlibStream.data());
    z.avail_in = static_cast<uInt>(in.zlibStream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      rc = inflate(&z, Z_NO_FLUSH);
    }
    in.rawSize = z.total_out;
    inflateEnd(&z);
  }
  for (const auto& p : in.paths) {
    const Bytes f = ReadFile(p);
    const uint32_t w = (uint32_t(f[16]) << 24) | (f[17] << 16) | (f[18] << 8) | f[19];
    const uint32_t h = (uint32_t(f[20]) << 24) | (f[21] << 16) | (f[22] << 8) | f[23];
    in.decodedBytes += size_t((w * 3 + 3) / 4 * 4) * h;
  }
  Inputs().push_back(std::move(in));
}

std::string Write(const std::string& name, const Bytes& file) {
  const fs::path dir = fs::path(OMBRIX_BINARY_DIR) / "bench-inputs";
  fs::create_directories(dir);
  const fs::path p = dir / name;
  if (!fs::exists(p)) std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  return p.string();
}

void MakeInputs() {
  const std::string wp = "/usr/share/wallpapers/";
  AddInput("wallpaper_3840_rgb", {wp + "Canopee/contents/images/3840x2160.png"});
  AddInput("wallpaper_5120_rgb", {wp + "Altai/contents/images/5120x2880.png"});
  AddInput("wallpaper_5120_rgba", {wp + "Patak/contents/images/5120x2880.png"});
  AddInput("wallpaper_5120_rgba_2", {wp + "Kay/contents/images/5120x2880.png"});
  AddInput("screenshot_1920", {Write("screenshot.png", EncodeLibpng(1920, 1080, 8, 2, 0, Screenshot(1920, 1080)))});
  AddInput("interlaced_1920", {Write("interlaced.png", EncodeLibpng(1920, 1080, 8, 2, 1, Photo(1920, 1080, 3, 1, 1)))});
  AddInput("rgb16_1920", {Write("rgb16.png", EncodeLibpng(1920, 1080, 16, 2, 0, Photo(1920, 1080, 3, 2, 2)))});
  std::vector<png_color> pal;
  for (int i = 0; i < 256; ++i) pal.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
  auto palRows = Photo(1920, 1080, 1, 1, 4);
  AddInput("palette_1920", {Write("palette.png", EncodeLibpng(1920, 1080, 8, 3, 0, palRows, pal))});
  std::vector<std::string> icons;
  for (int i = 0; i < 500; ++i)
    icons.push_back(Write("icon" + std::to_string(i) + ".png", EncodeLibpng(32, 32, 8, 6, 0, Photo(32, 32, 4, 1, 100 + i))));
  AddInput("icons_500x32", icons);
}

// --- decoders ---

// Takes the finished buffer instead of drawing it.
class KeepBuffer : public xp::PictureBuilder {
 public:
  size_t bytes = 0;
  xp::rt::ByteArray InitColorTable_Grey(int16_t depth, xp::Boolean) override {
    const int n = depth == 16 ? 256 : 1 << depth;
    xp::rt::ByteArray t(size_t(n) * 3);
    for (int i = 0; i < n; ++i) t.data()[3 * i] = t.data()[3 * i + 1] = t.data()[3 * i + 2] = uint8_t(i * (255 / (n - 1)));
    return t;
  }
  void InitColorTable_1(int16_t) override {}
  void InitColorTable_1Palette(xp::rt::ByteArray&) override {}
  void InitColorTable_4(xp::rt::ByteArray&) override {}
  void InitColorTable_8(xp::rt::ByteArray&) override {}
  void CreateBitmap_1(xp::rt::ByteArray& d, int32_t, int32_t, int16_t, int32_t) override { bytes = d.size(); }
  void CreateBitmap_4(xp::rt::ByteArray& d, int32_t, int32_t, int16_t, int32_t) override { bytes = d.size(); }
  void CreateBitmap_8(xp::rt::ByteArray& d, int32_t, int32_t, int16_t, int32_t) override { bytes = d.size(); }
  void CreateBitmap_24(xp::rt::ByteArray& d, int32_t, int32_t, int16_t, int16_t) override { bytes = d.size(); }
  void DrawBitmap(int32_t, int32_t, const xp::rt::ObjectRef&, int16_t, int32_t, int32_t, xp::Boolean) override {}
  int32_t TwipsPerPixelX() override { return 15; }
  int32_t TwipsPerPixelY() override { return 15; }
  void CaptureBackground(int32_t, int32_t, int32_t, int32_t, int32_t, xp::rt::ByteArray&) override {}
};

size_t DecodeOmbrix(const std::string& path) {
  static auto keep = std::make_shared<KeepBuffer>();
  xp::clsPNG png;
  png.SetPictureBuilder(keep);
  png.SetAlpha(xp::True);
  png.SetTrans(xp::True);
  std::string p = path;
  png.OpenPNG(p);
  return keep->bytes;
}

size_t DecodeLibpng(const std::string& path) {
  const Bytes f = ReadFile(path);
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, f.data(), f.size())) return 0;
  img.format = (img.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  Bytes out(PNG_IMAGE_SIZE(img));
  png_image_finish_read(&img, nullptr, out.data(), 0, nullptr);
  return out.size();
}

size_t DecodeSpng(const std::string& path) {
  const Bytes f = ReadFile(path);
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, f.data(), f.size());
  spng_ihdr ihdr{};
  spng_get_ihdr(ctx, &ihdr);
  const int fmt = (ihdr.color_type == 4 || ihdr.color_type == 6) ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
  size_t n = 0;
  spng_decoded_image_size(ctx, fmt, &n);
  Bytes out(n);
  spng_decode_image(ctx, out.data(), n, fmt, 0);
  spng_ctx_free(ctx);
  return n;
}

size_t DecodeStb(const std::string& path) {
  const Bytes f = ReadFile(path);
  int w, h, c;
  stbi_uc* p = stbi_load_from_memory(f.data(), static_cast<int>(f.size()), &w, &h, &c, 0);
  stbi_image_free(p);
  return size_t(w) * h * c;
}

size_t DecodeLodepng(const std::string& path) {
  const Bytes f = ReadFile(path);
  unsigned char* out = nullptr;
  unsigned w, h;
  lodepng::State state;
  lodepng_inspect(&w, &h, &state, f.data(), f.size());
  const bool alpha = state.info_png.color.colortype == LCT_RGBA || state.info_png.color.colortype == LCT_GREY_ALPHA;
  lodepng_decode_memory(&out, &w, &h, f.data(), f.size(), alpha ? LCT_RGBA : LCT_RGB, 8);
  std::free(out);
  return size_t(w) * h;
}

using DecodeFn = size_t (*)(const std::string&);

void BM_Decode(benchmark::State& state, const Input* in, DecodeFn fn) {
  for (auto _ : state)
    for (const auto& p : in->paths) benchmark::DoNotOptimize(fn(p));
}

// --- inflate ---

void BM_InflateOmbrix(benchmark::State& state, const Input* in) {
  xp::clsPNG png;
  for (auto _ : state) {
    xp::rt::ByteArray data(in->zlibStream.data() + 2, in->zlibStream.size() - 2);
    int32_t expected = static_cast<int32_t>(in->rawSize);
    png.Decompress(data, expected);
    benchmark::DoNotOptimize(data.data());
  }
}

void BM_InflateZlib(benchmark::State& state, const Input* in) {
  Bytes out(in->rawSize + 100);
  for (auto _ : state) {
    uLongf n = out.size();
    uncompress(out.data(), &n, in->zlibStream.data(), in->zlibStream.size());
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_InflateLibdeflate(benchmark::State& state, const Input* in) {
  Bytes out(in->rawSize + 100);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    size_t n = 0;
    libdeflate_zlib_decompress(d, in->zlibStream.data(), in->zlibStream.size(), out.data(), out.size(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
}

// --- peak memory of one decode by the library, in a child process ---

long StatusKilobytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

// The peak resident memory that one decode adds, measured in a fresh
// process (this program again, with --peak FILE).
long PeakKilobytes(const std::string& path) {
  const std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe --peak '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long kb = -1;
  if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
  pclose(p);
  return kb;
}

int PeakMain(const std::string& path) {
  const long before = StatusKilobytes("VmRSS:");
  DecodeOmbrix(path);
  std::printf("%ld\n", StatusKilobytes("VmHWM:") - before);
  return 0;
}

// Keeps every time, and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;  // ns per iteration
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) {
        std::string name = r.benchmark_name();
        name = name.substr(0, name.find("/min_time"));
        times[name] = r.GetAdjustedRealTime();
      }
  }
};

}  // namespace

int main(int argc, char** argv) {
  xp::platform::SetMessageBoxHandler([](const xp::platform::MessageBoxRecord&) { return 1; });
  if (argc == 3 && std::string(argv[1]) == "--peak") return PeakMain(argv[2]);
  MakeInputs();
  const std::pair<const char*, DecodeFn> decoders[] = {{"ombrix", DecodeOmbrix}, {"libpng", DecodeLibpng},
                                                        {"spng", DecodeSpng},     {"stb", DecodeStb},
                                                        {"lodepng", DecodeLodepng}};
  for (const auto& in : Inputs()) {
    for (const auto& [name, fn] : decoders)
      benchmark::RegisterBenchmark(("decode/" + in.name + "/" + name).c_str(), BM_Decode, &in, fn)
          ->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark(("inflate/" + in.name + "/ombrix").c_str(), BM_InflateOmbrix, &in)
        ->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark(("inflate/" + in.name + "/zlib").c_str(), BM_InflateZlib, &in)
        ->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark(("inflate/" + in.name + "/libdeflate").c_str(), BM_InflateLibdeflate, &in)
        ->Unit(benchmark::kMillisecond)->MinTime(0.5);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nWhole decode, time as a ratio to libpng:\n%-24s", "input");
  for (const auto& d : decoders) std::printf(" %9s", d.first);
  std::printf("   peak/decoded\n");
  for (const auto& in : Inputs()) {
    const double base = reporter.times["decode/" + in.name + "/libpng"];
    if (base <= 0) continue;
    std::printf("%-24s", in.name.c_str());
    for (const auto& d : decoders) std::printf(" %9.2f", reporter.times["decode/" + in.name + "/" + d.first] / base);
    if (in.paths.size() == 1) std::printf("   %5.2f", double(PeakKilobytes(in.paths[0])) * 1024.0 / double(in.decodedBytes));
    std::printf("\n");
  }
  std::printf("\nInflate, time as a ratio to zlib:\n%-24s %9s %9s %9s\n", "input", "ombrix", "zlib", "libdeflate");
  for (const auto& in : Inputs()) {
    const double base = reporter.times["inflate/" + in.name + "/zlib"];
    if (base <= 0) continue;
    std::printf("%-24s %9.2f %9.2f %9.2f\n", in.name.c_str(), reporter.times["inflate/" + in.name + "/ombrix"] / base,
                1.0, reporter.times["inflate/" + in.name + "/libdeflate"] / base);
  }
  return 0;
}

// SPDX-License-Identifier: MIT
// The hover at the speed of the hand, on a real X server (Xvfb), beside a
// plain Qt program that repaints a widget on enterEvent (plain_widget.cpp):
//   - start to first frame: from the program's start until its window shows
//     the control's normal picture;
//   - hover latency: from the XTest move into the control until its over
//     picture is on the screen, the pointer moving a pixel to and fro every
//     millisecond meanwhile as a hand does (the control raises MouseEnter on
//     the first move after its hover timer has seen the pointer);
//   - CPU while the pointer rests over the control, over ten seconds.
// Medians of RUNS runs (default 15).
//
//   hover_bench OMBRIX PLAIN_WIDGET [RUNS]
//
// OMBRIX is the tool (build/bin/ombrix); a second tool in BASE=path is
// measured beside it (before and after in one run).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/realx/XServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using realx::XServer;

constexpr uint32_t kNormal = 0x0000FF, kOver = 0x00FF00;
constexpr int32_t kSpotX = 10, kSpotY = 10, kSpotW = 40, kSpotH = 30;

// A 24-bit BMP of one colour.
void WriteBmp(const std::string& path, int w, int h, uint32_t rgb) {
  const int row = (w * 3 + 3) & ~3;
  const uint32_t size = 54 + row * h;
  std::vector<uint8_t> b(size, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, size), put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b[54 + y * row + x * 3];
      p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = (rgb >> 16) & 0xFF;
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long CpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), {});
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  size_t at = close + 2;
  while (at < s.size()) {
    const size_t sp = s.find(' ', at);
    fields.push_back(s.substr(at, sp - at));
    if (sp == std::string::npos) break;
    at = sp + 1;
  }
  return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1;
}

struct Subject {
  std::string name;
  std::vector<std::string> argv;
};

struct Result {
  double startMs = -1, latencyMs = -1, restCpu = -1;
};

class Bench {
 public:
  Bench(XServer& x, std::filesystem::path dir) : x_(x), dir_(std::move(dir)) {}

  xp::test::ChildProcess* Start(const Subject& s) {
    xp::test::ChildOptions o;
    o.argv = s.argv;
    o.env = {{"DISPLAY", x_.Name()}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}};
    o.workdir = dir_;
    o.stderrFile = dir_ / (s.name + ".err");
    child_ = std::make_unique<xp::test::ChildProcess>(o);
    return child_->Started() ? child_.get() : nullptr;
  }
  void Stop() {
    if (child_) child_->Stop();
    child_.reset();
  }
  uint32_t Pixel(int32_t x, int32_t y) { return x_.Grab(x, y, 1, 1).Row(0)[0]; }

  // Start to the control's normal picture on the screen.
  double StartUp(const Subject& s) {
    x_.MovePointer(x_.Width() - 1, x_.Height() - 1);
    const auto t0 = Clock::now();
    xp::test::ChildProcess* c = Start(s);
    if (!c) return -1;
    std::optional<realx::TopWindow> w;
    for (;;) {
      if (Clock::now() - t0 > 30s || c->Exited()) return -1;
      if (!w) {
        for (const realx::TopWindow& t : x_.Windows())
          if (t.title == "Form1") w = t;
        if (w && std::getenv("HOVER_BENCH_SAMPLES"))
          std::fprintf(stderr, "%s: mapped after %.1f ms\n", s.name.c_str(), Ms(Clock::now() - t0));
      }
      if (w && Pixel(w->x + kSpotX + 5, w->y + kSpotY + 5) == kNormal) break;
      std::this_thread::sleep_for(200us);
    }
    form_ = *w;
    return Ms(Clock::now() - t0);
  }

  // One entry: away (and back to the normal picture), then into the spot.
  double Enter() {
    const int32_t cx = form_.x + kSpotX + kSpotW / 2, cy = form_.y + kSpotY + kSpotH / 2;
    x_.MovePointer(form_.x + 150, form_.y + 80);
    const auto away = Clock::now();
    while (Pixel(cx, cy) != kNormal) {
      if (Clock::now() - away > 10s) return -1;
      x_.MovePointer(form_.x + 150 + ((Clock::now() - away) / 1ms & 1), form_.y + 80);
      std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(100ms);
    const auto t0 = Clock::now();
    x_.MovePointer(cx, cy);
    int step = 0;
    auto lastMove = t0;
    while (Pixel(cx, cy) != kOver) {
      const auto now = Clock::now();
      if (now - t0 > 10s) return -1;
      if (now - lastMove >= 1ms) {
        x_.MovePointer(cx + (++step & 1), cy);
        lastMove = now;
      }
    }
    return Ms(Clock::now() - t0);
  }

  // Per cent of one core over ten seconds with the pointer at rest over the spot.
  double RestCpu() {
    if (!child_) return -1;
    std::this_thread::sleep_for(1s);
    const long a = CpuTicks(child_->Pid());
    std::this_thread::sleep_for(10s);
    const long b = CpuTicks(child_->Pid());
    if (a < 0 || b < 0) return -1;
    return 100.0 * static_cast<double>(b - a) / static_cast<double>(sysconf(_SC_CLK_TCK)) / 10.0;
  }

  // Start-up runs of all subjects in turn, so that the machine's load
  // weighs on each alike.
  std::vector<double> StartUps(const std::vector<Subject>& subjects, int runs) {
    std::vector<std::vector<double>> starts(subjects.size());
    for (int i = 0; i < runs; ++i)
      for (size_t k = 0; k < subjects.size(); ++k) {
        starts[k].push_back(StartUp(subjects[k]));
        Stop();
      }
    std::vector<double> medians;
    for (const auto& v : starts) medians.push_back(Median(v));
    return medians;
  }

  Result Measure(const Subject& s, int runs) {
    Result r;
    std::vector<double> latencies;
    if (StartUp(s) < 0) return r;
    for (int i = 0; i < runs; ++i) latencies.push_back(Enter());
    if (std::getenv("HOVER_BENCH_SAMPLES"))
      for (double l : latencies) std::fprintf(stderr, "%s: %.2f ms\n", s.name.c_str(), l);
    r.latencyMs = Median(latencies);
    r.restCpu = RestCpu();
    Stop();
    return r;
  }

 private:
  XServer& x_;
  std::filesystem::path dir_;
  std::unique_ptr<xp::test::ChildProcess> child_;
  realx::TopWindow form_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: hover_bench OMBRIX PLAIN_WIDGET [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
  char tmpl[] = "/tmp/hover-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const std::filesystem::path dir = tmpl;
  XServer x(dir);
  if (!x.Ok()) {
    std::fprintf(stderr, "hover_bench: %s\n", x.Error().c_str());
    return 2;
  }
  std::vector<std::pair<std::string, std::string>> tools = {{"ombrix", argv[1]}};
  if (const char* base = std::getenv("BASE"); base && *base) tools.emplace_back("ombrix (BASE)", base);
  WriteBmp((dir / "normal.bmp").string(), kSpotW, kSpotH, kNormal);
  WriteBmp((dir / "over.bmp").string(), kSpotW, kSpotH, kOver);
  {
    std::ofstream script(dir / "make.txt");
    script << "form 200 100\nadd xpPicture P 10 10 40 30\nP.BorderStyle = 0\n"
              "Set P.Picture = LoadPicture(\"normal.bmp\")\nSet P.PictureOver = LoadPicture(\"over.bmp\")\n"
              "save \"form.frm\"\n";
  }
  const std::string make = "cd '" + dir.string() + "' && '" + std::string(argv[1]) + "' script make.txt > /dev/null";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "hover_bench: the form could not be made\n");
    return 2;
  }
  std::vector<Subject> subjects = {{"plain Qt widget", {argv[2]}}};
  for (const auto& [name, tool] : tools) subjects.push_back({name, {tool, "show", "form.frm"}});
  Bench bench(x, dir);
  std::printf("| program | start to first frame (ms) | hover latency (ms) | CPU at rest (%%) |\n|---|---|---|---|\n");
  const std::vector<double> starts = bench.StartUps(subjects, runs);
  const double plainStart = starts[0];
  for (size_t k = 0; k < subjects.size(); ++k) {
    const Subject& s = subjects[k];
    Result r = bench.Measure(s, runs);
    r.startMs = starts[k];
    std::printf("| %s | %.1f (%.2f x) | %.2f | %.2f |\n", s.name.c_str(), r.startMs,
                plainStart > 0 ? r.startMs / plainStart : 0.0, r.latencyMs, r.restCpu);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}

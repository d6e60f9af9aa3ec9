/*
 * Runs MCI text commands on AVI clips and draws their frames into windows through a replaceable
 * host. A command is split into tokens, its verb picks the action, and the device is found by
 * lower-case name in one table that also holds the host. Playback keeps one decoded frame waiting:
 * Advance shows what is due, then starts a timer whose Tick calls Advance again. Timer and paint
 * callbacks carry a name and serial instead of a pointer, so they outlive a closed device
 * harmlessly. A device must be opened before any other verb can name it.
 */
#include "xpPicture/platform/mci/Mci.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "xpPicture/platform/mci/AviClip.h"

namespace xp::platform {
namespace {

constexpr MCIERROR MCIERR_DEVICE_OPEN = 265;

// The quoted flag outlives the quotes themselves, so that a file or alias spelled like a keyword
// can still be told from one.
struct Token {
  std::string text;
  bool quoted = false;
};

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits at blanks. Inside quotes a doubled quote stands for one, so "say ""hi""" gives say "hi",
// and "" gives an empty token that still counts. A quote in the middle of an unquoted word is
// plain text.
MCIERROR Tokenize(std::string_view cmd, std::vector<Token>& out) {
  size_t i = 0, n = cmd.size();
  while (true) {
    while (i < n && IsBlank(cmd[i])) ++i;
    if (i >= n) break;
    Token t;
    if (cmd[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        if (cmd[i] == '"') {
          if (i + 1 < n && cmd[i + 1] == '"') {
            t.text += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        t.text += cmd[i++];
      }
      if (!closed) return MCIERR_NO_CLOSING_QUOTE;
      // A closing quote must end the token: "a"b is an error, not two tokens.
      if (i < n && !IsBlank(cmd[i])) return MCIERR_EXTRA_CHARACTERS;
    } else {
      while (i < n && !IsBlank(cmd[i])) t.text += cmd[i++];
    }
    out.push_back(std::move(t));
  }
  return 0;
}

// A keyword is an unquoted word; quoted text never acts as one.
bool Is(const Token& t, std::string_view word) { return !t.quoted && Lower(t.text) == word; }

// Takes decimal digits only, up to 4294967295. A sign, a trailing letter as in 12a, an empty text
// or a larger number fails and leaves v unchanged, so callers can use -1 for "not given". Quoted
// digits are accepted.
bool ParseNumber(const Token& t, int64_t& v) {
  const char* b = t.text.data();
  const char* e = b + t.text.size();
  uint32_t u = 0;
  auto r = std::from_chars(b, e, u);
  if (t.text.empty() || r.ec != std::errc() || r.ptr != e) return false;
  v = u;
  return true;
}

enum class Mode { Stopped, Playing, Paused };

// One open clip and its playback state. `shown` is the frame on screen and `pending` the next one,
// decoded ahead; pendingFrame and pending mean something only while havePending is true. The clock
// pair startMs and startFrame is set anew by each play and resume.
struct Device {
  // Tells this opening from an earlier or later one under the same name; callbacks compare it
  // before touching the device.
  uint64_t serial = 0;
  std::unique_ptr<mci::AviClip> clip;
  HWND window = 0;
  Mode mode = Mode::Stopped;
  int64_t position = 0;  // frame on screen (or the one to start from)
  int64_t playTo = -1;   // last frame to play, -1 for the end
  uint32_t startMs = 0;  // frame startFrame is due at startMs
  int64_t startFrame = 0;
  bool havePending = false;
  int64_t pendingFrame = 0;
  std::vector<uint32_t> pending, shown;
  uint32_t timer = 0;
};

// The serial only counts up and is never reset, not even by "close all", so an old callback cannot
// match a device opened later.
struct Table {
  std::map<std::string, std::unique_ptr<Device>> devices;  // by lower-case name
  uint64_t serial = 0;
  MciVideoHost* host = DesktopMciVideoHost();
};

Table& TheTable() {
  static Table t;
  return t;
}

// Clearing the id makes a second call do nothing. The timer is stopped at the current host, so
// this must run before the host is replaced.
void StopTimer(Device& d) {
  if (d.timer != 0 && TheTable().host != nullptr) TheTable().host->StopTimer(d.timer);
  d.timer = 0;
}

void Draw(Device& d);

// The frame on screen is drawn again after each paint of its window.
void KeepOnTop(Device& d, const std::string& key, HWND window) {
  MciVideoHost* host = TheTable().host;
  if (host == nullptr || window == 0) return;
  // The callback takes the key and serial by value and looks the device up at each paint, since
  // the device may be closed by then.
  uint64_t serial = d.serial;
  host->KeepOnTop(window, [key, serial] {
    auto& t = TheTable();
    auto it = t.devices.find(key);
    if (it != t.devices.end() && it->second->serial == serial) Draw(*it->second);
  });
}

void LetGo(Device& d) {
  MciVideoHost* host = TheTable().host;
  if (host != nullptr && d.window != 0) host->KeepOnTop(d.window, nullptr);
}

// Copies the shown frame to the window's top left corner, cropped and never scaled. Does nothing
// until a play or seek has produced a frame.
void Draw(Device& d) {
  MciVideoHost* host = TheTable().host;
  if (host == nullptr || d.window == 0 || d.shown.empty()) return;
  SurfaceRef s = host->WindowSurface(d.window);
  if (!s) return;
  // Inside the window's frame, as a child window of it would be.
  const int32_t f = std::min({host->FrameWidth(d.window), s->width, s->height});
  // The frame is taken off both sides: a surface 320 wide with a frame of 2 leaves 316 columns, so
  // a clip 400 wide loses its last 84. Source rows still advance by the full clip width.
  const int32_t w = std::min(d.clip->Width(), s->width - 2 * f), h = std::min(d.clip->Height(), s->height - 2 * f);
  if (w <= 0 || h <= 0) return;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(s->Row(y + f) + f, d.shown.data() + static_cast<size_t>(y) * static_cast<size_t>(d.clip->Width()),
                static_cast<size_t>(w) * sizeof(uint32_t));
  host->WindowChanged(d.window);
}

// The last frame is included: with playTo 20, frame 20 plays and 21 is past the end. With -1
// nothing is.
bool PastEnd(const Device& d, int64_t frame) { return d.playTo >= 0 && frame > d.playTo; }

void Tick(const std::string& key, uint64_t serial);

// Shows what is due by the host's clock, then waits for the next frame. Say 25 fps, startMs 1000,
// startFrame 0 and now 1090: 90 ms make 2.25 frames, so frame 2 is due. Frame 3 belongs at 1120,
// so the timer gets 30 ms.
void Advance(Device& d, const std::string& key) {
  MciVideoHost* host = TheTable().host;
  if (d.mode != Mode::Playing || host == nullptr) return;
  const double fps = d.clip->FrameRate();
  const uint32_t now = host->NowMilliseconds();
  // The tiny addend keeps a rounding error from making a frame that is due exactly now look one
  // frame early.
  const int64_t due = d.startFrame + static_cast<int64_t>(std::floor((now - d.startMs) * fps / 1000.0 + 1e-9));
  bool changed = false;
  // When playback is late, every overdue frame is decoded in turn but only the last is drawn,
  // after the loop. Swapping hands the old buffer back to the decoder instead of copying pixels.
  while (d.havePending && d.pendingFrame <= due && !PastEnd(d, d.pendingFrame)) {
    d.shown.swap(d.pending);
    d.position = d.pendingFrame;
    changed = true;
    d.havePending = d.clip->Next(d.pending, d.pendingFrame);
  }
  if (changed) Draw(d);
  if (!d.havePending || PastEnd(d, d.pendingFrame)) {
    d.mode = Mode::Stopped;  // played to its end; the last frame stays
    return;
  }
  double dueMs = d.startMs + (d.pendingFrame - d.startFrame) * 1000.0 / fps;
  // Rounded up to a whole millisecond, since a tick before the due time would find nothing to
  // show. At 30 fps frame 1 falls at 33.3 ms, so the wait is 34.
  int64_t wait = static_cast<int64_t>(std::ceil(dueMs - 1e-9)) - static_cast<int64_t>(now);
  uint64_t serial = d.serial;
  d.timer = host->StartTimer(static_cast<uint32_t>(std::max<int64_t>(wait, 0)), [key, serial] { Tick(key, serial); });
}

// A tick for a device that has been closed (or reopened) does nothing.
void Tick(const std::string& key, uint64_t serial) {
  auto& t = TheTable();
  auto it = t.devices.find(key);
  if (it == t.devices.end() || it->second->serial != serial) return;
  // This timer has fired, so its id is forgotten before Advance stores that of the next one.
  it->second->timer = 0;
  Advance(*it->second, key);
}

// A negative `from` continues at the current position, a negative `to` plays to the end. Both are
// frame numbers, and equal values play a single frame. A clip that reports no length skips the
// check against it.
MCIERROR Play(Device& d, const std::string& key, int64_t from, int64_t to) {
  StopTimer(d);
  if (from < 0) from = d.position;
  if (from > d.clip->FrameCount() && d.clip->FrameCount() > 0) return MCIERR_OUTOFRANGE;
  if (to >= 0 && to < from) return MCIERR_OUTOFRANGE;
  d.playTo = to;
  d.havePending = false;
  // The reader may land on an earlier key frame: for frame 12 with a key frame at 10, frames 10
  // and 11 are decoded and dropped, and 12 stays pending. If nothing can be decoded, Advance stops
  // the device at once.
  if (d.clip->Seek(from)) {
    while ((d.havePending = d.clip->Next(d.pending, d.pendingFrame)) && d.pendingFrame < from) {
    }
  }
  MciVideoHost* host = TheTable().host;
  d.startMs = host != nullptr ? host->NowMilliseconds() : 0;
  // The first frame is due at zero elapsed time, so Advance draws it before Play returns.
  d.startFrame = from;
  d.mode = Mode::Playing;
  Advance(d, key);
  return 0;
}

// Stops at `to` and shows that frame (the last one when the clip ends before).
MCIERROR Seek(Device& d, int64_t to) {
  StopTimer(d);
  d.mode = Mode::Stopped;
  d.havePending = false;
  if (d.clip->Seek(to)) {
    std::vector<uint32_t> pixels;
    int64_t frame = 0;
    while (d.clip->Next(pixels, frame)) {
      // Each decoded frame replaces the last, so if the clip ends before `to`, the final one that
      // decoded is left to draw.
      d.shown.swap(pixels);
      if (frame >= to) break;
    }
  }
  d.position = to;
  Draw(d);
  return 0;
}

// The text must fit with its terminator: "playing" needs 8 bytes. One that doesn't fit is not cut
// short; the buffer gets an empty string and the caller an error. A missing buffer also counts as
// overflow, as no status text is empty.
MCIERROR Reply(const std::string& text, char* ret, uint32_t len) {
  if (ret == nullptr || len == 0) return ret == nullptr && len == 0 && text.empty() ? 0 : MCIERR_PARAM_OVERFLOW;
  if (text.size() + 1 > len) {
    ret[0] = '\0';
    return MCIERR_PARAM_OVERFLOW;
  }
  std::memcpy(ret, text.c_str(), text.size() + 1);
  return 0;
}

// Parses everything and opens the clip before touching the table, so a failed open leaves no
// device behind.
MCIERROR Open(const std::vector<Token>& tok) {
  if (tok.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
  const std::string element = tok[1].text;
  std::string type, alias;
  for (size_t i = 2; i < tok.size(); ++i) {
    if (Is(tok[i], "type") || Is(tok[i], "alias")) {
      if (i + 1 >= tok.size()) return MCIERR_MISSING_PARAMETER;
      (Is(tok[i], "type") ? type : alias) = tok[i + 1].text;
      // Skips the value, which is taken as it stands even if it reads like a keyword.
      ++i;
    } else if (Is(tok[i], "shareable") || Is(tok[i], "notify") || Is(tok[i], "wait")) {
    } else {
      return MCIERR_UNRECOGNIZED_KEYWORD;
    }
  }
  if (type.empty()) {
    auto dot = element.rfind('.');
    auto slash = element.rfind('/');
    // A dot before the last slash belongs to a folder, so "dir.avi/clip" has no extension. The
    // test for no dot comes first because substr needs a valid position.
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot) || Lower(element.substr(dot)) != ".avi")
      return MCIERR_EXTENSION_NOT_FOUND;
  } else if (Lower(type) != "avivideo") {
    return MCIERR_CANNOT_LOAD_DRIVER;
  }
  // Only the key is lowered; the file is opened by the name as written. Without an alias the file
  // name itself is the device name.
  const std::string key = Lower(alias.empty() ? element : alias);
  if (key.empty()) return MCIERR_MISSING_DEVICE_NAME;
  // Reserved, because "close all" means every device.
  if (key == "all") return MCIERR_INVALID_DEVICE_NAME;
  auto& t = TheTable();
  if (t.devices.count(key)) return alias.empty() ? MCIERR_DEVICE_OPEN : MCIERR_DUPLICATE_ALIAS;
  auto d = std::make_unique<Device>();
  d->clip = std::make_unique<mci::AviClip>();
  switch (d->clip->Open(element)) {
    case mci::AviClip::OpenResult::Ok: break;
    case mci::AviClip::OpenResult::FileNotFound: return MCIERR_FILE_NOT_FOUND;
    case mci::AviClip::OpenResult::InvalidFile: return MCIERR_INVALID_FILE;
    case mci::AviClip::OpenResult::OutOfMemory: return MCIERR_OUT_OF_MEMORY;
    case mci::AviClip::OpenResult::NoReader: return MCIERR_CANNOT_LOAD_DRIVER;
  }
  d->serial = ++t.serial;
  t.devices.emplace(key, std::move(d));
  return 0;
}

// Checks go from general to specific: verb, then device name, then whether it is open, then
// parameters. An unknown verb is therefore reported as such even when no device is named.
MCIERROR Run(std::string_view command, char* ret, uint32_t len) {
  std::vector<Token> tok;
  if (MCIERROR e = Tokenize(command, tok)) return e;
  if (tok.empty()) return MCIERR_MISSING_COMMAND_STRING;
  if (tok[0].quoted) return MCIERR_UNRECOGNIZED_COMMAND;
  const std::string verb = Lower(tok[0].text);
  // Handled before the lookup below, as its device does not exist yet.
  if (verb == "open") return Open(tok);
  static const char* const kVerbs[] = {"close", "play", "pause", "resume", "stop", "seek", "window", "status"};
  if (std::none_of(std::begin(kVerbs), std::end(kVerbs), [&](const char* v) { return verb == v; }))
    return MCIERR_UNRECOGNIZED_COMMAND;
  if (tok.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
  auto& t = TheTable();
  if (verb == "close" && Is(tok[1], "all")) {
    for (auto& [k, d] : t.devices) {
      StopTimer(*d);
      LetGo(*d);
    }
    t.devices.clear();
    return 0;
  }
  const std::string key = Lower(tok[1].text);
  auto it = t.devices.find(key);
  if (it == t.devices.end()) return MCIERR_INVALID_DEVICE_NAME;
  Device& d = *it->second;
  std::vector<Token> rest(tok.begin() + 2, tok.end());
  // Commands without parameters take only the flags.
  auto plain = [&]() {
    for (const Token& r : rest)
      if (!(Is(r, "notify") || Is(r, "wait"))) return MCIERR_UNRECOGNIZED_KEYWORD;
    return MCIERROR{0};
  };
  if (verb == "close") {
    if (MCIERROR e = plain()) return e;
    StopTimer(d);
    LetGo(d);
    // Erasing destroys the device and its clip, so `d` must not be used after this.
    t.devices.erase(it);
    return 0;
  }
  if (verb == "play") {
    // -1 marks a value not given; ParseNumber cannot produce it. If a keyword is repeated, the
    // last value counts.
    int64_t from = -1, to = -1;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (Is(rest[i], "from") || Is(rest[i], "to")) {
        if (i + 1 >= rest.size()) return MCIERR_MISSING_PARAMETER;
        int64_t v = 0;
        if (!ParseNumber(rest[i + 1], v)) return MCIERR_BAD_INTEGER;
        (Is(rest[i], "from") ? from : to) = v;
        ++i;
      } else if (!Is(rest[i], "notify")) {
        return MCIERR_UNRECOGNIZED_KEYWORD;
      }
    }
    return Play(d, key, from, to);
  }
  if (verb == "seek") {
    // seek NAME to F | to start | to end, as play counts frames from 0
    int64_t to = -1;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (Is(rest[i], "to")) {
        if (i + 1 >= rest.size()) return MCIERR_MISSING_PARAMETER;
        const Token& where = rest[++i];
        if (Is(where, "start")) to = 0;
        else if (Is(where, "end")) to = std::max<int64_t>(d.clip->FrameCount() - 1, 0);
        else if (!ParseNumber(where, to)) return MCIERR_BAD_INTEGER;
      } else if (!(Is(rest[i], "notify") || Is(rest[i], "wait"))) {
        return MCIERR_UNRECOGNIZED_KEYWORD;
      }
    }
    // Still -1 when no "to" was given.
    if (to < 0) return MCIERR_MISSING_PARAMETER;
    if (to > d.clip->FrameCount() && d.clip->FrameCount() > 0) return MCIERR_OUTOFRANGE;
    return Seek(d, to);
  }
  if (verb == "pause" || verb == "stop") {
    if (MCIERROR e = plain()) return e;
    StopTimer(d);
    // Pausing matters only while playing, so a stopped device stays stopped. The pending frame is
    // kept for resume, and the position for a later play without "from".
    if (d.mode == Mode::Playing || verb == "stop") d.mode = verb == "pause" ? Mode::Paused : Mode::Stopped;
    return 0;
  }
  if (verb == "resume") {
    if (MCIERROR e = plain()) return e;
    if (d.mode != Mode::Paused) return 0;
    MciVideoHost* host = t.host;
    // The clock restarts at the frame on screen, so the time spent paused is not caught up. Paused
    // on frame 10 at 25 fps, frame 11 follows 40 ms after resume.
    d.startMs = host != nullptr ? host->NowMilliseconds() : 0;
    d.startFrame = d.position;
    d.mode = Mode::Playing;
    Advance(d, key);
    return 0;
  }
  if (verb == "window") {
    if (rest.size() != 2 || !Is(rest[0], "handle")) return rest.empty() ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
    int64_t h = 0;
    if (Is(rest[1], "default")) {
      h = 0;
    } else if (!ParseNumber(rest[1], h)) {
      return MCIERR_BAD_INTEGER;
    }
    // The old window is released before d.window changes. Drawing at once brings a frame already
    // shown into the new window without waiting for a paint; "default" sets 0, which means no
    // window.
    LetGo(d);
    d.window = static_cast<HWND>(h);
    KeepOnTop(d, key, d.window);
    Draw(d);
    return 0;
  }
  // status
  if (rest.size() != 1) return rest.empty() ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
  if (Is(rest[0], "mode"))
    return Reply(d.mode == Mode::Playing ? "playing" : d.mode == Mode::Paused ? "paused" : "stopped", ret, len);
  if (Is(rest[0], "length")) return Reply(std::to_string(d.clip->FrameCount()), ret, len);
  if (Is(rest[0], "position")) return Reply(std::to_string(d.position), ret, len);
  if (Is(rest[0], "ready")) return Reply("true", ret, len);
  return MCIERR_UNRECOGNIZED_KEYWORD;
}

}  // namespace

MCIERROR mciSendStringA(std::string_view command, char* returnString, uint32_t returnLength, HWND /*callback*/) {
  // Emptied first, so a command that fails or has no reply never leaves old text in the buffer.
  if (returnString != nullptr && returnLength > 0) returnString[0] = '\0';
  // No exception leaves this function; each becomes an error code.
  try {
    return Run(command, returnString, returnLength);
  } catch (const std::bad_alloc&) {
    return MCIERR_OUT_OF_MEMORY;
  } catch (...) {
    return MCIERR_UNSUPPORTED_FUNCTION;
  }
}

// Unlike Reply, cuts a long text to length - 1 characters and still returns true. An unknown code
// gives false and an empty string.
bool mciGetErrorStringA(MCIERROR error, char* text, uint32_t length) {
  static const std::map<MCIERROR, const char*> kTexts = {
      {0, "The specified command was carried out."},
      {MCIERR_INVALID_DEVICE_ID, "Invalid MCI device ID. Use the ID returned when opening the MCI device."},
      {MCIERR_UNRECOGNIZED_KEYWORD, "The driver cannot recognize the specified command parameter."},
      {MCIERR_UNRECOGNIZED_COMMAND, "The driver cannot recognize the specified command."},
      {MCIERR_INVALID_DEVICE_NAME, "The specified device is not open or is not recognized by MCI."},
      {MCIERR_OUT_OF_MEMORY, "Not enough memory available for this task."},
      {MCIERR_DEVICE_OPEN, "The device name is already being used as an alias by this application."},
      {MCIERR_CANNOT_LOAD_DRIVER, "The specified device driver cannot be loaded."},
      {MCIERR_MISSING_COMMAND_STRING, "No command was specified."},
      {MCIERR_PARAM_OVERFLOW, "The output string was too large to fit in the return buffer."},
      {MCIERR_BAD_INTEGER, "The specified integer is invalid for this command."},
      {MCIERR_MISSING_PARAMETER, "The specified command requires a parameter."},
      {MCIERR_UNSUPPORTED_FUNCTION, "The MCI device you are using does not support the specified command."},
      {MCIERR_FILE_NOT_FOUND, "Cannot find the specified file."},
      {MCIERR_EXTENSION_NOT_FOUND, "The specified extension has no device type associated with it."},
      {MCIERR_OUTOFRANGE, "The specified parameter is out of range for the specified command."},
      {MCIERR_DUPLICATE_ALIAS, "The specified alias is already being used in this application."},
      {MCIERR_MISSING_DEVICE_NAME, "No device name was specified."},
      {MCIERR_NO_CLOSING_QUOTE, "A closing double-quotation mark is missing."},
      {MCIERR_INVALID_FILE, "The specified file cannot be played on the specified MCI device."},
      {MCIERR_EXTRA_CHARACTERS, "You must enclose a string with quotation marks."},
  };
  auto it = kTexts.find(error);
  if (text != nullptr && length > 0) text[0] = '\0';
  if (it == kTexts.end() || text == nullptr || length == 0) return false;
  std::strncpy(text, it->second, length - 1);
  text[length - 1] = '\0';
  return true;
}

// The inverse of the quoting in Tokenize: a"b becomes "a""b", which reads back as one token.
std::string MciQuote(std::string_view text) {
  std::string r = "\"";
  for (char c : text) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// Returns the old host so that a caller can put it back. Null is allowed: drawing and timers then
// do nothing.
MciVideoHost* SetMciVideoHost(MciVideoHost* host) {
  auto& t = TheTable();
  MciVideoHost* old = t.host;
  // Timers of the old host cannot reach the new one.
  for (auto& [k, d] : t.devices) StopTimer(*d);
  t.host = host;
  return old;
}

int32_t MciOpenDeviceCount() { return static_cast<int32_t>(TheTable().devices.size()); }

}  // namespace xp::platform

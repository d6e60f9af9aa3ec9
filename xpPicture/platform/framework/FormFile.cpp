#include "xpPicture/platform/framework/FormFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <unordered_set>

#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp::platform {
namespace {

constexpr const char* kMagic = "OmbrixForm 1";

// What a form file may ask for, checked as it is read, before anything is
// made; past a limit the file is refused like a damaged one.
// A side of a form, a control or a picture: the side of the GDI's largest
// bitmap.
constexpr int32_t kMaxSide = kMaxWindowSide;
// A position: the 16-bit coordinates that pointer messages carry.
constexpr int32_t kMaxPosition = 32767;
// The form and its controls together, in pixels: each window keeps pixels
// of its own (a picture control several layers), so this bounds the memory
// a load takes near 1 GiB. 8192 x 8192, as the largest GIF canvas and AVI
// frame.
constexpr int64_t kMaxTotalPixels = int64_t{1} << 26;
// Controls on a form: as many as the indices of one control array.
constexpr size_t kMaxControls = 32768;
// Properties in one bag: far beyond what any control writes.
constexpr size_t kMaxProperties = size_t{1} << 20;

// ---- writing ---------------------------------------------------------------

std::string Quote(const std::string& s) {
  // Keeps any string on one physical line, which SplitLines depends on: a line feed becomes the
  // two characters \n. Reader::Quoted undoes it. Bytes from 0x80 up pass unchanged, and unsigned
  // char matters there, since a signed one would be negative and fall under the 0x20 test.
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const uint8_t* data, size_t n) {
  // An empty word could not be read back, as Reader::Word refuses one, so no data is written as a
  // dash.
  if (n == 0) return "-";
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    // Three bytes make four characters of six bits. A lone last byte 0x4D gives v = 0x4D0000, that
    // is 19, 16 and two fillers: "TQ==".
    const uint32_t v = (uint32_t{data[i]} << 16) | (i + 1 < n ? uint32_t{data[i + 1]} << 8 : 0) |
                       (i + 2 < n ? uint32_t{data[i + 2]} : 0);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < n ? kB64[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kB64[v & 63] : '=';
  }
  return out;
}

std::string Hex(double v) {
  char buf[64];
  // Hexadecimal floating text is exact: 1.5 becomes 0x1.8p+0 and strtod returns the same value,
  // where a short decimal could round.
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

// The typed text of a value; false for a value a form file cannot keep.
bool ValueText(const rt::Variant& v, std::string& out) {
  // A letter names the type so that an Integer 5 and a Long 5 stay distinct as "I 5" and "L 5".
  // Reader::Value must know the same letters.
  if (v.IsEmpty()) { out = "E"; return true; }
  if (v.IsNull()) { out = "N"; return true; }
  if (auto b = v.Get<rt::Bool>()) { out = "B " + std::to_string(b->value); return true; }
  if (auto i = v.Get<int16_t>()) { out = "I " + std::to_string(*i); return true; }
  if (auto l = v.Get<int32_t>()) { out = "L " + std::to_string(*l); return true; }
  if (auto y = v.Get<uint8_t>()) { out = "Y " + std::to_string(*y); return true; }
  if (auto f = v.Get<float>()) { out = "F " + Hex(*f); return true; }
  if (auto d = v.Get<double>()) { out = "D " + Hex(*d); return true; }
  if (auto s = v.Get<std::string>()) { out = "S " + Quote(*s); return true; }
  if (auto a = v.Get<rt::ByteArray>()) {
    out = "A " + std::to_string(a->size()) + " " + Base64(a->data(), a->size());
    return true;
  }
  if (auto o = v.Get<rt::ObjectRef>()) {
    if (!*o) { out = "O"; return true; }
    // A picture is the one kind of live object with a text form; any other makes WriteBag give up
    // the whole save.
    const PictureRef p = AsPicture(*o);
    if (!p) return false;
    const Surface& px = p->Pixels();
    std::vector<uint8_t> bytes(static_cast<size_t>(px.width) * px.height * 4);
    for (size_t i = 0; i < px.pixels.size(); ++i) {
      const uint32_t c = px.pixels[i];
      // Low byte first, whatever the machine's own order: 0x11223344 is stored as 44 33 22 11.
      bytes[i * 4] = static_cast<uint8_t>(c);
      bytes[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
      bytes[i * 4 + 2] = static_cast<uint8_t>(c >> 16);
      bytes[i * 4 + 3] = static_cast<uint8_t>(c >> 24);
    }
    out = "P " + std::to_string(px.width) + " " + std::to_string(px.height) + " " + Base64(bytes.data(), bytes.size());
    return true;
  }
  return false;
}

void WriteBag(std::ostringstream& os, const PropertyBag& bag, const std::string& indent) {
  for (const auto& [k, v] : bag.Entries()) {
    std::string text;
    if (!ValueText(v, text)) throw FormFileError(0, "the value of " + k + " cannot be kept in a form file");
    os << indent << "Property " << Quote(k) << ' ' << text << "\r\n";
  }
}

// ---- reading ---------------------------------------------------------------

struct Line {
  int number;
  std::string text;  // without indentation and line end
};

// A cursor over one line. The reading methods skip spaces, take their piece and move on, or throw
// with the line's number. It holds references into the Line, which must outlive it. Tabs count as
// blanks in the indentation alone, which SplitLines strips.
class Reader {
 public:
  Reader(const Line& line) : line_(line), s_(line.text) {}

  [[noreturn]] void Fail(const std::string& what) const { throw FormFileError(line_.number, what); }

  void SkipBlanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }
  void ExpectEnd() {
    if (!AtEnd()) Fail("unexpected text \"" + s_.substr(pos_) + "\"");
  }
  std::string Word() {
    SkipBlanks();
    const size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] != ' ') ++pos_;
    if (start == pos_) Fail("a word is missing");
    return s_.substr(start, pos_ - start);
  }
  void Expect(const char* word) {
    const std::string w = Word();
    if (w != word) Fail(std::string("expected ") + word + ", found " + w);
  }
  // The cap of 2^40 is tested after each digit, so v cannot overflow however long the word is;
  // callers' ranges must lie within it. "-42" sets neg, builds 4 and then 42, and is negated
  // before the range test.
  int64_t Integer(int64_t lo, int64_t hi) {
    const std::string w = Word();
    size_t i = 0;
    bool neg = false;
    if (i < w.size() && (w[i] == '-' || w[i] == '+')) neg = w[i++] == '-';
    if (i >= w.size()) Fail("a number is missing");
    int64_t v = 0;
    for (; i < w.size(); ++i) {
      if (w[i] < '0' || w[i] > '9') Fail("\"" + w + "\" is no whole number");
      v = v * 10 + (w[i] - '0');
      if (v > (int64_t{1} << 40)) Fail("\"" + w + "\" is out of range");
    }
    if (neg) v = -v;
    if (v < lo || v > hi) Fail("\"" + w + "\" is out of range");
    return v;
  }
  double Real() {
    const std::string w = Word();
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5x" is caught by end falling short
    // of the word's end.
    if (end != w.c_str() + w.size() || w.empty()) Fail("\"" + w + "\" is no number");
    return v;
  }
  // Reads what Quote writes. The closing quote ends the piece even with no space after it, and an
  // unknown escape fails rather than being taken literally.
  std::string Quoted() {
    SkipBlanks();
    if (pos_ >= s_.size() || s_[pos_] != '"') Fail("a quoted text is missing");
    ++pos_;
    std::string out;
    for (;;) {
      if (pos_ >= s_.size()) Fail("a quoted text is not closed");
      const char c = s_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) Fail("a quoted text is not closed");
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
          if (pos_ + 2 > s_.size()) Fail("a \\x escape needs two hex digits");
          int v = 0;
          for (int k = 0; k < 2; ++k) {
            const char h = s_[pos_++];
            const int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                        : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : -1;
            if (d < 0) Fail("a \\x escape needs two hex digits");
            v = v * 16 + d;
          }
          out += static_cast<char>(v);
          break;
        }
        default: Fail(std::string("unknown escape \\") + e);
      }
    }
    return out;
  }
  // The expected length is compared at the end and not used to reserve memory, so a short line
  // claiming a huge size fails cheaply. A dash with a nonzero length fails the multiple-of-four
  // test.
  std::vector<uint8_t> Base64Data(size_t expected) {
    const std::string w = Word();
    if (w == "-" && expected == 0) return {};
    if (w.size() % 4 != 0) Fail("damaged base64 data");
    std::vector<uint8_t> out;
    out.reserve(w.size() / 4 * 3);
    for (size_t i = 0; i < w.size(); i += 4) {
      uint32_t v = 0;
      int pad = 0;
      for (int k = 0; k < 4; ++k) {
        const char c = w[i + k];
        // strchr also finds the terminating NUL, which would count as digit 64, hence the test of
        // c first.
        const char* p = c ? std::strchr(kB64, c) : nullptr;
        if (c == '=' && i + 4 == w.size() && k >= 2) {
          ++pad;
          v <<= 6;
          continue;
        }
        if (!p || pad) Fail("damaged base64 data");
        v = (v << 6) | static_cast<uint32_t>(p - kB64);
      }
      out.push_back(static_cast<uint8_t>(v >> 16));
      // A filler stands for a byte that was not there: "TQ==" has pad 2 and yields 0x4D alone.
      if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
      if (pad < 1) out.push_back(static_cast<uint8_t>(v));
    }
    if (out.size() != expected) Fail("the data has the wrong length");
    return out;
  }

  rt::Variant Value() {
    const std::string type = Word();
    if (type == "E") return rt::Variant();
    if (type == "N") return rt::Variant(rt::Null{});
    if (type == "O") return rt::Variant(rt::ObjectRef());
    if (type == "B") {
      const int64_t v = Integer(-32768, 32767);
      return rt::Variant::FromBoolean(static_cast<Boolean>(v));
    }
    if (type == "I") return rt::Variant(static_cast<int16_t>(Integer(-32768, 32767)));
    if (type == "L") return rt::Variant(static_cast<int32_t>(Integer(std::numeric_limits<int32_t>::min(),
                                                                     std::numeric_limits<int32_t>::max())));
    if (type == "Y") return rt::Variant(static_cast<uint8_t>(Integer(0, 255)));
    if (type == "F") {
      const double v = Real();
      // A finite number past the float range is refused before the cast; infinities and NaN, which
      // %a can write, go through.
      if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) Fail("a Single out of range");
      return rt::Variant(static_cast<float>(v));
    }
    if (type == "D") return rt::Variant(Real());
    if (type == "S") return rt::Variant(Quoted());
    if (type == "A") {
      // The data is checked before anything of its stated size is made.
      const size_t n = static_cast<size_t>(Integer(0, 1 << 28));
      return rt::Variant(rt::ByteArray(Base64Data(n)));
    }
    if (type == "P") {
      const int32_t w = static_cast<int32_t>(Integer(1, kMaxSide));
      const int32_t h = static_cast<int32_t>(Integer(1, kMaxSide));
      // Base64Data reserves only what the line itself holds.
      const auto bytes = Base64Data(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
      // By now bytes is known to hold exactly w * h * 4 bytes, so the surface is made for data
      // that is really there.
      Surface px(w, h);
      for (size_t i = 0; i < px.pixels.size(); ++i)
        px.pixels[i] = uint32_t{bytes[i * 4]} | (uint32_t{bytes[i * 4 + 1]} << 8) | (uint32_t{bytes[i * 4 + 2]} << 16) |
                       (uint32_t{bytes[i * 4 + 3]} << 24);
      return rt::Variant(rt::ObjectRef(PictureFromSurface(px)));
    }
    Fail("unknown value type \"" + type + "\"");
  }

 private:
  const Line& line_;
  const std::string& s_;
  size_t pos_ = 0;
};

// Accepts CRLF and bare LF. Blank lines are kept as entries so that numbers stay true to the file;
// the parser skips them. A final line end adds no extra line: "a\nb\n" gives two.
std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  int number = 1;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    size_t i = 0;
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    if (l.find('\0') != std::string::npos) throw FormFileError(number, "a NUL byte");
    lines.push_back({number, l.substr(i)});
    start = end + 1;
    ++number;
  }
  return lines;
}

}  // namespace

// Form properties precede the controls, since between Begin Control and End Control a Property
// line goes to the control's bag. The indentation is for human readers and is dropped by
// SplitLines.
std::string FormText(const FormFileData& d) {
  std::ostringstream os;
  os << kMagic << "\r\n";
  os << "Begin Form " << Quote(d.name) << "\r\n";
  os << "  Caption " << Quote(d.caption) << "\r\n";
  os << "  Place " << d.left << ' ' << d.top << ' ' << d.width << ' ' << d.height << "\r\n";
  WriteBag(os, d.bag, "  ");
  for (const auto& c : d.controls) {
    os << "  Begin Control " << Quote(c.className) << ' ' << Quote(c.name) << ' ' << c.index << "\r\n";
    os << "    Place " << c.left << ' ' << c.top << ' ' << c.width << ' ' << c.height << "\r\n";
    os << "    Visible " << (c.visible ? 1 : 0) << "\r\n";
    WriteBag(os, c.bag, "    ");
    os << "  End Control\r\n";
  }
  os << "End Form\r\n";
  return os.str();
}

namespace {

// The keys of one bag as the bag compares them, to find a repeated key at
// once however many there are.
class KeySet {
 public:
  // Lowered first, so Picture and PICTURE are one key; false means the key was there already.
  bool Insert(const std::string& key) { return keys_.insert(rt::Lower(key)).second; }
  size_t Size() const noexcept { return keys_.size(); }

 private:
  std::unordered_set<std::string> keys_;
};

FormFileData ParseFormLines(const std::vector<Line>& lines, int& at);

}  // namespace

// Turns other standard exceptions into FormFileError at the line last taken. The first handler
// rethrows unchanged so that a precise line number is not replaced; bad_alloc must stand before
// its base std::exception or its own message would not be used.
FormFileData ParseFormText(const std::string& text) {
  int at = 1;  // the line being read, for a failure that is not the file's
  try {
    return ParseFormLines(SplitLines(text), at);
  } catch (const FormFileError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw FormFileError(at, "the form needs more memory than there is");
  } catch (const std::exception& e) {
    throw FormFileError(at, std::string("the form cannot be read: ") + e.what());
  }
}

namespace {

// A two-state parser: control is null outside control blocks and points at the open one inside a
// block. Words are judged by that state, so Caption inside a control, or a Begin inside another,
// ends in the unexpected-word failure.
FormFileData ParseFormLines(const std::vector<Line>& lines, int& at) {
  FormFileData d;
  size_t i = 0;
  // Hands out the next non-blank line and records its number in at. The reference stays good
  // because lines is not changed. Running out is reported one past the last line.
  auto next = [&]() -> const Line& {
    while (i < lines.size() && lines[i].text.empty()) ++i;
    if (i >= lines.size())
      throw FormFileError(lines.empty() ? 1 : lines.back().number + 1, "the file ends before End Form");
    at = lines[i].number;
    return lines[i++];
  };
  {
    const Line& l = next();
    if (l.text != kMagic) throw FormFileError(l.number, "not a form file (expected \"" + std::string(kMagic) + "\")");
  }
  {
    const Line& l = next();
    Reader r(l);
    r.Expect("Begin");
    r.Expect("Form");
    d.name = r.Quoted();
    d.line = l.number;
    r.ExpectEnd();
    if (d.name.empty()) r.Fail("the form has no name");
  }
  FormFileControl* control = nullptr;
  bool placedForm = false;
  KeySet formKeys, controlKeys;
  std::unordered_set<std::string> controlNames;  // name, NUL, index
  int64_t totalPixels = 0;
  for (;;) {
    const Line& l = next();
    Reader r(l);
    const std::string w = r.Word();
    if (w == "Caption" && !control) {
      d.caption = r.Quoted();
    } else if (w == "Place") {
      int32_t v[4];
      for (int k = 0; k < 4; ++k)
        v[k] = static_cast<int32_t>(k < 2 ? r.Integer(-kMaxPosition - 1, kMaxPosition) : r.Integer(0, kMaxSide));
      // A repeated Place replaces the earlier one, so the old area is taken off: 100 x 50 and then
      // 200 x 50 adds 5000 and then 10000 - 5000. This counts on sizes starting at zero. The total
      // is tested before the new bounds are stored.
      const int32_t oldW = control ? control->width : d.width, oldH = control ? control->height : d.height;
      totalPixels += int64_t{v[2]} * v[3] - int64_t{oldW} * oldH;
      if (totalPixels > kMaxTotalPixels)
        r.Fail("the form and its controls would cover more than " + std::to_string(kMaxTotalPixels) + " pixels");
      if (control) {
        control->left = v[0], control->top = v[1], control->width = v[2], control->height = v[3];
      } else {
        d.left = v[0], d.top = v[1], d.width = v[2], d.height = v[3];
        placedForm = true;
      }
    } else if (w == "Visible" && control) {
      control->visible = r.Integer(0, 1) != 0;
    } else if (w == "Property") {
      std::string key = r.Quoted();
      if (key.empty()) r.Fail("a property without a name");
      rt::Variant v = r.Value();
      PropertyBag& bag = control ? control->bag : d.bag;
      KeySet& keys = control ? controlKeys : formKeys;
      if (keys.Size() >= kMaxProperties) r.Fail("more than " + std::to_string(kMaxProperties) + " properties");
      if (!keys.Insert(key)) r.Fail("the property " + key + " is given twice");
      // Checked ahead of Append so that a line with trailing text adds nothing; the continue then
      // skips the shared check at the loop's end.
      r.ExpectEnd();
      bag.Append(std::move(key), std::move(v));
      continue;
    } else if (w == "Begin" && !control) {
      r.Expect("Control");
      FormFileControl c;
      c.className = r.Quoted();
      c.name = r.Quoted();
      c.index = static_cast<int16_t>(r.Integer(-1, 32767));
      c.line = l.number;
      if (c.className.empty() || c.name.empty()) r.Fail("a control needs a class and a name");
      if (d.controls.size() >= kMaxControls) r.Fail("more than " + std::to_string(kMaxControls) + " controls");
      // Members of a control array share a name: Text1 with index 0 and Text1 with index 1 pass, a
      // second Text1 with index 0 fails.
      if (!controlNames.insert(c.name + '\0' + std::to_string(c.index)).second)
        r.Fail("the control " + c.name + " is given twice");
      d.controls.push_back(std::move(c));
      // The pointer into the vector stays valid while the block is open, since another push_back
      // needs a Begin with control null.
      control = &d.controls.back();
      controlKeys = KeySet();
    } else if (w == "End" && control) {
      r.Expect("Control");
      control = nullptr;
    } else if (w == "End" && !control) {
      r.Expect("Form");
      r.ExpectEnd();
      // Place is required of the form alone; a control block may omit it.
      if (!placedForm) r.Fail("the form has no Place line");
      while (i < lines.size() && lines[i].text.empty()) ++i;
      if (i < lines.size()) throw FormFileError(lines[i].number, "text after End Form");
      return d;
    } else {
      r.Fail("unexpected \"" + w + "\"");
    }
    r.ExpectEnd();
  }
}

}  // namespace

FormFileData DescribeForm(Form& form) {
  FormFileData d;
  d.name = form.Name();
  d.caption = form.Caption();
  // Bounds are taken in window pixels, and BuildForm sets them with MoveWindow in pixels, so no
  // twip rounding creeps in between.
  RECT r{};
  GetWindowRect(form.hWnd(), &r);
  d.left = r.left;
  d.top = r.top;
  d.width = r.right - r.left;
  d.height = r.bottom - r.top;
  // The last argument is the default. BuildForm must read with the same defaults, since a property
  // equal to its default may be absent from the file.
  d.bag.WriteProperty("BackColor", rt::Variant(static_cast<int32_t>(form.BackColor())),
                      rt::Variant(int32_t(0x8000000F)));
  d.bag.WriteProperty("Picture", rt::Variant(rt::ObjectRef(form.Picture())), rt::Variant(rt::ObjectRef()));
  d.bag.WriteProperty("ScaleMode", rt::Variant(form.ScaleMode()), rt::Variant(int16_t{vbTwips}));
  for (const auto& c : form.Controls()) {
    FormFileControl fc;
    fc.className = std::string(c->ClassName());
    fc.name = c->Name();
    fc.index = c->Index();
    const RECT b = c->PixelBounds();
    fc.left = b.left;
    fc.top = b.top;
    fc.width = b.right - b.left;
    fc.height = b.bottom - b.top;
    fc.visible = IsTrue(c->Visible());
    c->WriteProperties(fc.bag);
    d.controls.push_back(std::move(fc));
  }
  return d;
}

FormRef BuildForm(const FormFileData& d) {
  // Every class must be known before anything is made.
  for (const auto& c : d.controls)
    if (!IsControlClass(c.className)) throw FormFileError(c.line, "unknown control class \"" + c.className + "\"");
  auto form = std::make_shared<Form>(d.name);
  try {
    // A setter that refuses a value raises RuntimeError, reported at the Begin Form line because
    // bag entries carry no line of their own.
    form->SetScaleMode(d.bag.ReadProperty("ScaleMode", rt::Variant(int16_t{vbTwips})).ToInteger());
    form->SetBackColor(
        static_cast<OLE_COLOR>(d.bag.ReadProperty("BackColor", rt::Variant(int32_t(0x8000000F))).ToLong()));
    form->SetPicture(AsPicture(d.bag.ReadProperty("Picture", rt::Variant(rt::ObjectRef()))));
    form->SetCaption(d.caption);
    MoveWindow(form->hWnd(), d.left, d.top, d.width, d.height, true);
  } catch (const rt::RuntimeError& e) {
    throw FormFileError(d.line, "the form refuses its settings: " + e.Text());
  } catch (const std::bad_alloc&) {
    throw FormFileError(d.line, "the form needs more memory than there is");
  }
  for (const auto& c : d.controls) {
    try {
      // The control is placed before it reads its properties, so it already belongs to the form by
      // then. Bounds come after ReadProperties, so the file's Place has the last word over
      // anything the properties did to the size.
      ControlRef made = CreateControl(c.className);
      made->SetIndex(c.index);
      if (auto uc = std::dynamic_pointer_cast<UserControl>(made))
        form->PlaceUserControl(uc, c.name, false);
      else
        form->Place(made, c.name);
      made->ReadProperties(c.bag);
      made->SetPixelBounds(c.left, c.top, c.width, c.height);
      made->SetVisible(ToBoolean(c.visible));
    } catch (const rt::RuntimeError& e) {
      // The half-made form goes with the exception.
      throw FormFileError(c.line, "the control " + c.name + " refuses its settings: " + e.Text());
    } catch (const std::bad_alloc&) {
      throw FormFileError(c.line, "the control " + c.name + " needs more memory than there is");
    } catch (const std::exception& e) {
      throw FormFileError(c.line, "the control " + c.name + " cannot be made: " + e.what());
    }
  }
  return form;
}

bool SaveForm(Form& form, const std::string& path, FileFault* fault) {
  std::string text;
  try {
    text = FormText(DescribeForm(form));
  } catch (const FormFileError&) {
    if (fault) *fault = FileFault::kOther;
    return false;
  }
  const FileFault f = WriteRegularFile(path, text, Flush::kToDisk);
  if (fault) *fault = f;
  return f == FileFault::kNone;
}

// Nothing but FormFileError leaves: memory that runs out refuses the file
// as a damaged one is refused.
FormRef LoadForm(const std::string& path) try {
  std::string text;
  if (const FileFault f = ReadRegularFile(path, text); f != FileFault::kNone)
    throw FormFileError(0, "the file " + path + " cannot be read: " + FileFaultText(f));
  return BuildForm(ParseFormText(text));
} catch (const FormFileError&) {
  // Rethrown as it is, since the line number it may carry is more precise than the 0 used below.
  throw;
} catch (const std::bad_alloc&) {
  throw FormFileError(0, "the file " + path + " needs more memory than there is");
} catch (const std::exception& e) {
  throw FormFileError(0, "the file " + path + " cannot be loaded: " + e.what());
}

}  // namespace xp::platform

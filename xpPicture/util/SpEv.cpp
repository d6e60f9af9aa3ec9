#include "xpPicture/util/SpEv.h"

#include <optional>
#include <vector>

#include "xpPicture/Server.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/os/Audio.h"
#include "xpPicture/platform/os/FileSearch.h"
#include "xpPicture/platform/desktop/Input.h"
#include "xpPicture/platform/os/TextFile.h"
#include "xpPicture/platform/os/Version.h"
#include "xpPicture/platform/runtime/Checked.h"

namespace xp {
namespace {

constexpr const char* kModule = "SpEv";

// The factory makes a fresh object on each call, unlike App(), which hands out one shared
// instance.
const ServerClass kSpEvClass(kProgIdSpEv, [] { return std::make_shared<SpEv>(); });

// The list object behind the variant; 424 when it holds none.
rt::ObjectRef ListObject(const rt::Variant& List) {
  if (!List.IsObject()) rt::Raise(rt::errObjectRequired);
  rt::ObjectRef obj = List.ToObject();
  // An object variant may still carry a null reference, which the first test lets through.
  if (!obj) rt::Raise(rt::errObjectRequired);
  return obj;
}

// Writing to a file that could not be opened is error 52, as with a bad file number.
platform::OutputFile& Opened(std::optional<platform::OutputFile>& file) {
  // The optional is still empty when the opening step failed and was skipped, so a later write or
  // close raises here instead of using a file that is not there.
  if (!file) rt::Raise(rt::errBadFileName);
  return *file;
}

// The lines of a text file: CR LF ends a line, and so do a lone CR and,
// for the files of this platform, a lone LF. A last line without its end
// still counts; an end at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // For "a", CR LF, LF, "b" the lines are "a", "" and "b": the CR takes its LF with it, and the
  // second LF ends an empty line of its own.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text, start, i - start);
    // Without this skip the LF of a CR LF pair would end a second, empty line. The length test
    // comes first because the CR may be the last byte.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // After a final line end, and for an empty text, start equals the size and nothing is added.
  if (start < text.size()) lines.emplace_back(text, start, std::string::npos);
  return lines;
}

// Appends one code point as one to four bytes, the lead byte showing how many follow. U+20AC takes
// the third branch and becomes E2 82 AC. The value is not checked here: callers must pass no
// surrogate and nothing above 0x10FFFF, which ConvUnicode ensures.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string SpEv::TextRead(const std::string& Filename) {
  std::string result;
  Procedure p("TextRead", kKindClass, kModule);
  XP_STEP_R(p, result, result = platform::ReadFileBytes(Filename));
  return result;
}

void SpEv::TextSave(const std::string& Filename, const std::string& Text) {
  // Declared outside the steps because opening, writing and closing share it.
  std::optional<platform::OutputFile> file;
  Procedure p("TextSave", kKindClass, kModule);
  XP_STEP(p, file.emplace(Filename));
  XP_STEP(p, Opened(file).Write(Text));
  XP_STEP(p, Opened(file).Close());
}

void SpEv::PlayMusic(const std::string& Filename) {
  Procedure p("PlayMusic", kKindClass, kModule);
  // SND_ASYNC lets the call return while the sound plays; SND_NODEFAULT keeps the platform from
  // playing its default sound instead of a missing one.
  XP_STEP(p, platform::sndPlaySoundA(Filename.c_str(), platform::SND_ASYNC | platform::SND_NODEFAULT));
}

void SpEv::ListSave(const rt::Variant& List, const std::string& Filename, const std::string& TextBeforeListText,
                    const std::string& TextAfterListText) {
  std::optional<platform::OutputFile> file;
  rt::ObjectRef list;
  // With -1 the loop below does not run, which also covers a list that could not be read.
  int16_t last = -1;
  // Set when the object is no list (no ListCount): the file then keeps its
  // old content, also when the silent switch skipped the failing step. A
  // failing item is skipped and the others are written.
  bool unread = false;
  Procedure p("ListSave", kKindClass, kModule);
  XP_STEP(p, file.emplace(Filename));
  // The flag is raised first and lowered last, so a failure at any point between leaves it set.
  // The subtraction is done in 64 bits and cannot overflow before the narrowing. A count of 3
  // gives last = 2; an empty list gives -1 and goes on to Close with nothing written.
  XP_STEP(p, unread = true; list = ListObject(List);
          last = rt::ToInt16(int64_t{rt::GetProperty(list, "ListCount").ToLong()} - 1); unread = false);
  // The counter is wider than last: a 16-bit one could never pass a last of 32767, and the loop
  // would not end.
  for (int32_t i = 0; i <= last; ++i) {
    // With "[" before and "]" after, the item "a" is written as "[a]" and CR LF.
    XP_STEP(p, rt::Variant index[] = {rt::Variant(static_cast<int16_t>(i))};
            Opened(file).Write(TextBeforeListText + rt::GetProperty(list, "List", index).ToString() +
                               TextAfterListText + "\r\n"));
  }
  if (unread) return;
  XP_STEP(p, Opened(file).Close());
}

void SpEv::ListRead(const rt::Variant& List, const std::string& Filename) {
  // Tells an unreadable file from an empty one: the first leaves no value, the second an empty
  // string that yields no lines.
  std::optional<std::string> content;
  rt::ObjectRef list;
  Procedure p("ListRead", kKindClass, kModule);
  XP_STEP(p, content = platform::ReadFileBytes(Filename));
  // A file that cannot be read leaves the list as it is, also when silent.
  if (!content) return;
  XP_STEP(p, list = ListObject(List));
  for (const std::string& line : SplitLines(*content)) {
    // Each line is a step of its own, so when failures are silent one refused line does not keep
    // out the rest.
    XP_STEP(p, rt::Variant item[] = {rt::Variant(line)}; rt::CallMethod(list, "AddItem", item));
  }
}

Boolean SpEv::FileExists(const std::string& sFile) noexcept {
  // The search needs a record to fill, but only the returned handle decides the answer.
  platform::WIN32_FIND_DATAA data;
  const platform::SearchHandle h = platform::FindFirstFileA(sFile, &data);
  const bool found = h != platform::INVALID_HANDLE_VALUE;
  // Only a successful search has a handle to release.
  if (found) platform::FindClose(h);
  return ToBoolean(found);
}

// Maps the name of the current colour scheme to a style. Everything else, including a system that
// fails the version check, ends as styleClassic.
cActiveXPTheme SpEv::ActiveXPTheme() {
  cActiveXPTheme result = styleClassic;
  bool xp = false;
  // The buffers start as all NUL, so a theme call that writes nothing leaves a colour name that
  // matches no scheme. Their sizes are passed in characters, not bytes.
  std::u16string fileName(260, u'\0'), colorName(255, u'\0'), sizeName(255, u'\0');
  std::string color;
  Procedure p("ActiveXPTheme", kKindClass, kModule);
  XP_STEP_R(p, result, xp = IsTrue(IsWinXP()));
  if (!xp) return styleClassic;
  XP_STEP_R(p, result,
            platform::GetCurrentThemeName(fileName.data(), static_cast<int32_t>(fileName.size()), colorName.data(),
                                          static_cast<int32_t>(colorName.size()), sizeName.data(),
                                          static_cast<int32_t>(sizeName.size())));
  XP_STEP_R(p, result, color = ConvUnicode(colorName); ConvUnicode(fileName); ConvUnicode(sizeName));
  // The names are compared exactly, with case.
  XP_STEP_R(p, result,
            result = color == "NormalColor" ? styleBlue
                     : color == "Metallic"  ? styleSilver
                     : color == "HomeStead" ? styleOlive
                                            : styleClassic);
  return result;
}

Boolean SpEv::IsWinXP() {
  Boolean result = False;
  platform::OSVERSIONINFOA info{};
  Procedure p("IsWinXP", kKindClass, kModule);
  // The size must be set before the call, which uses it to recognise the record. The other fields
  // start at zero, so a record left unfilled does not pass the platform test below.
  XP_STEP_R(p, result, info.dwOSVersionInfoSize = sizeof info; platform::GetVersionExA(&info));
  XP_STEP_R(p, result,
            result = ToBoolean(info.dwPlatformId == platform::VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 5 &&
                               info.dwMinorVersion >= 1));
  return result;
}

std::string SpEv::ConvUnicode(const std::u16string& sText) {
  std::string result;
  Procedure p("ConvUnicode", kKindClass, kModule);
  // Without a NUL, find returns npos and the minimum falls back to the whole text. The result is
  // assigned only at the end, so a failed conversion leaves it empty, not half done.
  XP_STEP_R(p, result, {
    const size_t end = std::min(sText.find(u'\0'), sText.size());
    std::string out;
    out.reserve(end);
    for (size_t i = 0; i < end; ++i) {
      char32_t c = sText[i];
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The test against end keeps the look-ahead inside the text; a high half in last
      // place falls to the next branch.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < end && sText[i + 1] >= 0xDC00 && sText[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (sText[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;  // half a pair has no character
      }
      AppendUtf8(out, c);
    }
    result = std::move(out);
  });
  return result;
}

// Polls the buttons in the order left, right, middle and stops at the first hit, so left and right
// together report mouseLeft.
cMouseButton SpEv::MouseButtonPressed() {
  cMouseButton result = mouseNone;
  Procedure p("MouseButtonPressed", kKindClass, kModule);
  XP_STEP_R(p, result, if (platform::GetAsyncKeyState(platform::VK_LBUTTON) != 0) result = mouseLeft;
            else if (platform::GetAsyncKeyState(platform::VK_RBUTTON) != 0) result = mouseRight;
            else if (platform::GetAsyncKeyState(platform::VK_MBUTTON) != 0) result = mouseMiddle);
  return result;
}

namespace {

std::string TextArg(rt::Args args, size_t i) { return args[i].ToString(); }
// A left-out argument becomes an empty text, so ListSave then adds nothing on that side of the
// item.
std::string OptionalText(rt::Args args, size_t i) {
  const rt::Variant* v = rt::OptionalArg(args, i);
  return v ? v->ToString() : std::string();
}

// Built once, on the first call. Each entry joins a member's description to the function that runs
// it, and each function checks the argument count before it indexes the arguments.
const rt::DispatchTable<SpEv>& Table() {
  using rt::Args;
  using rt::DISPATCH_METHOD;
  using rt::Variant;
  static const rt::DispatchTable<SpEv> table({
      {{"TextRead", SpEv::kDispIdTextRead, DISPATCH_METHOD, "String", ""},
       [](SpEv& s, uint16_t, Args a) {
         rt::CheckArgCount(a, 1, 1);
         return Variant(s.TextRead(TextArg(a, 0)));
       }},
      {{"TextSave", SpEv::kDispIdTextSave, DISPATCH_METHOD, "", ""},
       [](SpEv& s, uint16_t, Args a) {
         rt::CheckArgCount(a, 2, 2);
         s.TextSave(TextArg(a, 0), TextArg(a, 1));
         return Variant();
       }},
      {{"PlayMusic", SpEv::kDispIdPlayMusic, DISPATCH_METHOD, "", ""},
       [](SpEv& s, uint16_t, Args a) {
         rt::CheckArgCount(a, 1, 1);
         s.PlayMusic(TextArg(a, 0));
         return Variant();
       }},
      {{"ListSave", SpEv::kDispIdListSave, DISPATCH_METHOD, "", ""},
       [](SpEv& s, uint16_t, Args a) {
         rt::CheckArgCount(a, 2, 4);
         // The list is passed on as a variant, so that ListSave itself raises the error for a
         // non-object, inside its own step.
         s.ListSave(a[0], TextArg(a, 1), OptionalText(a, 2), OptionalText(a, 3));
         return Variant();
       }},
      {{"ListRead", SpEv::kDispIdListRead, DISPATCH_METHOD, "", ""},
       [](SpEv& s, uint16_t, Args a) {
         rt::CheckArgCount(a, 2, 2);
         s.ListRead(a[0], TextArg(a, 1));
         return Variant();
       }},
      {{"FileExists", SpEv::kDispIdFileExists, DISPATCH_METHOD, "Boolean", ""},
       [](SpEv& s, uint16_t, Args a) {
         rt::CheckArgCount(a, 1, 1);
         return Variant::FromBoolean(s.FileExists(TextArg(a, 0)));
       }},
      {{"ActiveXPTheme", SpEv::kDispIdActiveXPTheme, DISPATCH_METHOD, "cActiveXPTheme", ""},
       [](SpEv& s, uint16_t, Args a) {
         rt::CheckArgCount(a, 0, 0);
         return Variant(static_cast<int32_t>(s.ActiveXPTheme()));
       }},
      {{"MouseButtonPressed", SpEv::kDispIdMouseButtonPressed, DISPATCH_METHOD, "cMouseButton", ""},
       [](SpEv& s, uint16_t, Args a) {
         rt::CheckArgCount(a, 0, 0);
         return Variant(static_cast<int32_t>(s.MouseButtonPressed()));
       }},
  });
  return table;
}

}  // namespace

// Members and Invoke read the same table, so what is listed is also what can be called.
std::span<const rt::MemberInfo> SpEv::Members() const { return Table().Members(); }

rt::Variant SpEv::Invoke(int32_t dispid, uint16_t kind, rt::Args args) {
  return Table().Invoke(*this, dispid, kind, args);
}

std::shared_ptr<SpEv> SpEv::App() {
  static std::shared_ptr<SpEv> app = std::make_shared<SpEv>();
  return app;
}

}  // namespace xp

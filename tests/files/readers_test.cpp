// Every reader of a file refuses what is not a regular file, and one larger
// than the limit, with a clear error: a folder, a FIFO (without hanging), a
// socket, a device, a link to a FIFO.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "Nodes.h"
#include "tests/common/ErrorOf.h"
#include "tests/common/TestCommand.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestList.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/Audio.h"
#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/gdiplus/GifImage.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/util/SpEv.h"

namespace fs = std::filesystem;
using namespace xp;
using namespace xp::platform;
using namespace files_test;

namespace {

// What an input is: a node of the file system, /dev/zero, or a regular
// file one byte larger than the limit (sparse, so it costs no disk).
enum class Input { kFolder, kFifo, kSocket, kZeroDevice, kLinkToFifo, kTooLarge };

// Used for trace messages only, so a wording here can change without touching an expected result.
const char* InputName(Input i) {
  switch (i) {
    case Input::kFolder: return "folder";
    case Input::kFifo: return "FIFO";
    case Input::kSocket: return "socket";
    case Input::kZeroDevice: return "/dev/zero";
    case Input::kLinkToFifo: return "link to a FIFO";
    case Input::kTooLarge: return "too large";
  }
  return "?";
}

// The largest file read whole.
constexpr size_t kLimit = size_t{1} << 30;

// What the messages say of the input.
std::string Reason(Input i) {
  // The default covers the FIFO, the socket, the zero device and the link to a FIFO: a link is
  // described by what it leads to, not as a link.
  switch (i) {
    case Input::kFolder: return "is a folder";
    case Input::kTooLarge: return "is larger than 1 GiB";
    default: return "is not a regular file (a device, FIFO or socket)";
  }
}

// The number of the first error box, or 0.
int32_t BoxNumber(const MessageBoxCapture& boxes) {
  // -1 stands for a box whose text does not start with the head, so an unexpected message is not
  // mistaken for silence. A text starting "Error no.: 75" gives 75, as atoi stops at the first
  // character that is no digit.
  if (boxes.Boxes().empty()) return 0;
  const std::string& t = boxes.Boxes()[0].text;
  const std::string head = "Error no.: ";
  return t.rfind(head, 0) == 0 ? std::atoi(t.c_str() + head.size()) : -1;
}

// Each input is made once in dir_ and handed to a table of readers, first the functions called in
// this process, then the commands of the built tool. Every reader boils its outcome down to a
// short string, so that one comparison covers the error, the messages and any data that should not
// have come back.
class Readers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = xp::test::FreshTestDir("ombrix-readers-");
    // The store lies in the test's own folder, so the tests neither read nor change the user's
    // settings.
    setenv("OMBRIX_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
    // With SDL's dummy driver no sound device is needed, and a missing one cannot be the reason
    // that nothing plays.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The switch outlives a single test, so it is set each time and not left to what ran before.
    SilentSwitch() = False;
  }
  void TearDown() override {
    setenv("OMBRIX_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
    fs::remove_all(dir_);
  }

  // The name comes from the enum value, "in-0" for the folder up to "in-5" for the file that is
  // too large, so the inputs do not collide. Ask for each FIFO, socket or link only once per test,
  // as making it a second time fails.
  std::string Make(Input i) {
    const fs::path p = dir_ / (std::string("in-") + std::to_string(static_cast<int>(i)));
    switch (i) {
      // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
      // string.
      case Input::kFolder: EXPECT_TRUE(MakeNode(Node::kFolder, p)); break;
      case Input::kFifo: EXPECT_TRUE(MakeNode(Node::kFifo, p)); break;
      case Input::kSocket: EXPECT_TRUE(MakeNode(Node::kSocket, p)); break;
      case Input::kLinkToFifo: EXPECT_TRUE(MakeNode(Node::kLinkToFifo, p)); break;
      case Input::kZeroDevice:
        // a zero device of its own where this process may make one, else a link to the system's
        if (::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) fs::create_symlink("/dev/zero", p);
        break;
      case Input::kTooLarge:
        xp::test::Spit(p, "");
        // Growing the empty file leaves a hole of 1,073,741,825 bytes, exactly one more than the
        // limit.
        fs::resize_file(p, kLimit + 1);
        break;
    }
    return p.string();
  }

  xp::test::CommandResult Ombrix(const std::string& args) const {
    // The watchdog only turns a hang into a failure.
    return xp::test::RunCommand("timeout 120 '" OMBRIX_BINARY_DIR "/bin/ombrix' " + args + " 2>&1");
  }

  fs::path dir_;
};

TEST_F(Readers, EveryReaderRefusesWhatIsNoRegularFile) {
  struct Reader {
    const char* name;
    // What the reader did with the input, and what it should have done.
    std::function<std::string(const std::string& path)> read;
    // Left null where the expected text contains the path, which this function is not given; the
    // loop then builds the text itself.
    std::function<std::string(Input)> want;
  };
  // These readers report 7 for the file that is too large and 75 for the other inputs.
  const auto runtimeError = [](Input i) { return std::to_string(i == Input::kTooLarge ? 7 : 75); };
  const Reader readers[] = {
      {"SpEv.TextRead",
       [](const std::string& path) {
         MessageBoxCapture boxes;
         const std::string text = SpEv().TextRead(path);
         // Text that came back in spite of the error is added to the result, so "75, text" fails
         // where "75" is wanted.
         return std::to_string(BoxNumber(boxes)) + (text.empty() ? "" : ", text");
       },
       runtimeError},
      {"SpEv.ListRead",
       [](const std::string& path) {
         MessageBoxCapture boxes;
         // The test keeps its own shared pointer, so it can look at the items after the reader has
         // been given the list.
         auto list = std::make_shared<xp::test::TestList>();
         SpEv().ListRead(rt::Variant(rt::ObjectRef(list)), path);
         return std::to_string(BoxNumber(boxes)) + (list->items.empty() ? "" : ", items");
       },
       runtimeError},
      {"LoadPicture",
       [](const std::string& path) { return std::to_string(xp::test::ErrorOf([&] { LoadPicture(path); })); },
       runtimeError},
      {"clsPNG.OpenPNG",
       [](const std::string& path) {
         // a read error: False through the method's own path, ErrorNumber untouched, no message
         MessageBoxCapture boxes;
         clsPNG png;
         std::string name = path;
         const Boolean ok = png.OpenPNG(name);
         // The three numbers are the returned value, the error number and the count of message
         // boxes, so "0 0 0" means False, no error number and no box.
         return std::to_string(ok) + " " + std::to_string(png.GetErrorNumber()) + " " +
                std::to_string(boxes.Boxes().size());
       },
       [](Input) { return std::string("0 0 0"); }},
      {"LoadForm",
       [](const std::string& path) {
         try {
           LoadForm(path);
           return std::string("loaded");
         } catch (const FormFileError& e) {
           return std::string(e.what());
         }
       },
       nullptr},
      {"GIF image",
       [](const std::string& path) {
         std::unique_ptr<gif::Image> image;
         const int32_t status = gif::Image::LoadFile(path, image);
         // An image that exists after a failed load shows up in the result too; the status alone
         // would hide it.
         return std::to_string(status) + (image ? ", image" : "");
       },
       [](Input i) { return std::string(i == Input::kTooLarge ? "3" : "10"); }},
      {"settings store",
       [](const std::string& path) {
         // The input itself becomes the store, for a read and for a write. The write has to be
         // refused, not put a regular file in the input's place.
         setenv("OMBRIX_REGISTRY", path.c_str(), 1);
         const bool read = ReadRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog").has_value();
         const bool written = WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog", "x") == 0;
         // Put back at once, since the readers that follow and the next inputs run in the same
         // process.
         setenv("OMBRIX_REGISTRY", (fs::path(path).parent_path() / "registry.txt").c_str(), 1);
         return std::string(read ? "read" : "missing") + (written ? ", written" : ", refused");
       },
       [](Input) { return std::string("missing, refused"); }},
      {"sound",
       [](const std::string& path) {
         return std::string(sndPlaySoundA(path.c_str(), SND_ASYNC | SND_NODEFAULT) ? "plays" : "nothing");
       },
       [](Input) { return std::string("nothing"); }},
  };
  for (const Input input : {Input::kFolder, Input::kFifo, Input::kSocket, Input::kZeroDevice, Input::kLinkToFifo,
                            Input::kTooLarge}) {
    const std::string path = Make(input);
    // Taken before any reader runs and compared after each one, so the trace names the reader that
    // replaced the input. Links are not followed, so a link must still be a link.
    const mode_t kind = KindAt(path);
    for (const auto& r : readers) {
      SCOPED_TRACE(std::string(r.name) + " of a " + InputName(input));
      const std::string want = r.want ? r.want(input)
                                      : "line 0: the file " + path + " cannot be read: " + Reason(input);
      EXPECT_EQ(r.read(path), want);
      EXPECT_EQ(KindAt(path), kind);
    }
  }
}

TEST_F(Readers, EveryCommandRefusesWhatIsNoRegularFile) {
  for (const Input input : {Input::kFolder, Input::kFifo, Input::kSocket, Input::kZeroDevice, Input::kLinkToFifo,
                            Input::kTooLarge}) {
    SCOPED_TRACE(InputName(input));
    // The commands get the system's device itself, so this input needs neither the right to make a
    // device nor a link.
    const std::string path = input == Input::kZeroDevice ? "/dev/zero" : Make(input);
    const std::string reason = Reason(input);
    const std::string out = (dir_ / "out.bmp").string();
    const fs::path script = dir_ / "load.txt";
    // This script is a proper regular file that loads the bad input, so the refusal comes from its
    // second line and not from reading the script.
    xp::test::Spit(script, "form 20 20\nload \"" + path + "\"\n");
    // Info and decode end with 3, a script with 2, whether the script itself or the file it loads
    // is refused. With --json the error is still the plain line.
    struct Case {
      std::string args;
      int code;
      std::string says;
    } cases[] = {
        {"info '" + path + "'", 3, "ombrix info: " + path + ": " + reason},
        {"info --json -- '" + path + "'", 3, "ombrix info: " + path + ": " + reason},
        {"decode '" + path + "' '" + out + "'", 3, "ombrix decode: " + path + ": " + reason},
        {"script '" + path + "'", 2, "ombrix script: cannot read " + path + ": " + reason},
        {"script '" + script.string() + "'", 2, "cannot be read: " + reason},
    };
    for (const auto& c : cases) {
      const auto r = Ombrix(c.args);
      EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
      EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
      // Only decode is given this name, and a refused input must not leave an output file, not
      // even an empty one.
      EXPECT_FALSE(fs::exists(out)) << c.args;
    }
  }
}

}  // namespace

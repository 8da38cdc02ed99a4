// What bundles carry for machines that have only the baseline (resources/baseline.txt):
// the libraries beyond it, in Contents/Frameworks and Contents/PlugIns, shown by --list
// and checked by --verify; and an interactive run where windows cannot be shown, which
// ends cleanly with one line saying why.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "builder/ElfNeeds.h"

namespace {

using buildertest::Contains;
using buildertest::Lines;
using buildertest::RunResult;
using testenv::WriteFile;
namespace fs = std::filesystem;

class CarriedRuntime : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string work_ = env_.dir() / "work";
  std::string interactive_ = work_ + "/I.app";
  std::string silent_ = work_ + "/S.app";

  void SetUp() override {
    SKIP_WITHOUT_WINDOW_MODULE();
    fs::create_directories(work_);
    WriteFile(work_ + "/hello.txt", "hello\n");
    ASSERT_EQ(Make({"-q", "-o", interactive_, work_ + "/hello.txt"}).status, 0);
    ASSERT_EQ(Make({"-q", "--silent", "-o", silent_, work_ + "/hello.txt"}).status, 0);
  }

  RunResult Make(std::vector<std::string> args) {
    args.insert(args.begin(), MKINSTALLER_PATH);
    return buildertest::Run(args, work_);
  }

  // Runs the bundle's Installer; the settings of env come after (and so over) these.
  RunResult Start(const std::string& bundle, std::vector<std::pair<std::string, std::string>> env) {
    env.insert(env.begin(), {{"HOME", env_.home()},
                             {"TMPDIR", env_.tmp()},
                             {"INSTALLER_ROOT", env_.root()},
                             {"WAYLAND_DISPLAY", ""},
                             {"QT_QPA_PLATFORM", ""}});
    return buildertest::Run({bundle + "/Contents/MacOS/Installer"}, work_, env);
  }

  // What the run said on standard error, without the report a sanitizer build adds at
  // the end of every process (it starts with a line of dashes).
  static std::vector<std::string> Said(const std::string& err) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(err)) {
      if (line.rfind("-----", 0) == 0) break;
      lines.push_back(line);
    }
    return lines;
  }

  static std::string Frameworks(const std::string& bundle) {
    return bundle + "/Contents/Frameworks/";
  }
};

TEST_F(CarriedRuntime, InteractiveBundlesCarryTheWindowSystemAndSilentOnesDoNot) {
  for (const char* library :
       {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6", "libQt6XcbQpa.so.6",
        "libQt6WaylandClient.so.6", "libxkbcommon-x11.so.0", "libicudata.so.72"}) {
    EXPECT_TRUE(fs::is_regular_file(Frameworks(interactive_) + library)) << library;
    EXPECT_FALSE(fs::exists(Frameworks(silent_) + library)) << library;
  }
  EXPECT_FALSE(fs::exists(silent_ + "/Contents/PlugIns"));
  // The X11 and Wayland platforms, with what Wayland's needs to make windows, and no
  // other plugin.
  std::vector<std::string> plugins;
  for (const auto& entry : fs::recursive_directory_iterator(interactive_ + "/Contents/PlugIns")) {
    if (entry.is_regular_file()) {
      plugins.push_back(fs::relative(entry.path(), interactive_ + "/Contents/PlugIns").string());
    }
  }
  std::sort(plugins.begin(), plugins.end());
  EXPECT_EQ(plugins,
            (std::vector<std::string>{"platforms/libqwayland-generic.so", "platforms/libqxcb.so",
                                      "wayland-decoration-client/libbradient.so",
                                      "wayland-shell-integration/libxdg-shell.so"}));
  // The baseline is never carried, nor what its packages bring with them.
  for (const char* library :
       {"libc.so.6", "libstdc++.so.6", "libz.so.1", "libzstd.so.1", "libX11.so.6", "libxcb.so.1",
        "libfontconfig.so.1", "libGL.so.1", "libGLdispatch.so.0", "libpng16.so.16",
        "libwayland-client.so.0", "libwayland-cursor.so.0"}) {
    EXPECT_FALSE(fs::exists(Frameworks(interactive_) + library)) << library;
  }
  // No copy keeps debug information, whatever the tool's build type: neither the
  // executables nor the carried libraries.
  for (const std::string& bundle : {interactive_, silent_}) {
    for (const auto& entry : fs::recursive_directory_iterator(bundle + "/Contents")) {
      if (!entry.is_regular_file() || testenv::ReadFile(entry.path())
                                              .rfind("\x7f"
                                                     "ELF",
                                                     0) != 0) {
        continue;
      }
      RunResult sections = buildertest::Run({"readelf", "-S", "-W", entry.path()}, work_);
      ASSERT_EQ(sections.status, 0) << entry.path();
      EXPECT_FALSE(Contains(sections.out, " .debug_")) << entry.path();
    }
  }
}

TEST_F(CarriedRuntime, ListShowsWhatIsCarriedAndVerifyFindsWhatIsMissing) {
  for (const std::string& bundle : {interactive_, silent_}) {
    RunResult listed = buildertest::Run({MKINSTALLER_PATH, "--list", bundle}, work_);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(Contains(listed.out, "carried programs and libraries: ")) << listed.out;
    EXPECT_TRUE(Contains(listed.out, "  MacOS/Installer  ")) << listed.out;
    EXPECT_EQ(Contains(listed.out, "  MacOS/InstallerUI.so  "), bundle == interactive_);
    EXPECT_TRUE(Contains(listed.out, "  Frameworks/libisal.so.2  ")) << listed.out;
    EXPECT_EQ(Contains(listed.out, "  PlugIns/platforms/libqxcb.so  "), bundle == interactive_);
    RunResult verified = buildertest::Run({MKINSTALLER_PATH, "--verify", bundle}, work_);
    EXPECT_EQ(verified.status, 0) << verified.err;
  }

  fs::remove(Frameworks(interactive_) + "libQt6XcbQpa.so.6");
  fs::remove(Frameworks(silent_) + "libisal.so.2");
  struct Case {
    std::string bundle;
    std::string named;
  };
  for (const Case& c : {Case{interactive_, "PlugIns/platforms/libqxcb.so needs libQt6XcbQpa.so.6"},
                        Case{silent_, "MacOS/Installer needs libisal.so.2"}}) {
    RunResult verified = buildertest::Run({MKINSTALLER_PATH, "--verify", c.bundle}, work_);
    EXPECT_EQ(verified.status, 1);
    EXPECT_TRUE(Contains(verified.err, c.named)) << verified.err;
  }
}

TEST_F(CarriedRuntime, AnUnusableDisplayEndsTheRunWithOneLineAndStatusZero) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"no display at all", {{"DISPLAY", ""}}, "DISPLAY is not set"},
      {"a display nobody serves",
       {{"DISPLAY", ":65000"}, {"XAUTHORITY", "/nonexistent"}},
       "the X display :65000 cannot be reached"},
      {"a Wayland display nobody serves",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "nobody-serves-this"}},
       "the Wayland display nobody-serves-this cannot be reached"},
      {"Wayland asked for where it does not answer",
       {{"DISPLAY", ":65000"},
        {"WAYLAND_DISPLAY", "nobody-serves-this"},
        {"QT_QPA_PLATFORM", "wayland"}},
       "the Wayland display nobody-serves-this cannot be reached"},
      {"a foreign platform asked for",
       {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "eglfs"}},
       "DISPLAY is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult run = Start(interactive_, c.env);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(Said(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(Contains(run.err, c.reason)) << run.err;
    EXPECT_FALSE(fs::exists(env_.home() + "/Applications/hello.txt"));
  }

  // Outside a bundle's own plugins Qt is left its choice; when that cannot start, Qt's
  // own fatal end is turned into the same clean one.
  fs::remove_all(interactive_ + "/Contents/PlugIns");
  RunResult stopped = Start(interactive_, {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "no-such"}});
  EXPECT_EQ(stopped.status, 0);
  ASSERT_EQ(Said(stopped.err).size(), 1u) << stopped.err;
  EXPECT_TRUE(Contains(stopped.err, "the window system stopped")) << stopped.err;

  fs::remove(interactive_ + "/Contents/MacOS/InstallerUI.so");
  RunResult run = Start(interactive_, {{"DISPLAY", ":65000"}});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(Said(run.err).size(), 1u) << run.err;
  EXPECT_TRUE(Contains(run.err, "the window module cannot be loaded")) << run.err;
}

// The DT_NEEDED sonames readelf finds in the object at path, in its order.
std::vector<std::string> NeededByReadelf(const std::string& path, const std::string& scratch) {
  RunResult read = buildertest::Run({"readelf", "-d", "-W", path}, scratch);
  std::vector<std::string> needed;
  for (const std::string& line : Lines(read.out)) {
    const size_t open = line.find("(NEEDED)") == std::string::npos ? line.npos : line.find('[');
    if (open != line.npos) needed.push_back(line.substr(open + 1, line.find(']') - open - 1));
  }
  return needed;
}

}  // namespace

// Only the parts of an object that name its libraries are read: what is found is what
// readelf finds, and an object cut short or no object at all is no answer.
TEST(ElfNeeds, TheLibrariesAndRunPathsOfAnObjectAsReadelfSeesThem) {
  testenv::IsolatedEnv env;
  const std::string work = env.dir() / "work";
  fs::create_directories(work);
  WriteFile(work + "/lib.c", "int Answer(void) { return 42; }\n");
  const std::string library = work + "/libanswer.so";
  RunResult made = buildertest::Run(
      {"cc", "-shared", "-fPIC", "-o", library, work + "/lib.c", "-Wl,--no-as-needed", "-lz",
       "-Wl,--enable-new-dtags", "-Wl,-rpath,$ORIGIN/a:$ORIGIN/b"},
      work);
  ASSERT_EQ(made.status, 0) << made.err;
  for (const std::string& object : {library, std::string(INSTALLER_PATH)}) {
    SCOPED_TRACE(object);
    std::vector<std::string> needed;
    std::vector<std::string> runPaths;
    ASSERT_TRUE(ReadNeededLibraries(HostPath(object), &needed, &runPaths));
    EXPECT_EQ(needed, NeededByReadelf(object, work));
    EXPECT_FALSE(needed.empty());
    if (object == library) {
      EXPECT_EQ(runPaths, std::vector<std::string>{"$ORIGIN/a:$ORIGIN/b"});
    }
  }

  const auto size = fs::file_size(library);
  struct Case {
    const char* name;
    uintmax_t keep;  // bytes of the library kept; 0: the text below instead
    const char* text;
  } cases[] = {
      {"without its last byte", size - 1, ""},
      {"its header alone", 64, ""},
      {"its magic alone", 4, ""},
      {"empty", 0, ""},
      {"a text", 0, "not an object\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = work + "/cut";
    fs::remove(path);
    if (c.keep > 0) {
      fs::copy_file(library, path);
      fs::resize_file(path, c.keep);
    } else {
      WriteFile(path, c.text);
    }
    std::vector<std::string> needed{"left over"};
    EXPECT_FALSE(ReadNeededLibraries(HostPath(path), &needed));
    EXPECT_TRUE(needed.empty());
  }
}

// No bundle goes out that could load code from outside it: run paths of the Installer
// and of a carried library, as RPATH and as RUNPATH, are refused at the build (one line,
// status 2, no bundle) and found by --verify in a bundle changed afterwards.
TEST_F(CarriedRuntime, RunPathsThatLookOutsideTheBundleAreRefused) {
  const std::string source = work_ + "/main.c";
  WriteFile(source, "int main(void) { return 0; }\n");
  // An ELF object of the given kind built with that run path at path.
  auto compile = [&](const std::string& path, const std::string& runPath, bool library,
                     bool runPathTag) {
    fs::create_directories(fs::path(path).parent_path());
    std::vector<std::string> args = {
        "cc",
        "-o",
        path,
        source,
        "-Wl,-rpath," + runPath,
        runPathTag ? "-Wl,--enable-new-dtags" : "-Wl,--disable-new-dtags"};
    if (library) args.insert(args.begin() + 1, {"-shared", "-fPIC"});
    RunResult made = buildertest::Run(args, work_);
    ASSERT_EQ(made.status, 0) << made.err;
  };
  struct Case {
    const char* runPath;
    bool inLibrary;     // else in the Installer
    bool runPathTag;    // DT_RUNPATH, else DT_RPATH
    const char* fault;  // empty: built
  } cases[] = {
      {"$ORIGIN/../Frameworks", false, false, ""},
      {"${ORIGIN}/../Frameworks:$ORIGIN:$ORIGIN/../..", false, true, ""},
      {"$ORIGIN", true, true, ""},
      {"$ORIGIN/../Frameworks:", false, false, "an empty entry"},
      {":$ORIGIN", true, true, "an empty entry"},
      {"lib", false, true, "relative to the working folder"},
      {"$ORIGINAL", true, false, "relative to the working folder"},
      {"/usr/lib/x86_64-linux-gnu", false, false, "an absolute entry"},
      {"$ORIGIN/../../..", false, false, "leads out of the bundle"},
      {"$ORIGIN/../../../elsewhere", true, true, "leads out of the bundle"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runPath);
    const std::string tool = work_ + "/tool" + std::to_string(++number);
    compile(tool + "/Installer", c.inLibrary ? "$ORIGIN/../Frameworks" : c.runPath, false,
            c.runPathTag);
    compile(tool + "/runtime/all/Frameworks/libcarried.so.1", c.inLibrary ? c.runPath : "$ORIGIN",
            true, c.runPathTag);
    const std::string bundle = work_ + "/R" + std::to_string(number) + ".app";
    RunResult made = Make(
        {"-q", "--silent", "--installer", tool + "/Installer", "-o", bundle, work_ + "/hello.txt"});
    if (*c.fault == '\0') {
      EXPECT_EQ(made.status, 0) << made.err;
      continue;
    }
    EXPECT_EQ(made.status, 2);
    ASSERT_EQ(Said(made.err).size(), 1u) << made.err;
    EXPECT_TRUE(Contains(made.err, c.fault)) << made.err;
    EXPECT_TRUE(Contains(
        made.err, c.inLibrary ? "Contents/Frameworks/libcarried.so.1" : "Contents/MacOS/Installer"))
        << made.err;
    EXPECT_FALSE(fs::exists(bundle));
  }

  // A bundle made from this build, started in a folder holding libraries of the names
  // its programs need: none of them is loaded.
  const std::string marker = work_ + "/planted-loaded";
  WriteFile(work_ + "/mark.c",
            "#include <stdio.h>\n__attribute__((constructor)) static void "
            "Mark(void) { FILE* f = fopen(\"" +
                marker + "\", \"a\"); if (f) fclose(f); }\n");
  for (const char* name : {"libz.so.1", "libisal.so.2", "libQt6Core.so.6", "libQt6Widgets.so.6"}) {
    RunResult made = buildertest::Run(
        {"cc", "-shared", "-fPIC", "-o", work_ + "/" + name, work_ + "/mark.c"}, work_);
    ASSERT_EQ(made.status, 0) << made.err;
  }
  RunResult silentRun = Start(silent_, {});
  EXPECT_EQ(silentRun.status, 1) << silentRun.err;
  RunResult windowsRun = Start(interactive_, {{"DISPLAY", ""}});
  EXPECT_EQ(windowsRun.status, 0) << windowsRun.err;
  EXPECT_FALSE(fs::exists(marker)) << "a library from the working folder was loaded";

  compile(Frameworks(silent_) + "libisal.so.2", "$ORIGIN/../Frameworks:", true, true);
  RunResult verified = buildertest::Run({MKINSTALLER_PATH, "--verify", silent_}, work_);
  EXPECT_EQ(verified.status, 1);
  EXPECT_TRUE(Contains(verified.err,
                       "Contents/Frameworks/libisal.so.2 has the run path "
                       "\"$ORIGIN/../Frameworks:\", with an empty entry"))
      << verified.err;
}

// The single-file installer NAME.run: made by mkinstaller --single-file, started as
// ./NAME.run or sh NAME.run, it unpacks its bundle into a private folder, checks it,
// runs its Installer in its own place and leaves nothing behind; damaged, it runs
// nothing; --extract only unpacks; --list and --verify read it as a bundle.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "support/RunProgram.h"

namespace {

using buildertest::Contains;
using buildertest::Lines;
using buildertest::RunResult;
using testenv::ReadFile;
using testenv::WriteFile;
namespace fs = std::filesystem;

class SingleFile : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string work_ = env_.dir() / "work";
  // Where the launcher makes its private folder.
  std::string runtime_ = env_.dir() / "runtime";

  void SetUp() override {
    fs::create_directories(work_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    WriteFile(work_ + "/hello.txt", "hello\n");
  }

  RunResult Make(std::vector<std::string> args) {
    args.insert(args.begin(), MKINSTALLER_PATH);
    return buildertest::Run(args, work_);
  }

  std::string MakeSilent(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-q", "--silent", "--single-file", "-o", work_ + "/" + name};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(work_ + "/hello.txt");
    RunResult made = Make(args);
    EXPECT_EQ(made.status, 0) << made.err;
    return work_ + "/" + name;
  }

  // Runs argv with a private runtime folder; without xdg, with TMPDIR alone.
  testsupport::RunResult Start(std::vector<std::string> argv, bool xdg = true,
                               testsupport::RunOptions options = {}) {
    options.args.assign(argv.begin() + 1, argv.end());
    options.workingFolder = work_;
    options.env.emplace_back("XDG_RUNTIME_DIR",
                             xdg ? std::optional<std::string>(runtime_) : std::nullopt);
    options.env.emplace_back("DISPLAY", std::nullopt);
    options.env.emplace_back("WAYLAND_DISPLAY", std::nullopt);
    return testsupport::Run(argv[0], options);
  }

  static bool Empty(const std::string& folder) { return fs::is_empty(folder); }
  bool Installed() const { return fs::exists(env_.home() + "/Applications/hello.txt"); }

  // A stand-in Installer, a shell script, with what mkinstaller needs beside it.
  std::string FakeInstaller(const std::string& script) {
    std::string folder = env_.dir() / "fake";
    fs::create_directories(folder + "/runtime/all/Frameworks");
    WriteFile(folder + "/Installer", "#!/bin/sh\n" + script);
    fs::permissions(folder + "/Installer", fs::perms(0755));
    fs::copy_file(fs::path(INSTALLER_PATH).parent_path() / "run-launcher", folder + "/run-launcher",
                  fs::copy_options::overwrite_existing);
    return folder + "/Installer";
  }
};

TEST_F(SingleFile, InstallsStartedEitherWayAndLeavesNothingBehind) {
  std::string run = MakeSilent("Hello.run");
  EXPECT_EQ(fs::status(run).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(ReadFile(run).rfind("#!/bin/sh\n", 0), 0u);
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{run}, std::vector<std::string>{"sh", "Hello.run"}}) {
    SCOPED_TRACE(argv[0]);
    fs::remove_all(env_.home() + "/Applications");
    testsupport::RunResult result = Start(argv);
    EXPECT_TRUE(result.exited && result.status == 1) << result.Describe();
    EXPECT_TRUE(Installed());
    EXPECT_TRUE(Empty(runtime_));
  }
  // A bundle whose payloads are one archive installs from the unpacked folder as well.
  std::string archived = MakeSilent("Archived.run", {"--archive"});
  fs::remove_all(env_.home() + "/Applications");
  testsupport::RunResult result = Start({archived});
  EXPECT_TRUE(result.exited && result.status == 1) << result.Describe();
  EXPECT_EQ(ReadFile(env_.home() + "/Applications/hello.txt"), "hello\n");
  EXPECT_TRUE(Empty(runtime_));
}

// What the Installer is given and what it returns, through the launcher.
TEST_F(SingleFile, TheInstallerRunsInItsPlace) {
  std::string fake = FakeInstaller(
      "folder=$(dirname \"$(dirname \"$(dirname \"$(dirname \"$0\")\")\")\")\n"
      "echo \"folder $(stat -c %a \"$folder\") $folder\"\n"
      "for arg in \"$@\"; do echo \"arg [$arg]\"; done\n"
      "echo \"env [$SINGLE_TEST]\"\n"
      "echo \"stdin [$(cat)]\"\n"
      "echo to-stderr >&2\n"
      "exit 7\n");
  RunResult made = Make({"-q", "--silent", "--single-file", "--installer", fake, "-o",
                         work_ + "/Fake.run", work_ + "/hello.txt"});
  ASSERT_EQ(made.status, 0) << made.err;
  for (bool xdg : {true, false}) {
    SCOPED_TRACE(xdg ? "XDG_RUNTIME_DIR" : "TMPDIR");
    testsupport::RunOptions options;
    options.env.emplace_back("SINGLE_TEST", "passed on");
    testsupport::RunResult result =
        Start({work_ + "/Fake.run", "two words", "", "--extract-not"}, xdg, options);
    EXPECT_TRUE(result.exited && result.status == 7) << result.Describe();
    std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 6u) << result.out;
    EXPECT_TRUE(Contains(lines[0], "folder 700 " + (xdg ? runtime_ : env_.tmp()) + "/Fake.run."))
        << lines[0];
    EXPECT_EQ(lines[1], "arg [two words]");
    EXPECT_EQ(lines[2], "arg []");
    EXPECT_EQ(lines[3], "arg [--extract-not]");
    EXPECT_EQ(lines[4], "env [passed on]");
    EXPECT_EQ(lines[5], "stdin []");
    EXPECT_EQ(result.err, "to-stderr\n");
    EXPECT_TRUE(Empty(runtime_));
    EXPECT_TRUE(Empty(env_.tmp()));
  }
}

TEST_F(SingleFile, SignalsPassThroughAndTheFolderGoesAlsoWhenTheInstallerIsKilled) {
  struct Case {
    const char* what;
    const char* script;
    int signal;  // sent to the single file's process once the Installer is ready
    bool exited;
    int status;
  };
  const Case cases[] = {
      {"caught by the Installer",
       "trap 'echo caught >&2; exit 42' TERM\necho ready >&2\nwhile :; do sleep 0.05; done\n",
       SIGTERM, true, 42},
      {"ending the Installer", "echo ready >&2\nexec sleep 100\n", SIGTERM, false, SIGTERM},
      {"the Installer killed", "kill -KILL $$\n", 0, false, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(env_.dir() / "fake");
    fs::remove(work_ + "/Fake.run");
    std::string fake = FakeInstaller(c.script);
    RunResult made = Make({"-q", "--silent", "--single-file", "--installer", fake, "-o",
                           work_ + "/Fake.run", work_ + "/hello.txt"});
    ASSERT_EQ(made.status, 0) << made.err;
    testsupport::RunOptions options;
    options.signal = c.signal;
    options.signalAfter = "ready";
    options.timeoutSeconds = 60;
    testsupport::RunResult result = Start({work_ + "/Fake.run"}, true, options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exited, c.exited) << result.Describe();
    EXPECT_EQ(result.status, c.status) << result.Describe();
    EXPECT_TRUE(Empty(runtime_));
  }
}

TEST_F(SingleFile, RunFoldersThatKilledLaunchersLeftAreSweptAtTheNextStart) {
  // A launcher killed with its Installer, as when their process group gets SIGKILL,
  // leaves its run folder behind.
  std::string fake = FakeInstaller("kill -KILL $PPID $$\n");
  ASSERT_EQ(Make({"-q", "--silent", "--single-file", "--installer", fake, "-o", work_ + "/Fake.run",
                  work_ + "/hello.txt"})
                .status,
            0);
  testsupport::RunResult killed = Start({work_ + "/Fake.run"});
  EXPECT_TRUE(!killed.exited && killed.status == SIGKILL) << killed.Describe();
  ASSERT_FALSE(Empty(runtime_));
  // Beside it, what no sweep may take.
  auto folder = [](const std::string& path, fs::perms mode, bool marked) {
    WriteFile(path + "/Other.app/file", "kept");
    if (marked) WriteFile(path + "/.in-use", "");
    fs::permissions(path, mode);
  };
  const std::string elsewhere = env_.dir() / "elsewhere";
  folder(runtime_ + "/Other.run.Aa1Bb2Cc3D", fs::perms::owner_all, false);  // not marked
  folder(runtime_ + "/Other.run.Ee4Ff5Gg6H", fs::perms(0755), true);        // open to others
  folder(runtime_ + "/Other.run.abc", fs::perms::owner_all, true);          // another name
  folder(elsewhere, fs::perms::owner_all, true);
  fs::create_directory_symlink(elsewhere, runtime_ + "/Other.run.Ii7Jj8Kk9L");  // a link
  const std::string used = runtime_ + "/Other.run.Mm0Nn1Oo2P";                  // in use
  folder(used, fs::perms::owner_all, true);
  const int held = open((used + "/.in-use").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  testsupport::RunResult result = Start({MakeSilent("Hello.run")});
  close(held);
  EXPECT_TRUE(result.exited && result.status == 1) << result.Describe();
  EXPECT_TRUE(Installed());
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(runtime_)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Other.run.Aa1Bb2Cc3D", "Other.run.Ee4Ff5Gg6H",
                                            "Other.run.Ii7Jj8Kk9L", "Other.run.Mm0Nn1Oo2P",
                                            "Other.run.abc"}));
  for (const std::string& kept : {elsewhere, used, runtime_ + "/Other.run.Aa1Bb2Cc3D"}) {
    EXPECT_EQ(ReadFile(kept + "/Other.app/file"), "kept") << kept;
  }
}

TEST_F(SingleFile, ADamagedFileRunsNothing) {
  std::string good = ReadFile(MakeSilent("Good.run"));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string archiveByte = good;
  archiveByte[good.size() / 2] ^= 0x20;
  std::string launcherByte = good;
  launcherByte[4096 + 5000] ^= 0x01;
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() - 1000)},
      {"cut to its script", good.substr(0, 4096)},
      {"a byte of the archive changed", archiveByte},
      {"a byte of the launcher changed", launcherByte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string run = work_ + "/Bad.run";
    WriteFile(run, c.bytes);
    fs::permissions(run, fs::perms(0755));
    testsupport::RunResult result = Start({run});
    EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_TRUE(Contains(result.err, "damaged")) << result.err;
    EXPECT_FALSE(Installed());
    EXPECT_TRUE(Empty(runtime_));
    RunResult verified = buildertest::Run({MKINSTALLER_PATH, "--verify", run}, work_);
    EXPECT_EQ(verified.status, 1) << verified.err;
  }
}

// The receipt of an installation from a single file names what it installed, nothing of
// the private folder it ran from; the uninstall program beside it (which outlives that
// folder) and the single file itself read and remove it.
TEST_F(SingleFile, WhatItInstalledIsListedAndRemovedAfterwards) {
  std::string run = MakeSilent("Hello.run", {"--bundle-version", "1.0"});
  testsupport::RunResult installed = Start({run});
  ASSERT_TRUE(installed.exited && installed.status == 1) << installed.Describe();
  ASSERT_TRUE(Installed());
  const std::string package =
      env_.home() + "/.local/share/installer/receipts/org.mkinstaller.Hello";
  const std::string receipt = ReadFile(package + "/receipt");
  EXPECT_TRUE(Contains(receipt, "\t" + env_.home() + "/Applications/hello.txt\n")) << receipt;
  for (const auto& entry : fs::recursive_directory_iterator(package)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_FALSE(Contains(ReadFile(entry.path()), runtime_)) << entry.path();
  }

  testsupport::RunResult listed = Start({package + "/uninstall", "--installed"});
  EXPECT_TRUE(listed.exited && listed.status == 1) << listed.Describe();
  EXPECT_TRUE(Contains(listed.out, "org.mkinstaller.Hello\t1.0\t")) << listed.out;
  testsupport::RunResult removed = Start({run, "--uninstall", "--unattended"});
  EXPECT_TRUE(removed.exited && removed.status == 1) << removed.Describe();
  EXPECT_FALSE(Installed());
  EXPECT_FALSE(fs::exists(package));
  EXPECT_TRUE(Empty(runtime_));
}

// Damage that spares the programs (the archive holds them before the payloads) lets the
// bundle's Installer say so: it is run with --damaged, and the way the user chose, and
// the file found damaged is gone before it starts.
TEST_F(SingleFile, DamagedPayloadsAreToldByTheBundlesInstaller) {
  std::string fake = FakeInstaller(
      "contents=$(dirname \"$(dirname \"$0\")\")\n"
      "for arg in \"$@\"; do echo \"arg [$arg]\"; done\n"
      "echo \"payloads [$(ls \"$contents/Resources\" | grep -c '^data')]\"\n");
  // Bytes that do not compress, so that the payload is as large in the archive.
  std::mt19937 random(7);
  std::string noise(400000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  WriteFile(work_ + "/noise.bin", noise);
  RunResult made = Make({"-q", "--silent", "--single-file", "--installer", fake, "-o",
                         work_ + "/Noise.run", work_ + "/noise.bin"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string good = ReadFile(work_ + "/Noise.run");
  // Both well inside the payload, the last large file of the archive (before the trailer
  // of 64 bytes): in a block of its middle, and in the frame's last block, which its
  // checksum ends.
  for (size_t fromEnd : {64 + 250000, 64 + 60000}) {
    SCOPED_TRACE(fromEnd);
    std::string bytes = good;
    bytes[bytes.size() - fromEnd] ^= 0x01;
    std::string run = work_ + "/Bad.run";
    WriteFile(run, bytes);
    fs::permissions(run, fs::perms(0755));
    testsupport::RunResult result = Start({run, "--terminal", "--allow-downgrade", "x"});
    EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
    EXPECT_EQ(Lines(result.out),
              (std::vector<std::string>{"arg [--damaged]", "arg [--terminal]", "payloads [0]"}));
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_TRUE(Contains(result.err, "damaged, nothing was installed")) << result.err;
    EXPECT_TRUE(Empty(runtime_));
  }
}

TEST_F(SingleFile, ExtractUnpacksWithoutRunning) {
  std::string run = MakeSilent("Hello.run");
  std::string into = env_.dir() / "unpacked";
  testsupport::RunResult result = Start({run, "--extract", into});
  ASSERT_TRUE(result.exited && result.status == 0) << result.Describe();
  EXPECT_EQ(result.out, into + "/Hello.app\n");
  EXPECT_FALSE(Installed());
  EXPECT_TRUE(Empty(runtime_));
  std::string installer = into + "/Hello.app/Contents/MacOS/Installer";
  EXPECT_EQ(fs::status(installer).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  RunResult verified = buildertest::Run({MKINSTALLER_PATH, "--verify", into + "/Hello.app"}, work_);
  EXPECT_EQ(verified.status, 0) << verified.err;

  // Never over a bundle already there, which stays as it was.
  WriteFile(into + "/Hello.app/Contents/Resources/mine", "mine");
  testsupport::RunResult again = Start({run, "--extract", into});
  EXPECT_TRUE(again.exited && again.status == 2) << again.Describe();
  EXPECT_EQ(ReadFile(into + "/Hello.app/Contents/Resources/mine"), "mine");
  EXPECT_TRUE(fs::exists(installer));
  EXPECT_TRUE(Empty(runtime_));

  // Its help names --extract before the Installer's own options.
  testsupport::RunResult help = Start({run, "--help"});
  EXPECT_TRUE(help.exited && help.status == 0) << help.Describe();
  EXPECT_EQ(help.out.rfind("Hello.run is a single-file installer", 0), 0u) << help.out;
  EXPECT_TRUE(Contains(help.out, "Hello.run --extract DIR only unpacks")) << help.out;
  EXPECT_TRUE(Contains(help.out, "\nUsage: Installer")) << help.out;
  EXPECT_FALSE(Installed());
  EXPECT_TRUE(Empty(runtime_));
}

TEST_F(SingleFile, ALauncherThatCanStartNoThreadStillUnpacks) {
  std::string run = MakeSilent("Hello.run");
  // The launcher as the script starts it, with its private folder, as a user who may
  // have no second thread (root is not held to the limit).
  const int uid = geteuid() == 0 ? 54321 : -1;
  const std::string folder = env_.dir() / "run-folder";
  const std::string into = env_.dir() / "unpacked";
  fs::create_directories(folder);
  fs::create_directories(into);
  fs::permissions(folder, fs::perms::owner_all);
  if (uid >= 0) {
    for (const std::string& path : {env_.dir().str(), work_}) {
      fs::permissions(path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    ASSERT_EQ(chown(folder.c_str(), uid, uid), 0);
    ASSERT_EQ(chown(into.c_str(), uid, uid), 0);
  }
  testsupport::RunOptions options;
  options.args = {"--from", run, folder, "--extract", into};
  options.uid = uid;
  options.processLimit = 1;
  // A sanitizer build's leak check at the end needs a thread of its own.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env.emplace_back("ASAN_OPTIONS",
                           std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  testsupport::RunResult result =
      testsupport::Run((fs::path(INSTALLER_PATH).parent_path() / "run-launcher").string(), options);
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
  EXPECT_EQ(result.out, into + "/Hello.app\n");
  RunResult verified = buildertest::Run({MKINSTALLER_PATH, "--verify", into + "/Hello.app"}, work_);
  EXPECT_EQ(verified.status, 0) << verified.err;
}

TEST_F(SingleFile, ListAndVerifyReadItAndASignatureCoversIt) {
  std::string key = env_.dir() / "key";
  ASSERT_EQ(Make({"--new-key", key}).status, 0);
  std::string signedRun = MakeSilent("Signed.run", {"--sign", key});
  std::string plainRun = MakeSilent("Plain.run");

  RunResult listed = buildertest::Run({MKINSTALLER_PATH, "--list", signedRun}, work_);
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(Contains(listed.out, "hello.txt")) << listed.out;
  EXPECT_TRUE(Contains(listed.out, "MacOS/Installer")) << listed.out;

  RunResult good =
      buildertest::Run({MKINSTALLER_PATH, "--verify", signedRun, "--key", key + ".pub"}, work_);
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(Contains(good.out, "signature")) << good.out;

  // A byte of the script changed: the bundle inside is whole, the file is not.
  std::string tampered = ReadFile(signedRun);
  tampered[100] ^= 0x01;
  WriteFile(work_ + "/Tampered.run", tampered);
  struct Case {
    std::string file;
    const char* said;
  };
  for (const Case& c : {Case{work_ + "/Tampered.run", "the signature does not match"},
                        Case{plainRun, "not signed"}}) {
    RunResult verified =
        buildertest::Run({MKINSTALLER_PATH, "--verify", c.file, "--key", key + ".pub"}, work_);
    EXPECT_EQ(verified.status, 1) << verified.err;
    EXPECT_TRUE(Contains(verified.err, c.said)) << verified.err;
  }
  EXPECT_TRUE(Empty(env_.tmp()));
}

TEST_F(SingleFile, TheOutputIsCheckedBeforeAnythingIsBuilt) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  WriteFile(work_ + "/Other.run", "not an installer");
  const Case cases[] = {
      {{"--single-file", "-o", "Out.app"}, "must be a file name ending in .run"},
      {{"--single-file", "-o", "Other.run"}, "exists; give --force"},
      {{"--single-file", "--force", "-o", "Other.run"}, "never replaced"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--silent");
    args.push_back("hello.txt");
    RunResult made = Make(args);
    EXPECT_EQ(made.status, 2);
    EXPECT_TRUE(Contains(made.err, c.said)) << made.err;
  }
  EXPECT_EQ(ReadFile(work_ + "/Other.run"), "not an installer");
  // A single file made before is replaced with --force.
  MakeSilent("Again.run");
  RunResult again =
      Make({"-q", "--silent", "--single-file", "--force", "-o", "Again.run", "hello.txt"});
  EXPECT_EQ(again.status, 0) << again.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(work_)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Again.run", "Other.run", "hello.txt"}));
}

}  // namespace

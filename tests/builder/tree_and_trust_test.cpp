// A Linux tree as its author has it (programs, dates, links) goes through mkinstaller
// and the Installer unchanged; what the author asks to leave out stays out; packages
// that would do nothing are pointed out; and a bundle changed after it was built is
// caught by --verify (with or without a signature) and by the Installer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "BuilderTestSupport.h"
#include "platform/fs/RemoveTree.h"
#include "platform/term/LocaleText.h"
#include "platform/text/TextEncoding.h"
#include "support/OtherUserLoop.h"

namespace {

using buildertest::Contains;
using buildertest::Lines;
using buildertest::RunResult;
using testenv::ReadFile;
using testenv::WriteFile;
namespace fs = std::filesystem;

// 2001-09-09 01:46:40 UTC, far from any build's own time.
constexpr int64_t kOldDate = 1000000000;

// Sets both access and modification time of the entry itself: AT_SYMLINK_NOFOLLOW keeps a link
// from passing its date on to its target, and lets a dangling link be dated too. A failed ASSERT
// here returns from this helper, not from the test that called it.
void SetDate(const std::string& path, int64_t seconds) {
  struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Describes a link itself, since lstat does not follow it. For a path that does not exist the
// zeroed struct comes back, so its mode and date are 0 and a comparison with kOldDate fails
// instead of reading garbage.
struct stat Status(const std::string& path) {
  struct stat st = {};
  lstat(path.c_str(), &st);
  return st;
}

// Makes a valid zlib stream, so that a replaced payload still decodes and differs only in content.
// The buffer starts at compressBound's worst case; compress writes the real length back into size,
// and the resize drops the unused rest.
std::string ZlibOf(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size,
           reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()));
  out.resize(size);
  return out;
}

// Puts a link to a copy of what is at path (beside its bundle) in its place.
void LinkToCopy(const std::string& path) {
  // The copy is complete before the original goes, and it is moved out of the bundle afterwards,
  // so that the link is the one change left inside.
  const std::string copy = path + "-copy";
  fs::copy(path, copy, fs::copy_options::recursive);
  fs::remove_all(path);
  // Three steps up from the entry's folder: for Damaged.app/Contents/MacOS/Installer that is
  // MacOS, Contents, Damaged.app, ending in the folder which holds the bundle. An entry directly
  // in Contents ends one folder higher, still outside the bundle.
  const std::string outside = fs::path(path).parent_path().string() + "/../../../" +
                              fs::path(path).filename().string() + "-elsewhere";
  fs::rename(copy, outside);
  // canonical needs an existing path, so the rename has to come first. It yields an absolute
  // target without the dots, which holds wherever the link lies.
  fs::create_symlink(fs::canonical(outside), path);
}

// Adds to the shared fixture the path of what was installed for the current user and a sample
// tree. Tests build from src_ into work_ and look at the result under the home folder of env_.
class TreeAndTrust : public buildertest::MkinstallerTest {
 protected:
  std::string Apps(const std::string& rest) const { return env_.home() + "/Applications/" + rest; }

  // A small program tree: executables, a private file, a private folder, links to a
  // file and to a folder inside it, all with an old date.
  std::string MakeTool() {
    std::string tool = src_ + "/Tool";
    WriteFile(tool + "/bin/run", "#!/bin/sh\necho run\n");
    WriteFile(tool + "/bin/helper", "#!/bin/sh\necho helper\n");
    WriteFile(tool + "/etc/secret.conf", "key=1\n");
    WriteFile(tool + "/private/notes", "mine\n");
    WriteFile(tool + "/lib/libx.so.1.2", "elf");
    // The modes differ from one another (0755, 0750, 0600, and 0700 for the folder below), so one
    // default mode given to everything could not pass the comparison.
    fs::permissions(tool + "/bin/run", fs::perms(0755));
    fs::permissions(tool + "/bin/helper", fs::perms(0750));
    fs::permissions(tool + "/etc/secret.conf", fs::perms(0600));
    fs::create_symlink("libx.so.1.2", tool + "/lib/libx.so.1");
    fs::create_directory_symlink("../lib", tool + "/bin/lib");
    // The target is absent but would lie inside the tree. Such a link must be carried along by its
    // text and not be refused as one that leaves the tree.
    fs::create_symlink("missing-but-inside", tool + "/dangling");
    // Dates come after all writing, because making an entry renews its folder's modification time.
    // The iterator does not descend through links to folders, so bin/lib is dated as a link.
    for (const auto& entry : fs::recursive_directory_iterator(tool)) {
      SetDate(entry.path().string(), kOldDate);
    }
    fs::permissions(tool + "/private", fs::perms(0700));
    SetDate(tool + "/private", kOldDate);
    // The iterator yields what is below the tool folder but not the folder itself, so that one
    // gets its date here, last of all.
    SetDate(tool, kOldDate);
    return tool;
  }
};

// Follows one tree through build, listing and installation, then compares every installed entry
// with its source. The second half installs over the first result with one link pointing
// elsewhere.
TEST_F(TreeAndTrust, ModesDatesAndLinksComeBackAsTheyWere) {
  std::string tool = MakeTool();
  std::string bundle = work_ + "/Tool.app";
  RunResult made = Make({"-o", bundle, "-q", "--silent", "--bundle-version", "2.5.1", tool});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(Contains(ReadFile(bundle + "/Contents/Info.plist"),
                       "<key>CFBundleVersion</key>\n\t\t<string>2.5.1</string>"));

  RunResult list = Make({"--list", bundle});
  EXPECT_TRUE(Contains(list.out, "run  type none creator none fdflags 0x0000 mode 0755"))
      << list.out;
  EXPECT_TRUE(Contains(list.out, "libx.so.1 -> libx.so.1.2")) << list.out;
  EXPECT_TRUE(Contains(list.out, "private/  fdflags 0x0000 mode 0700")) << list.out;

  // No Applications folder yet: the Installer makes the current user's.
  ASSERT_FALSE(fs::exists(env_.home() + "/Applications"));
  RunResult installed = Install(bundle);
  // In these tests the Installer ends with 1 when it installed everything, 3 when some node failed
  // and 0 when it installed nothing, so 1 is success here.
  EXPECT_EQ(installed.status, 1) << installed.err;
  std::string out = Apps("Tool");
  for (const char* path : {"bin/run", "bin/helper", "etc/secret.conf", "private", "lib/libx.so.1.2",
                           "private/notes", ""}) {
    SCOPED_TRACE(path);
    // The empty path in the list stands for the tool folder itself. Masking with 07777 keeps the
    // permission bits with set-user-ID, set-group-ID and sticky, and drops the file type.
    struct stat want = Status(tool + "/" + path);
    struct stat got = Status(out + "/" + path);
    EXPECT_EQ(got.st_mode & 07777, want.st_mode & 07777);
    EXPECT_EQ(got.st_mtime, kOldDate);
  }
  EXPECT_EQ(ReadFile(out + "/bin/run"), "#!/bin/sh\necho run\n");
  struct Link {
    const char* path;
    const char* text;
  } links[] = {
      {"lib/libx.so.1", "libx.so.1.2"}, {"bin/lib", "../lib"}, {"dangling", "missing-but-inside"}};
  for (const Link& link : links) {
    SCOPED_TRACE(link.path);
    ASSERT_TRUE(fs::is_symlink(out + "/" + link.path));
    EXPECT_EQ(fs::read_symlink(out + "/" + link.path).string(), link.text);
  }
  // Reads through two restored links in a row: bin/lib leads to ../lib, and libx.so.1 there leads
  // to libx.so.1.2, which holds "elf".
  EXPECT_EQ(ReadFile(out + "/bin/lib/libx.so.1"), "elf");

  // Installed again over the first: links are replaced as links, never followed.
  fs::remove(out + "/bin/lib");
  // The link may be made before its target exists. The folder is then created empty, so anything
  // written through bin/lib during the second installation would show up in it.
  fs::create_directory_symlink(env_.dir() / "elsewhere", out + "/bin/lib");
  fs::create_directories(env_.dir() / "elsewhere");
  EXPECT_EQ(Install(bundle).status, 1);
  EXPECT_EQ(fs::read_symlink(out + "/bin/lib").string(), "../lib");
  EXPECT_TRUE(fs::is_empty(env_.dir() / "elsewhere"));
}

// Each link is built three times: refused by default, kept as a link with --allow-outside-links,
// and replaced by what it leads to with --follow-links.
TEST_F(TreeAndTrust, LinksThatLeaveTheTreeAreRefusedUnlessAllowedOrFollowed) {
  WriteFile(src_ + "/outside.txt", "outside");
  WriteFile(src_ + "/Outside/inner.txt", "outside");
  struct Case {
    // what serves as the trace text and also as the name of the folder above the tree, which gives
    // each case a tree of its own.
    const char* what;
    std::string text;
    std::string below = "";  // the file under the link when it leads to a folder
  } cases[] = {{"absolute", src_ + "/outside.txt"},
               {"leaving the tree", "../../../outside.txt"},
               {"to a folder", "../../../Outside", "/inner.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The depth matters for the relative cases: the link lies in src_/WHAT/T/sub, so ../../../
    // climbs past T and WHAT to src_, where outside.txt and Outside are.
    std::string tree = src_ + "/" + c.what + "/T";
    WriteFile(tree + "/sub/keep.txt", "keep");
    fs::create_symlink(c.text, tree + "/sub/link");
    std::string bundle = work_ + "/L.app";

    RunResult refused = Make({"-o", bundle, "--silent", tree});
    EXPECT_EQ(refused.status, 2);
    // A refusal is one line of error text and leaves no bundle behind; the usual exit status for
    // it is 2.
    ASSERT_EQ(Lines(refused.err).size(), 1u) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "T/sub/link: a link to " + c.text + ", outside the tree"))
        << refused.err;
    EXPECT_FALSE(fs::exists(bundle));

    ASSERT_EQ(Make({"-o", bundle, "-q", "--silent", "--allow-outside-links", tree}).status, 0);
    ASSERT_EQ(Install(bundle).status, 1);
    // Only the link's text is compared. From its installed place a relative text need not lead to
    // anything, so reading through it would prove nothing.
    EXPECT_EQ(fs::read_symlink(Apps("T/sub/link")).string(), c.text);
    fs::remove_all(Apps("T"));

    // --force is needed because the bundle of the previous build is still there.
    ASSERT_EQ(Make({"-o", bundle, "-q", "--silent", "--force", "--follow-links", tree}).status, 0);
    ASSERT_EQ(Install(bundle).status, 1);
    EXPECT_FALSE(fs::is_symlink(Apps("T/sub/link")));
    // below is empty for links to files, so the path is the former link itself; for the folder
    // case it becomes T/sub/link/inner.txt.
    EXPECT_EQ(ReadFile(Apps("T/sub/link" + c.below)), "outside");
    fs::remove_all(Apps("T"));
    // The next case expects no bundle after its refusal, so this one must not be left over.
    fs::remove_all(bundle);
  }
}

TEST_F(TreeAndTrust, ExcludesLeaveOutWhatTheyMatch) {
  std::string tree = src_ + "/P";
  for (const char* path :
       {"main.c", "main.o", "sub/util.c", "sub/util.o", "build/out.bin", "sub/build/kept.txt",
        ".git/HEAD", "sub/.svn/entries", "CVS/Root", "sub/.DS_Store", ".gitignore"}) {
    WriteFile(tree + "/" + path, path);
  }
  std::string bundle = work_ + "/P.app";
  RunResult made = Make({"-o", bundle, "-q", "--silent", "--exclude", "*.o", "--exclude", "build/*",
                         "--exclude-vcs", tree});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(Install(bundle).status, 1);
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(Apps("P"))) {
    // Folders are passed over here, so an empty one does not appear in the list; that is why
    // P/build is checked by itself at the end.
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), Apps("P")).string());
  }
  // Directory iteration has no defined order, so the names are sorted before being compared with a
  // sorted list.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (std::vector<std::string>{".gitignore", "main.c", "sub/build/kept.txt", "sub/util.c"}));
  // build/* leaves out what is in the folder; the folder itself stays, empty.
  EXPECT_TRUE(fs::is_directory(Apps("P/build")));
  EXPECT_TRUE(fs::is_empty(Apps("P/build")));
}

// Both refusals happen before anything is written: two files named same.txt would land in one
// place, and ._gone has no file named gone beside it.
TEST_F(TreeAndTrust, RefusalsOfTreesThatWouldLoseOrReplaceSomething) {
  WriteFile(src_ + "/A/same.txt", "a");
  WriteFile(src_ + "/B/same.txt", "b");
  WriteFile(src_ + "/Orphan/real.txt", "real");
  WriteFile(src_ + "/Orphan/._gone", "a real file named like a sidecar");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {"two sources installing at one place",
       {src_ + "/A/same.txt", src_ + "/B/same.txt"},
       "installs at the same place as"},
      {"a ._NAME file without its NAME", {src_ + "/Orphan"}, "Orphan/._gone: a file named like"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"-o", work_ + "/R.app", "--silent"};
    // The sources of the case go last, after the options common to all cases.
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult result = Make(args);
    EXPECT_EQ(result.status, 2);
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_TRUE(Contains(result.err, c.reason)) << result.err;
    EXPECT_FALSE(fs::exists(work_ + "/R.app"));
  }
  // Excluded, the orphan is no longer a reason to refuse.
  EXPECT_EQ(
      Make({"-o", work_ + "/R.app", "-q", "--silent", "--exclude", "._*", src_ + "/Orphan"}).status,
      0);
}

TEST_F(TreeAndTrust, PackagesThatWouldDoNothingOrShowBlankPagesAreToldOf) {
  SKIP_WITHOUT_WINDOW_MODULE();
  WriteFile(src_ + "/a.txt", "a");
  WriteFile(src_ + "/ReadMe.txt", "read me");
  // The start of a PNG file of that size: its signature and header chunk are all the
  // builder reads.
  auto picture = [&](const std::string& name, uint32_t width, uint32_t height) {
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end: 8 bytes of signature, 4 of chunk length and 4 of chunk name make 16.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t side : {width, height}) {
      // PNG numbers are big-endian, so the highest byte goes first: 400 becomes 00 00 01 90.
      for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<char>(side >> shift));
    }
    // The rest of the header chunk: five bytes of format fields, then four zeros where the
    // checksum belongs. With the two sides in between, the file is 16 + 8 + 5 + 4 = 33 bytes long.
    bytes += std::string("\x08\x02\0\0\0", 5) + std::string(4, '\0');
    WriteFile(src_ + "/" + name, bytes);
    return src_ + "/" + name;
  };
  struct Case {
    std::vector<std::string> args;
    std::string warning;  // empty: none
    // True adds --bundle-version, so that the warning about a missing version does not mix with
    // the one being tested, or spoil the cases that expect no output at all.
    bool versioned = true;
  } cases[] = {
      {{"--steps", "install,finish", "--splash", picture("exact.png", 300, 200)}, ""},
      {{"--steps", "install,finish", "--splash", picture("double.png", 600, 400)}, ""},
      {{"--steps", "install,finish", "--splash", picture("odd.png", 400, 300)},
       "odd.png is 400x300 pixels: the splash window shows 300x200"},
      {{"--steps", "readme,finish", "--readme", src_ + "/ReadMe.txt"}, "no install page"},
      {{"--steps", "0"}, "--steps 0: the wizard has no pages"},
      {{"--steps", "readme,install"}, "the read-me page but no --readme text"},
      {{"--steps", "license,install"}, "the license page but no --license text"},
      {{}, "no --splash picture"},
      {{"--silent", "--steps", "0"}, ""},
      {{"--silent"}, "no --bundle-version", false},
  };
  for (const Case& c : cases) {
    // All cases write the same bundle, hence --force. -q silences ordinary output, so whatever
    // reaches the error stream is a warning.
    std::vector<std::string> args = {"-o", work_ + "/W.app", "-q", "--force"};
    if (c.versioned) args.insert(args.end(), {"--bundle-version", "1.0"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(src_ + "/a.txt");
    RunResult result = Make(args);
    SCOPED_TRACE(c.warning);
    // A warning does not stop the build: the status is 0 in every case, and only the error text
    // differs.
    EXPECT_EQ(result.status, 0) << result.err;
    if (c.warning.empty()) {
      EXPECT_TRUE(result.err.empty()) << result.err;
    } else {
      EXPECT_TRUE(Contains(result.err, "mkinstaller: warning: ")) << result.err;
      EXPECT_TRUE(Contains(result.err, c.warning)) << result.err;
    }
  }
  // The picture for screens scaled to 200 % beside the splash picture goes along.
  picture("odd@2x.png", 800, 600);
  ASSERT_EQ(Make({"-o", work_ + "/W.app", "-q", "--force", "--splash", src_ + "/odd.png",
                  src_ + "/a.txt"})
                .status,
            0);
  EXPECT_TRUE(fs::is_regular_file(work_ + "/W.app/Contents/Resources/splash@2x.png"));
}

// Damages a fresh copy of one good bundle in one way per case and expects --verify to name each
// affected path. The undamaged bundle is verified first, so that a later complaint is due to the
// damage.
TEST_F(TreeAndTrust, VerifyReportsEachKindOfDamage) {
  SKIP_WITHOUT_WINDOW_MODULE();
  // The two files have the same length and different bytes, so after a swap their content has to
  // give them away.
  WriteFile(src_ + "/one.txt", std::string(5000, '1'));
  WriteFile(src_ + "/two.txt", std::string(5000, '2'));
  WriteFile(src_ + "/ReadMe.txt", "read me");
  std::string clean = work_ + "/Clean.app";
  ASSERT_EQ(Make({"-o", clean, "-q", "--readme", src_ + "/ReadMe.txt", "--item", "application",
                  src_ + "/one.txt", src_ + "/two.txt"})
                .status,
            0);
  RunResult ok = Make({"--verify", clean});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(Contains(ok.out, "every file matches the manifest")) << ok.out;

  std::string resources = "/Contents/Resources/";
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas capture nothing. Each gets the path of
    // the copied bundle and spells out the paths below it.
    void (*damage)(const std::string& bundle);
    std::vector<std::string> reported;
  } cases[] = {
      {"swapped payloads",
       [](const std::string& b) {
         // The swap goes through a third name, since renaming straight onto data2.dat would
         // destroy it. The name is free again before --verify runs, so no added file is reported.
         fs::rename(b + "/Contents/Resources/data1.dat", b + "/x");
         fs::rename(b + "/Contents/Resources/data2.dat", b + "/Contents/Resources/data1.dat");
         fs::rename(b + "/x", b + "/Contents/Resources/data2.dat");
       },
       {"Contents/Resources/data1.dat differs from the manifest",
        "Contents/Resources/data2.dat differs from the manifest"}},
      {"edited installer.dat",
       [](const std::string& b) {
         std::string text = ReadFile(b + "/Contents/Resources/installer.dat");
         // Both names have seven characters, so the file keeps its size and only its content
         // changes.
         text.replace(text.find("one.txt"), 7, "evil.sh");
         WriteFile(b + "/Contents/Resources/installer.dat", text);
       },
       {"Contents/Resources/installer.dat differs from the manifest"}},
      {"corrupted Installer",
       [](const std::string& b) {
         std::fstream f(b + "/Contents/MacOS/Installer",
                        std::ios::in | std::ios::out | std::ios::binary);
         // Opened for reading and writing the file is not truncated, so this overwrites one byte
         // in place and leaves the length as it was.
         f.seekp(4000);
         f.put('\x90');
       },
       {"Contents/MacOS/Installer differs from the manifest"}},
      {"broken strings table",
       [](const std::string& b) {
         // The table breaks off after the equals sign. Two complaints are due: it cannot be
         // parsed, and its bytes no longer match the manifest.
         WriteFile(b + "/Contents/Resources/English.lproj/Localizable.strings", "\"1000\" = ");
       },
       {"English.lproj/Localizable.strings cannot be read as a strings table",
        "English.lproj/Localizable.strings differs from the manifest"}},
      {"read-me gone while its page is in steps",
       [](const std::string& b) { fs::remove(b + "/Contents/Resources/ReadMe.txt"); },
       {"ReadMe.txt is missing: the read-me page in steps would be blank",
        "ReadMe.txt is missing (listed in the manifest)"}},
      {"a file added",
       [](const std::string& b) { WriteFile(b + "/Contents/Resources/extra.dat", "x"); },
       {"Contents/Resources/extra.dat is not in the manifest"}},
      // Links to copies of the same bytes: checked through them, they would pass.
      {"a link in place of the Installer",
       [](const std::string& b) { LinkToCopy(b + "/Contents/MacOS/Installer"); },
       {"Contents/MacOS/Installer is not a regular file (a link, a pipe or a device) where "
        "the manifest names a file"}},
      {"a link in place of a carried library",
       [](const std::string& b) { LinkToCopy(b + "/Contents/Frameworks/libisal.so.2"); },
       {"Contents/Frameworks/libisal.so.2 is not a regular file"}},
      {"a link in place of a folder",
       [](const std::string& b) { LinkToCopy(b + "/Contents/Resources/English.lproj"); },
       {"Contents/Resources/English.lproj is not in the manifest (added after the build), and "
        "not a regular file",
        "Contents/Resources/English.lproj/Localizable.strings is missing (listed in the "
        "manifest)"}},
      {"a link in place of the manifest",
       [](const std::string& b) { LinkToCopy(b + "/Contents/Manifest.sha256"); },
       {"Contents/Manifest.sha256 is not a regular file"}},
      {"a huge (sparse) manifest",
       [](const std::string& b) { fs::resize_file(b + "/Contents/Manifest.sha256", 2ull << 30); },
       {"Contents/Manifest.sha256 is larger than 64 MB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bundle = work_ + "/Damaged.app";
    fs::remove_all(bundle);
    // Links inside the bundle are copied as links. If they were turned into files, the copy would
    // already differ from the build before any damage is done.
    fs::copy(clean, bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    c.damage(bundle);
    RunResult verify = Make({"--verify", bundle});
    EXPECT_EQ(verify.status, 1) << verify.out;
    // Each listed part must appear; further complaints in the output do not fail the case.
    for (const std::string& part : c.reported) {
      EXPECT_TRUE(Contains(verify.err, part)) << part << "\n" << verify.err;
    }
  }
}

// Goes from making a key through signing to verifying, with the wrong kind of key, another pair's
// key and an altered payload on the way. A key pair is two files: the secret one under the given
// name, the public one with .pub added.
TEST_F(TreeAndTrust, ASignedBundleVerifiesWithItsKeyAndNoOther) {
  std::string key = std::string(env_.dir() / "keys") + "/release.key";
  fs::create_directories(fs::path(key).parent_path());
  RunResult made = Make({"--new-key", key});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(fs::status(key).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  std::string secret = ReadFile(key);
  // Takes the 128 characters after the first space of the secret file and looks for them in
  // everything the command printed.
  std::string hex = secret.substr(secret.find(' ') + 1, 128);
  EXPECT_FALSE(Contains(made.out + made.err, hex)) << "the secret key is never printed";
  EXPECT_EQ(Make({"--new-key", key}).status, 2) << "a key is never written over";
  RunResult nowhere = Make({"--new-key", std::string(env_.dir() / "missing") + "/k.key"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_TRUE(Contains(nowhere.err, "its folder does not exist")) << nowhere.err;
  // A second, unrelated pair, whose public half must later fail to match the signature.
  ASSERT_EQ(Make({"--new-key", key + "-other"}).status, 0);

  WriteFile(src_ + "/a.txt", "a");
  std::string bundle = work_ + "/S.app";
  // The public half is passed where the secret one belongs; the build has to stop before it
  // creates a bundle.
  RunResult wrongKey =
      Make({"-o", bundle, "-q", "--silent", "--sign", key + ".pub", src_ + "/a.txt"});
  EXPECT_EQ(wrongKey.status, 2);
  EXPECT_TRUE(Contains(wrongKey.err, "not a secret key made by mkinstaller --new-key"))
      << wrongKey.err;
  EXPECT_FALSE(fs::exists(bundle));
  ASSERT_EQ(Make({"-o", bundle, "-q", "--silent", "--sign", key, src_ + "/a.txt"}).status, 0);
  RunResult verified = Make({"--verify", bundle, "--key", key + ".pub"});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_TRUE(Contains(verified.out, "signed manifest")) << verified.out;

  RunResult other = Make({"--verify", bundle, "--key", key + "-other.pub"});
  EXPECT_EQ(other.status, 1);
  EXPECT_TRUE(Contains(other.err, "Manifest.sig does not match")) << other.err;

  // A payload changed and the manifest's line made to match it: only the signature
  // still tells.
  std::string payload = bundle + "/Contents/Resources/data1.dat";
  std::string manifest = ReadFile(bundle + "/Contents/Manifest.sha256");
  WriteFile(payload, ZlibOf("evil"));
  std::string hashLine;
  for (const std::string& line : Lines(manifest)) {
    // Picks the manifest line of the payload, so that it can be rewritten without touching the
    // other lines.
    if (Contains(line, "Resources/data1.dat")) hashLine = line;
  }
  ASSERT_FALSE(hashLine.empty());
  RunResult sum = buildertest::Run({"sha256sum", payload}, work_);
  // sha256sum prints 64 hexadecimal digits first. They take the place of the old ones, while the
  // rest of the line, from the separator on, stays byte for byte.
  std::string newLine = sum.out.substr(0, 64) + hashLine.substr(64);
  manifest.replace(manifest.find(hashLine), hashLine.size(), newLine);
  WriteFile(bundle + "/Contents/Manifest.sha256", manifest);
  RunResult unchecked = Make({"--verify", bundle});
  // Manifest and payload agree again, so the hashes alone give no reason to fail. The output has
  // to say that the signature was left unchecked.
  EXPECT_EQ(unchecked.status, 0) << "without a key the manifest is believed";
  EXPECT_TRUE(Contains(unchecked.out, "its signature was not checked (give --key to check it)"))
      << unchecked.out;
  RunResult tampered = Make({"--verify", bundle, "--key", key + ".pub"});
  EXPECT_EQ(tampered.status, 1);
  EXPECT_TRUE(Contains(tampered.err, "Manifest.sig does not match")) << tampered.err;
}

// One bundle goes through a series of states, each building on the last: a replaced payload, an
// edited description, a description that keeps changing, an oversized manifest and no manifest at
// all. The replaced payload of a.txt stays in place to the end.
TEST_F(TreeAndTrust, TheInstallerRefusesWhatDiffersFromTheManifest) {
  WriteFile(src_ + "/a.txt", "good");
  WriteFile(src_ + "/b.txt", "also good");
  std::string bundle = work_ + "/I.app";
  ASSERT_EQ(Make({"-o", bundle, "-q", "--silent", "--item", "application", src_ + "/a.txt",
                  src_ + "/b.txt"})
                .status,
            0);
  std::string resources = bundle + "/Contents/Resources/";
  std::string description = ReadFile(resources + "installer.dat");
  // dname=" is 7 characters long, so this takes the 9 that follow its first occurrence, a name
  // such as data1.dat. The assertion after it catches a description laid out differently.
  std::string aPayload = description.substr(description.find("dname=\"") + 7, 9);
  ASSERT_EQ(aPayload.substr(0, 4), "data");

  // A payload replaced by another valid stream: it decodes, and is refused all the same;
  // the user's own a.txt stays as it was, the other file installs.
  WriteFile(resources + aPayload, ZlibOf("evil"));
  WriteFile(Apps("a.txt"), "the user's old a.txt");
  RunResult run = Install(bundle);
  EXPECT_EQ(run.status, 3) << "some node failed: " << run.err;
  EXPECT_EQ(ReadFile(Apps("a.txt")), "the user's old a.txt");
  EXPECT_EQ(ReadFile(Apps("b.txt")), "also good");
  // Removes b.txt as well, so that the next check cannot mistake a file of this run for one of the
  // following run.
  fs::remove_all(env_.home() + "/Applications");

  // An edited description: nothing is read from it, nothing installed.
  std::string edited = description;
  edited.replace(edited.find("b.txt"), 5, "c.txt");
  WriteFile(resources + "installer.dat", edited);
  run = Install(bundle);
  // 0 means nothing was installed: a description that fails its check stops the whole run, while a
  // bad payload costs only its own file (status 3 above).
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.err, "installer.dat differs from the bundle's manifest")) << run.err;
  EXPECT_FALSE(fs::exists(Apps("c.txt")));
  EXPECT_FALSE(fs::exists(Apps("b.txt")));

  // The description changed back and forth while runs start: each run installs the
  // description the manifest lists, or nothing; never the other.
  WriteFile(resources + "installer.dat", description);
  // Both versions lie in work_, like the bundle, because a hard link cannot cross file systems.
  const std::string good = work_ + "/good.dat";
  const std::string evil = work_ + "/evil.dat";
  WriteFile(good, description);
  WriteFile(evil, edited);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string next = resources + ".next";
    for (int i = 0; !stop; ++i) {
      // Even rounds offer the edited description, odd ones the listed one. The hard link makes a
      // complete file under a spare name, and the rename puts it in place in one step, so a
      // starting run finds one whole version or the other, never a half-written file.
      if (link((i % 2 == 0 ? evil : good).c_str(), next.c_str()) != 0) continue;
      rename(next.c_str(), (resources + "installer.dat").c_str());
    }
  });
  // (a.txt's payload is still the damaged one: a run that installs ends with status 3.)
  int installed = 0;
  for (int i = 0; i < 150; ++i) {
    run = Install(bundle);
    // Looked up right after the run and before the cleanup below; c.txt can come only from the
    // edited description.
    const bool other = fs::exists(Apps("c.txt"));
    EXPECT_TRUE(run.status == 0 || run.status == 3) << run.err;
    EXPECT_FALSE(other) << "run " << i << " installed the other description";
    // Leaves the loop instead of asserting: a fatal assertion would return while the thread is
    // still joinable, and destroying it in that state ends the whole test program.
    if (other || (run.status != 0 && run.status != 3)) break;
    if (run.status == 3) ++installed;
    // Without this, files of one run would still be there when the next is judged.
    fs::remove_all(env_.home() + "/Applications");
  }
  // Must precede the join, since the loop in the thread ends on nothing else.
  stop = true;
  swapper.join();
  std::cout << installed << " of 150 runs installed, the others refused\n";
  // The last step expects c.txt, so the edited description goes back in once the thread can no
  // longer replace it.
  WriteFile(resources + "installer.dat", edited);

  // A manifest too large to be one: refused at once, nothing installed.
  const std::string manifestPath = bundle + "/Contents/Manifest.sha256";
  const std::string manifest = ReadFile(manifestPath);
  // Stretches the file to 2 GiB without writing data. The ull suffix matters: 2 << 30 does not fit
  // a 32-bit int.
  fs::resize_file(manifestPath, 2ull << 30);
  run = Install(bundle);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.err, "installer.dat differs from the bundle's manifest")) << run.err;
  EXPECT_FALSE(fs::exists(Apps("a.txt")));
  WriteFile(manifestPath, manifest);

  // Without a manifest the bundle installs as bundles always did.
  fs::remove(bundle + "/Contents/Manifest.sha256");
  // Even a.txt with its replaced payload counts as installed now: the stream decodes, and there is
  // no manifest to compare it with, so the status is 1 and not 3.
  EXPECT_EQ(Install(bundle).status, 1);
  EXPECT_EQ(ReadFile(Apps("c.txt")), "also good");
}

TEST_F(TreeAndTrust, OnATerminalProgressIsOneLiveLineWithinItsWidth) {
  // A long name of characters of two and three bytes, which a cut by bytes would split.
  std::string name;
  // Eight rounds of three characters with 2 + 3 + 3 bytes give 24 characters in 64 bytes, so most
  // byte positions would fall inside a character.
  for (int i = 0; i < 8; ++i) name += "\xC3\xA9\xE2\x82\xAC\xE2\x88\x91";  // e-acute, euro, sum
  name += ".txt";
  WriteFile(src_ + "/T/a.txt", std::string(300000, 'a'));
  WriteFile(src_ + "/T/" + name, "b");
  // Set for this process as well, because the test measures the drawn lines itself with
  // DisplayWidth further down.
  setenv("LC_ALL", "C.UTF-8", 1);
  platform::term::UseUserLocale();
  struct Case {
    const char* term;
    int columns;  // 0: what the terminal says by default
    bool live;
  } cases[] = {{"xterm", 0, true}, {"xterm", 40, true}, {"xterm", 12, true}, {"dumb", 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.columns));
    // stty runs in the same shell, on the pseudo-terminal the program is about to use, so the
    // width is in force before exec starts it. There is no -q, as the progress output is what is
    // being tested.
    std::string command =
        (c.columns > 0 ? "stty cols " + std::to_string(c.columns) + "; " : "") + "TERM=" + c.term +
        " LC_ALL=C.UTF-8 exec " + buildertest::Quote(MKINSTALLER_PATH) + " --silent -f -o " +
        buildertest::Quote(work_ + "/P.app") + " " + buildertest::Quote(src_ + "/T");
    // script gives the program a pseudo-terminal for its standard streams.
    RunResult run = buildertest::Run({"script", "-qec", command, "/dev/null"}, work_, Env());
    // With -e, script ends with the status of the command it ran. The program's errors go to the
    // pseudo-terminal too, so they are found in run.out.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out, "built ")) << run.out;
    std::u16string text;
    // Decoding fails if a name was cut in the middle of a character. The decoded text also serves
    // for measuring the lines below.
    EXPECT_TRUE(platform::text::DecodeUtf8(run.out, &text)) << "a character was cut: " << run.out;
    if (!c.live) {
      EXPECT_FALSE(Contains(run.out, "\x1b")) << run.out;
      // A bare carriage return would prove nothing, since a terminal usually turns each newline
      // into \r\n. A return directly before the bracket is the mark of a redrawn line.
      EXPECT_FALSE(Contains(run.out, "\r[")) << run.out;
      EXPECT_TRUE(Contains(run.out, "[1/2] ")) << "a plain line per file: " << run.out;
      continue;
    }
    EXPECT_FALSE(Contains(run.out, "[1/2] ")) << "no line per file on a terminal: " << run.out;
    if (c.columns == 0) {
      // The two files hold 300000 + 1 bytes, which shows as 300.0 KB in units of 1000.
      EXPECT_TRUE(Contains(run.out, "\r[2/2 files] 300.0 KB of 300.0 KB, ")) << run.out;
      EXPECT_TRUE(Contains(run.out, "/s, ")) << run.out;
      EXPECT_TRUE(Contains(run.out, " left  ...")) << "the name cut from its start: " << run.out;
      continue;
    }
    // Every redrawn line, from its carriage return to the erasing sequence, stays within
    // the terminal's width less its last column.
    int drawn = 0;
    for (size_t start = text.find(u'\r'); start != std::u16string::npos;
         start = text.find(u'\r', start + 1)) {
      const size_t end = text.find(u"\x1b[K", start);
      // A carriage return with no erasing sequence after it, such as one belonging to a final line
      // end, is not a redrawn line.
      if (end == std::u16string::npos) continue;
      const std::u16string line = text.substr(start + 1, end - start - 1);
      // Width is counted in terminal columns, not in bytes or code units: at most 39 for 40
      // columns and 11 for 12.
      EXPECT_LE(platform::term::DisplayWidth(line), c.columns - 1)
          << platform::text::EncodeUtf8(line);
      ++drawn;
    }
    // Without this, output in which no redrawn line was found would pass, as nothing would have
    // been measured.
    EXPECT_GT(drawn, 0) << run.out;
  }
}

// Five leftover folders stand beside the output: two with nobody holding their lock, one locked,
// one owned by another user where the test can arrange that, and one of a different output. Only
// the first two may go.
TEST_F(TreeAndTrust, WorkFoldersOfKilledBuildsAreRemovedByTheNextBuild) {
  WriteFile(src_ + "/a.txt", "a");
  // Whether a build still runs is its folder's lock, not its process number: "alive"
  // carries a number nobody runs, and this test holds its lock as a running build does.
  std::string dead =
      work_ + "/.K.app.mkinstaller-" + std::to_string(getpid()) + "-0123456789abcdef";
  std::string deadStaging = work_ + "/.K.app.mkinstaller-res-999999999-0123456789abcdef";
  std::string alive = work_ + "/.K.app.mkinstaller-999999999-0123";
  std::string theirs = work_ + "/.K.app.mkinstaller-999999999-4567";
  std::string other = work_ + "/.Other.app.mkinstaller-999999999-0123";
  for (const std::string& folder : {dead, deadStaging, alive, theirs, other}) {
    WriteFile(folder + "/K.app/Contents/half", "x");
  }
  // The lock belongs to this open descriptor. O_CLOEXEC keeps the started builder from inheriting
  // it, so the builder meets the lock as a stranger would.
  int held = open(alive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  // Giving a folder away takes root. Otherwise "theirs" remains an ordinary leftover of the same
  // user, and nothing is claimed about it at the end.
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(Make({"-o", work_ + "/K.app", "-q", "--silent", src_ + "/a.txt"}).status, 0);
  // Closing releases the lock, so it may happen only after the build has looked at the folder.
  close(held);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(deadStaging));
  // Looks for the file inside, not just the folder, so that a folder emptied but left standing is
  // noticed.
  EXPECT_TRUE(fs::exists(alive + "/K.app/Contents/half")) << "a build that still runs keeps it";
  EXPECT_TRUE(fs::exists(other)) << "only leftovers of this output are looked at";
  if (root) {
    EXPECT_TRUE(fs::exists(theirs + "/K.app/Contents/half")) << "another user's stays";
  }
}

// Root builds into a folder anyone may write into (mode 1777) beside a work folder of a
// killed build of its own, which holds a folder anyone may write into; another user
// swaps a folder in there, and an entry of their own under a work folder's name, for
// links to a folder only root may touch, as fast as they can: no build removes
// anything a link leads to.
TEST_F(TreeAndTrust, ACleanupRacedByAnotherUserRemovesNothingOutsideTheWorkFolders) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's loop";
  // Lets the other user pass through to the shared folder; without it the loop could not reach
  // anything it is meant to swap.
  chmod(env_.dir().str().c_str(), 0755);
  WriteFile(src_ + "/a.txt", "a");
  const std::string shared = env_.dir() / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  // mkdir's mode is reduced by the umask, so the exact one is set here. The sticky bit lets users
  // add entries but not rename or remove those of others.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string victim = env_.dir() / "victim";
  for (int i = 0; i < 20; ++i) WriteFile(victim + "/f" + std::to_string(i), "root's");
  // Closed after it has been filled. From here on a missing file can only have been removed by a
  // process with root's rights, such as the builder.
  ASSERT_EQ(chmod(victim.c_str(), 0700), 0);
  auto count = [&] {
    int n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(victim)) n += entry.is_regular_file();
    return n;
  };
  const std::string dead = shared + "/.K.app.mkinstaller-999999999-0123";
  const std::string open = dead + "/open";
  const std::string planted = shared + "/.K.app.mkinstaller-999999999-4567";

  const std::string sub = open + "/sub";
  const std::string aside = open + "/aside";
  // Each round moves the real folder aside, puts links to victim under both names, and undoes it
  // all. The rename comes first because symlink fails on a name in use. Results are ignored, since
  // a build may remove an entry between any two calls.
  testenv::OtherUserLoop other([&] {
    rename(sub.c_str(), aside.c_str());
    symlink(victim.c_str(), sub.c_str());
    symlink(victim.c_str(), planted.c_str());
    unlink(sub.c_str());
    rename(aside.c_str(), sub.c_str());
    unlink(planted.c_str());
  });
  for (int attempt = 0; attempt < 200; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    // The killed build's folder, made while only root may write into it (what is left
    // of the last one first closed to the loop).
    if (fs::is_directory(fs::symlink_status(open))) chmod(open.c_str(), 0755);
    platform::fs::RemoveTree(dead);
    ASSERT_EQ(mkdir(dead.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    // Written while the folder is still 0755. Were it already open to all, the loop could put its
    // link at sub and these files would be created in victim.
    for (int i = 0; i < 5; ++i) WriteFile(open + "/sub/deeper/f" + std::to_string(i), "x");
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    // The output is K.app, so its build looks at both leftover names, dead and planted. --force is
    // needed from the second attempt on.
    RunResult built = Make({"-o", shared + "/K.app", "--force", "-q", "--silent", src_ + "/a.txt"});
    ASSERT_EQ(built.status, 0) << built.err;
    // Counted after each build, so the trace names the attempt in which one of the 20 files was
    // lost.
    ASSERT_EQ(count(), 20);
  }
}

}  // namespace

// What -o does with what its name leads to, inputs that are not regular files, a full disk, the
// lists of --files-from, names with control characters, "--", and the sides resize and thumbnail
// work out for a one-pixel-thin picture.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "batch_program.h"
#include "kit/codecs/picture_files.h"

namespace fs = std::filesystem;

namespace {

// Making device nodes and giving files to another owner need root, so the tests ask this before
// those steps.
bool IsRoot() { return geteuid() == 0; }

// lstat describes the name itself and does not follow a link, so a check on a node or FIFO cannot
// be met by something it points to. If the call fails, the failure is recorded and a zeroed struct
// comes back.
struct stat Facts(const std::string& path) {
    struct stat facts {};
    EXPECT_EQ(lstat(path.c_str(), &facts), 0) << path;
    return facts;
}

// Compares the eight signature bytes at the very start: rfind with position 0 looks nowhere else.
// Empty or shorter contents give false.
bool IsPng(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

}  // namespace

// Each case sets up what the output name leads to, runs the same conversion, then checks the exit
// code, the message and what is left on disk. All cases share one output name, so the folder is
// emptied between them.
TEST_F(BatchProgram, OutputNameIsFollowedRefusedOrStreamedByWhatItLeadsTo) {
    const std::string input = Fixture("in.png", 6, 4);
    struct SCase {
        const char* name;
        std::function<void(const std::string& out)> make;  // makes out and whatever it leads to
        int exitCode;
        // Null when the run should succeed, which skips the message check.
        const char* says;                                   // in the message, when refused
        std::function<void(const std::string& out)> check;  // what there is afterwards
    };
    // The lambdas hold these strings by reference, so they must be declared before the table and
    // live until the loop ends.
    const std::string target = Path("target.png");
    const std::string old = "old picture";
    const SCase cases[] = {
        {"a link to a file replaces the file and stays a link",
         [&](const std::string& out) {
             WriteFile(target, old);
             // The link's target is relative, so it is resolved from the link's own folder,
             // whatever folder the program runs in.
             fs::create_symlink("target.png", out);
         },
         0, nullptr,
         [&](const std::string& out) {
             EXPECT_TRUE(fs::is_symlink(out));
             EXPECT_TRUE(IsPng(ReadFile(target)));
         }},
        {"a link that leads nowhere makes the file it names",
         [&](const std::string& out) { fs::create_symlink("made.png", out); }, 0, nullptr,
         [&](const std::string& out) {
             EXPECT_TRUE(fs::is_symlink(out));
             EXPECT_TRUE(IsPng(ReadFile(Path("made.png"))));
         }},
        {"a file with another hard link is written in place",
         [&](const std::string& out) {
             WriteFile(out, old);
             fs::create_hard_link(out, Path("other name.png"));
         },
         0, nullptr,
         [&](const std::string& out) {
             // Moving a new file over the name would give it a new inode and leave the old picture
             // under the other name. The same inode, two links and a PNG read through the other
             // name show that the existing file was written.
             EXPECT_EQ(Facts(out).st_ino, Facts(Path("other name.png")).st_ino);
             EXPECT_EQ(Facts(out).st_nlink, 2u);
             EXPECT_TRUE(IsPng(ReadFile(Path("other name.png"))));
         }},
        {"a read-only file is refused and kept",
         [&](const std::string& out) {
             WriteFile(out, old);
             // Root can normally write to such a file all the same, so when the tests run as root
             // the refusal has to come from the mode bits, not from a failed open.
             fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         1, "is read-only", [&](const std::string& out) { EXPECT_EQ(ReadFile(out), old); }},
        {"a FIFO is refused without waiting for a reader",
         [&](const std::string& out) { ASSERT_EQ(mkfifo(out.c_str(), 0644), 0); }, 1, "is not a regular file",
         [&](const std::string& out) { EXPECT_TRUE(S_ISFIFO(Facts(out).st_mode)); }},
        {"a link to a FIFO is refused",
         [&](const std::string& out) {
             ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
             fs::create_symlink("pipe", out);
         },
         1, "is not a regular file", [&](const std::string&) { EXPECT_TRUE(S_ISFIFO(Facts(Path("pipe")).st_mode)); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Path("out.png");
        c.make(out);
        // Opening a FIFO for writing waits until a reader appears. Should the program do that,
        // timeout ends it and returns 124, so the case fails on its exit code instead of hanging
        // the suite.
        const SRun run = Run({"convert", input, "-o", out}, {}, "timeout 60 ");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.says) {
            // The message names the path the user typed. For a link to a FIFO that is the link,
            // not the pipe behind it.
            EXPECT_NE(run.err.find("Cannot write " + out + ": it " + c.says), std::string::npos) << run.err;
        }
        // Has to come before the clean-up, which removes the very files it looks at.
        c.check(out);
        // Removes everything but the input, including the captured output, which Run has already
        // read into memory. Removing a link leaves its target alone, but the target is an entry of
        // its own and goes too.
        for (const auto& entry : fs::directory_iterator(m_folder.Path()))
            if (entry.path() != input) fs::remove(entry.path());
    }
}

TEST_F(BatchProgram, DeviceNodesAreRefusedButTheNullDeviceAndTheStandardOutputTakeTheStream) {
    const std::string input = Fixture("in.png", 6, 4);
    // -o - streams the picture; the format comes from the input.
    const SRun streamed = Run({"negative", input, "-o", "-"});
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    // The signature must be the first thing on the standard output, so no message may be printed
    // there ahead of the picture.
    EXPECT_TRUE(IsPng(streamed.out));
    WriteFile(Path("streamed.png"), streamed.out);
    EXPECT_EQ(LoadedPicture(Path("streamed.png")).GetWidth(), 6u);

    // The skip leaves the test at this point. The streaming checks above run for any user, and
    // whatever is added below runs only for root.
    if (!IsRoot()) GTEST_SKIP() << "making device nodes needs root";
    struct SDevice {
        const char* name;
        unsigned major, minor;
        int exitCode;
    } devices[] = {{"null", 1, 3, 0}, {"zero", 1, 5, 1}, {"disk", 7, 0, 1}};
    // The nodes lie in the test's folder, so acceptance cannot rest on the path /dev/null. Null
    // and zero share major number 1 and differ only in the minor, 3 against 5, so the major alone
    // is not enough either.
    for (const SDevice& device : devices) {
        SCOPED_TRACE(device.name);
        const std::string node = Path(device.name);
        ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(device.major, device.minor)), 0);
        // The node's name has no extension to tell the format, so it is given outright.
        const SRun run = Run({"convert", input, "-o", node, "--format", "png"}, {}, "timeout 60 ");
        EXPECT_EQ(run.exitCode, device.exitCode) << run.err;
        if (device.exitCode != 0) {
            EXPECT_NE(run.err.find("it is not a regular file"), std::string::npos) << run.err;
        }
        // The node is still the device it was.
        const struct stat facts = Facts(node);
        EXPECT_TRUE(S_ISCHR(facts.st_mode));
        // Root may replace a node by moving a file over it. Type and device number together show
        // that this did not happen.
        EXPECT_EQ(facts.st_rdev, makedev(device.major, device.minor));
    }
}

TEST_F(BatchProgram, AReplacedFileKeepsItsOwnerGroupAndMode) {
    const std::string input = Fixture("in.png", 6, 4);
    const std::string out = Path("out.png");
    WriteFile(out, "old");
    // Set outright because the mode of a new file depends on the umask. 0640 also differs from the
    // common 0644, so a replacement made with default permissions would be noticed.
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    const bool root = IsRoot();
    if (root) {
        // Only root may give a file away. The numbers need no matching account on the machine.
        ASSERT_EQ(chown(out.c_str(), 4321, 8765), 0);
    }
    const SRun run = Run({"negative", input, "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const struct stat facts = Facts(out);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(facts.st_mode & 07777, 0640u);
    EXPECT_EQ(facts.st_nlink, 1u);
    if (root) {
        EXPECT_EQ(facts.st_uid, 4321u);
        EXPECT_EQ(facts.st_gid, 8765u);
    }
    EXPECT_TRUE(IsPng(ReadFile(out)));
}

TEST_F(BatchProgram, AFullDiskNamesTheOutputAndTheReasonAndKeepsTheOldFile) {
    // A file-size limit fails the writes as a full disk does, whatever the format's encoder.
    CPicture noise(300, 300, 24);
    uint32_t state = 12345;
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 300; ++x) {
            // The arithmetic wraps at 32 bits, and the fixed start gives the same noise in each
            // run. The colours come from the top three bytes, since the low bits of such a
            // generator repeat quickly. Noise hardly compresses, so the packed formats outgrow the
            // limit as well.
            state = state * 1103515245u + 12345u;
            noise.SetPixelColor(x, y, RGB(uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8)));
        }
    const std::string input = Path("noise.png");
    ASSERT_TRUE(SavePicture(noise, input, FORMAT_PNG));
    for (const char* extension : {"png", "jpg", "webp", "tif", "bmp"}) {
        SCOPED_TRACE(extension);
        const std::string out = Path(std::string("out.") + extension);
        WriteFile(out, "old");
        // Going over the file-size limit sends XFSZ, which would kill the program. The empty trap
        // ignores the signal, and that survives exec, so the write fails with "File too large"
        // instead. With exec the program takes the shell's place, and the limit stays with this
        // one child.
        const SRun run = Run({"convert", input, "-o", out}, {}, "trap '' XFSZ; ulimit -f 16; exec ");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(": Cannot write " + out + ": File too large"), std::string::npos) << run.err;
        // The old contents must outlast a write that fails halfway, so the output may not be
        // truncated before the new picture is complete.
        EXPECT_EQ(ReadFile(out), "old");
    }
}

TEST_F(BatchProgram, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
    const std::string fifo = Path("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The extension is that of a picture, so only the file's type can give the folder away.
    fs::create_directory(Path("folder.png"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", fifo, "-o", Path("out.png")}, std::vector<std::string>{"info", fifo},
          std::vector<std::string>{"info", "--palette", fifo}}) {
        // Opening a FIFO for reading waits for a writer, and there is none. The timeout turns such
        // a wait into a wrong exit code.
        const SRun run = Run(args, {}, "timeout 60 ");
        EXPECT_EQ(run.exitCode, 1) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("Cannot open " + fifo + ": it is not a regular file"), std::string::npos) << run.err;
    }
    const SRun folder = Run({"info", Path("folder.png")});
    EXPECT_NE(folder.err.find("it is a folder"), std::string::npos) << folder.err;
}

TEST_F(BatchProgram, FilesFromRefusesLinesNoPathCanBe) {
    const std::string input = Fixture("in.png", 2, 2);
    struct SList {
        const char* name;
        std::string text;
        std::string says;
    } lists[] = {
        {"zeros", std::string(100000, '\0'), "line 1 of the list '" + Path("zeros") + "' holds a NUL byte"},
        {"long", input + "\n" + std::string(5000, 'x') + "\n",
         "line 2 of the list '" + Path("long") + "' is longer than 4096 bytes"},
    };
    for (const SList& list : lists) {
        WriteFile(Path(list.name), list.text);
        const SRun run = Run({"convert", "--files-from", Path(list.name), "-d", Path("out")});
        // A bad list ends with 2, while an input or output that is refused ends with 1.
        EXPECT_EQ(run.exitCode, 2) << list.name;
        EXPECT_NE(run.err.find(list.says), std::string::npos) << run.err;
    }
    if (IsRoot() && kAddressSpaceCanBeLimited) {
        // An endless list: a zero device of the test's own.
        const std::string zero = Path("zero");
        ASSERT_EQ(mknod(zero.c_str(), S_IFCHR | 0444, makedev(1, 5)), 0);
        // The limit is in kilobytes, so about 1 GB. The device never sends a line end, so a reader
        // that gathered the whole line before checking it would run out of memory instead of
        // naming the NUL byte.
        const SRun run = Run({"convert", "--files-from", zero, "-d", Path("out")}, {}, "ulimit -v 1000000; exec ");
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("holds a NUL byte"), std::string::npos) << run.err;
    }
    // A path as long as a path may be still counts.
    WriteFile(Path("good"), "\n" + input + "\n\n");
    // The blank lines around the path must be passed over, not taken as empty names. The test does
    // not create the folder, so that is left to the program.
    EXPECT_EQ(Run({"convert", "--files-from", Path("good"), "-d", Path("out")}).exitCode, 0);
}

TEST_F(BatchProgram, NamesWithControlCharactersArePrintedEscaped) {
    const std::string odd = Path("two\nlines\tand\\.png");
    fs::copy_file(Fixture("in.png", 3, 2), odd);
    const SRun run = Run({"info", odd});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Tabs separate the fields, so a raw tab in the name would shift them. The backslash is
    // doubled so that an escaped line feed cannot be confused with a backslash and an n that are
    // really in the name.
    EXPECT_EQ(run.out.rfind(Path("two\\nlines\\tand\\\\.png") + "\tPNG\t3\t2\t", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);

    const std::string bad = Path("bad\x1b[2J.png");
    // Contents that cannot be decoded send the name through the error messages, the other place
    // where it is printed.
    WriteFile(bad, "not a picture");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", bad}, std::vector<std::string>{"convert", bad, "-o", Path("x.png")}}) {
        const SRun failed = Run(args);
        EXPECT_EQ(failed.exitCode, 1);
        // A raw escape character would let a file name control the terminal; this sequence clears
        // the screen.
        EXPECT_EQ(failed.err.find('\x1b'), std::string::npos) << failed.err;
        EXPECT_NE(failed.err.find(Path("bad\\x1b[2J.png")), std::string::npos) << failed.err;
    }
}

TEST_F(BatchProgram, DoubleDashEndsTheOptions) {
    Fixture("-dash.png", 3, 2);
    const std::string folder = m_folder.Path().string();
    // The name must begin with its dash to look like an option, which a full path would not. So
    // the command changes into the folder itself instead of going through Run.
    const std::string command = "cd " + Quoted(folder) + " && " + Quoted(KESTRIX_BATCH_PROGRAM);
    EXPECT_EQ(std::system((command + " negative -o out.png -- -dash.png").c_str()), 0);
    EXPECT_EQ(LoadedPicture(Path("out.png")).GetWidth(), 3u);
    EXPECT_EQ(std::system((command + " info -- -dash.png >info.txt").c_str()), 0);
    EXPECT_EQ(ReadFile(Path("info.txt")).rfind("-dash.png\tPNG", 0), 0u);
    EXPECT_EQ(std::system((command + " info --palette -- -dash.png >/dev/null").c_str()), 0);
}

TEST_F(BatchProgram, ComputedSidesOfAThinPictureStayWithinOnePixelAndTheLargestSide) {
    // 1 x 20000, and the same turned: 20000 x 1.
    const std::string tall = Fixture("tall.png", 1, 20000);
    // Made by turning the tall picture, so both shapes come from one fixture.
    const std::string wide = Path("wide.png");
    ASSERT_EQ(Run({"rotate-left", tall, "-o", wide}).exitCode, 0);
    struct SCase {
        std::vector<std::string> args;
        uint32_t width, height;
    } cases[] = {
        // 20000 * 50 / 1 would be a million rows: the largest side instead.
        {{"thumbnail", "--width", "50", "--keep-aspect", tall}, 50, kMaxDimension},
        {{"thumbnail", "--width", "50", "--keep-aspect", wide}, 50, 1},
        {{"resize", "--scale", "0.75", wide}, 15000, 1},
        {{"resize", "--scale", "0.5", tall}, 1, 10000},
        {{"resize", "--width", "10", "--keep-aspect", wide}, 10, 1},
        {{"resize", "--height", "100", "--keep-aspect", tall}, 1, 100},
    };
    for (const SCase& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", Path("out.png")});
        const SRun run = Run(args);
        // The cases share out.png, so after a failed run the picture of the case before would be
        // measured. The test stops here instead.
        ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(c.args) << run.err;
        const CPicture out = LoadedPicture(Path("out.png"));
        // A computed side below one pixel becomes 1: the wide picture at width 50 would be 1 * 50
        // / 20000 = 0.0025 rows high.
        EXPECT_EQ(out.GetWidth(), c.width) << testing::PrintToString(c.args);
        EXPECT_EQ(out.GetHeight(), c.height) << testing::PrintToString(c.args);
    }
}

TEST_F(BatchProgram, AProfileWithABadLineOrValueWarnsAndItsGoodLinesCount) {
    const std::string input = Fixture("in.png", 40, 20);
    struct SCase {
        const char* profile;
        const char* says;
        uint32_t width;  // of resize by the remembered factor
    } cases[] = {
        // The bad line goes; the factor after it (a half) is read.
        {"[Vellumcraft]\nm_resize_scale=1\nno equals sign\nm_resize_factor=500\n",
         "is damaged at line 3: no equals sign", 20},
        // Out of range: the default factor, 0.75.
        {"[Vellumcraft]\nm_resize_scale=1\nm_resize_factor=99999999\n",
         "has a value out of range at line 3: m_resize_factor=99999999", 30},
        {"[Vellumcraft]\nm_resize_factor=250\nm_jpeg_quality=99999\n",
         "has a value out of range at line 3: m_jpeg_quality=99999", 10},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.profile);
        const std::string profile = Path("kestrix.ini");
        WriteFile(profile, c.profile);
        const SRun run = Run({"resize", input, "-o", Path("out.png"), "--profile", profile});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The warning must be the first text in the standard error, and the run still succeeds.
        EXPECT_EQ(run.err.rfind("kestrix-batch: warning: The settings file " + profile + " ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(LoadedPicture(Path("out.png")).GetWidth(), c.width);
        // The program only reads the file.
        EXPECT_EQ(ReadFile(profile), c.profile);
        EXPECT_FALSE(fs::exists(profile + ".damaged"));
    }
}

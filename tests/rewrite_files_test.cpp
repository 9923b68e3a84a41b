// Runs on files as users really have them: devices and pipes typed as the path, read-only files,
// links, names near the system's limit, other owners.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "engine_fakes.h"
#include "file_bytes.h"
#include "rewrite_run.h"
#include "temp_folder.h"

namespace tervane {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileSystem;
using test::ReadBytes;
using test::RecordingProgress;
using test::Step;
using test::TempFolder;
using test::WriteBytes;
using Names = std::vector<std::string>;

bool IsReadOnly(const std::string& path) {
  return (fs::status(fs::u8path(path)).permissions() & fs::perms::owner_write) == fs::perms::none;
}

void MakeReadOnly(const std::string& path) {
  fs::permissions(fs::u8path(path),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// Anything but a regular file is refused at the open test, at once and without touching a thing.
TEST(RewriteFilesTest, RefusesAnythingButARegularFile) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), "TIMER=500\r\n");
  Names names_before = {"world.scp"};
  std::vector<std::string> paths = {dir.File("")};  // the folder itself
#ifdef _WIN32
  // Names the system keeps for devices, with or without an extension.
  for (const char* name : {"nul.scp", "NUL", "com1", "COM1.scp", "aux", "aux.txt", "con"}) {
    paths.push_back(dir.File(name));
  }
  paths.emplace_back("COM1");
  paths.push_back(dir.File("con\\world.scp"));  // a device name as a folder
  paths.emplace_back("\\\\.\\pipe\\tervane-no-such-pipe");
#else
  paths.emplace_back("/dev/null");
  paths.emplace_back("/dev/zero");
  // A pipe that nobody writes to: opening it for reading would wait for ever.
  ASSERT_EQ(::mkfifo(dir.File("pipe.scp").c_str(), 0600), 0);
  paths.push_back(dir.File("pipe.scp"));
  names_before = {"pipe.scp", "world.scp"};
#endif
  for (const std::string& path : paths) {
    RecordingProgress progress;
    const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);
    EXPECT_EQ(outcome, RunOutcome::Failed("Файл не найден", false)) << path;
    EXPECT_TRUE(progress.events.empty()) << path;
  }
  EXPECT_EQ(dir.Names(), names_before);
}

// The checks a preview makes answer from the system and write nothing.
TEST(RewriteFilesTest, ChecksThatWriteNothing) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();

  EXPECT_TRUE(fs->CanHold(path, 1000).ok());
  const FsStatus full = fs->CanHold(path, std::uint64_t{1} << 62);
  EXPECT_FALSE(full.ok());
  EXPECT_FALSE(full.message.empty());
  EXPECT_TRUE(fs->CanTakeName(path).ok());
  EXPECT_TRUE(fs->CanTakeName(dir.File("new.scp")).ok());
  EXPECT_FALSE(fs->CanTakeName(dir.File("missing/new.scp")).ok());
  EXPECT_TRUE(fs->CanKeepOwner(path).ok());
  EXPECT_EQ(dir.Names(), Names{"world.scp"});
}

// A save with other names (hard links) is rewritten at its own name; the other names keep the
// former content, and the run says nothing of them.
TEST(RewriteFilesTest, HardLinkedSaveIsSplit) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  fs::create_hard_link(fs::u8path(path), dir.path() / "copy.scp");
  std::optional<FileInfo> info;
  ASSERT_TRUE(MakeSystemFileSystem()->Identify(path, info).ok());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->names, 2u);
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone);
  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("copy.scp")), "TIMER=500\r\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=500\r\n");
}

// A read-only save is rewritten and stays read-only; a read-only old backup is replaced.
TEST(RewriteFilesTest, ReadOnlySaveAndReadOnlyOldBackup) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  for (int run = 0; run < 2; ++run) {
    WriteBytes(path, "TIMER=500\r\n");
    MakeReadOnly(path);
    RecordingProgress progress;

    const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone) << "run " << run << ": " << outcome.text;
    EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
    EXPECT_TRUE(IsReadOnly(path)) << "run " << run;
    EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=500\r\n");
    EXPECT_EQ(dir.Names(), run == 0 ? (Names{"world.bak", "world.scp"})
                                    : (Names{"world backups", "world.bak", "world.scp"}))
        << "run " << run;
    // The second run finds a read-only old backup.
    fs::permissions(fs::u8path(path), fs::perms::owner_write, fs::perm_options::add);
    fs::remove(fs::u8path(path));
  }
}

// A name near the system's limit whose backup name fits is rewritten: the temporary names do not
// grow with it.
TEST(RewriteFilesTest, NameNearTheSystemLimit) {
  TempFolder dir;
  const std::string name = std::string(246, 'n') + ".scp";  // 250 bytes; the backup takes 250
  const std::string path = dir.File(name);
  WriteBytes(path, "TIMER=500\r\n");
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  ASSERT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File(std::string(246, 'n') + ".bak")), "TIMER=500\r\n");
  EXPECT_EQ(dir.Names().size(), 2u);
}

// True when the system here lets a test make symbolic links.
bool MakeLink(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error && fs::is_symlink(link);
}

// A link is followed: the file it leads to is rewritten and gets its backup beside it, under its
// own name; the link stays a link.
TEST(RewriteFilesTest, FollowsALinkToTheSave) {
  TempFolder dir;
  fs::create_directory(dir.path() / "real");
  const std::string target = dir.File("real/world.scp");
  WriteBytes(target, "TIMER=500\r\n");
  if (!MakeLink(dir.path() / "real" / "world.scp", dir.path() / "link.scp")) {
    GTEST_SKIP() << "no symbolic links here";
  }
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(dir.File("link.scp"), RunSettings{}, progress);

  ASSERT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.scp"));
  EXPECT_EQ(ReadBytes(target), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("real/world.bak")), "TIMER=500\r\n");
  EXPECT_EQ(dir.Names(), (Names{"link.scp", "real"}));
  EXPECT_EQ(progress.log.front(), "Октрыли файл: " + dir.File("link.scp") + "...");
}

// An old backup that is a link, dangling or not, is an old backup like any other.
TEST(RewriteFilesTest, ReplacesAnOldBackupThatIsALink) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(dir.File("elsewhere.txt"), "unrelated");
  for (const char* target : {"missing.txt", "elsewhere.txt"}) {
    WriteBytes(path, "TIMER=500\r\n");
    fs::remove(dir.path() / "world.bak");
    if (!MakeLink(dir.path() / target, dir.path() / "world.bak")) {
      GTEST_SKIP() << "no symbolic links here";
    }
    RecordingProgress progress;

    const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

    ASSERT_EQ(outcome.kind, RunOutcome::Kind::kDone) << target << ": " << outcome.text;
    EXPECT_FALSE(fs::is_symlink(dir.path() / "world.bak")) << target;
    EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=500\r\n") << target;
    EXPECT_EQ(ReadBytes(dir.File("elsewhere.txt")), "unrelated") << target;
    EXPECT_EQ(dir.Names(), (Names{"elsewhere.txt", "world.bak", "world.scp"})) << target;
  }
}

// A save of several times the step at which the new file is flushed while it is written: the
// flushes on their own thread leave the new file whole, and nothing else beside it.
TEST(RewriteFilesTest, SaveLargerThanTheFlushStep) {
  TempFolder dir;
  std::string save, rewritten;
  std::int64_t replaced = 0;
  const std::string comment = "; " + std::string(200, '-') + "\r\n";
  for (int i = 0; save.size() < 24'000'000; ++i) {
    const std::string section = "[AREA " + std::to_string(i) + "]\r\n" + comment;
    save += section;
    rewritten += section;
    if (i % 50 == 0) {
      const int value = i / 50 % 300;
      save += "TIMER=" + std::to_string(value) + "\r\n";
      rewritten += value > 100 ? "TIMER=1\r\n" : "TIMER=" + std::to_string(value) + "\r\n";
      replaced += value > 100 ? 1 : 0;
    }
  }
  const std::string file = dir.File("world.scp");
  WriteBytes(file, save);
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(file, RunSettings{}, progress);

  ASSERT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
  EXPECT_EQ(outcome.replacements, replaced);
  EXPECT_TRUE(ReadBytes(file) == rewritten);
  EXPECT_TRUE(ReadBytes(dir.File("world.bak")) == save);
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
}

#ifndef _WIN32
// A file named one space gets its backup from its own name, never the unrelated ".bak".
TEST(RewriteFilesTest, FileNamedOneSpace) {
  TempFolder dir;
  WriteBytes(dir.File(" "), "TIMER=500\r\n");
  WriteBytes(dir.File(".bak"), "unrelated");
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(" ", RunSettings{}, progress);

  fs::current_path(before);
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
  EXPECT_EQ(ReadBytes(dir.File(" ")), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File(" .bak")), "TIMER=500\r\n");
  EXPECT_EQ(ReadBytes(dir.File(".bak")), "unrelated");
}

// Running as root does not hand a user's save to root.
TEST(RewriteFilesTest, KeepsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  EXPECT_EQ(outcome, RunOutcome::Done(1));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
}

// The content of a private save is never readable by others, not even while it is written.
TEST(RewriteFilesTest, TemporaryFileIsPrivateUntilItTakesTheFileMode) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  ::umask(022);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::vector<mode_t> temp_modes;
  FaultyFileSystem fs({{Step::kCommit, 1, [&] {
                          for (const std::string& name : dir.Names()) {
                            struct stat status {};
                            if (name.rfind("~tervane-", 0) == 0 &&
                                ::stat(dir.File(name).c_str(), &status) == 0) {
                              temp_modes.push_back(status.st_mode & 0777);
                            }
                          }
                        }}});
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  EXPECT_EQ(outcome, RunOutcome::Done(1));
  EXPECT_EQ(temp_modes, (std::vector<mode_t>{0600}));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}
#endif

}  // namespace
}  // namespace tervane

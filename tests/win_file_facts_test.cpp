// What the Windows file system's numbers mean (a file's kind, which errors pass, a file's
// identity), checked as tables on any machine; and runs on a file system that gives no identity.
#include "win_file_facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <ios>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "file_bytes.h"
#include "file_names.h"
#include "forwarding_file_system.h"
#include "rewrite_run.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using namespace win_facts;
using test::ReadBytes;
using test::RecordingProgress;
using test::TempFolder;
using test::WriteBytes;

constexpr std::uint32_t kReadOnly = 0x1;
constexpr std::uint32_t kArchive = 0x20;
constexpr std::uint32_t kOffline = 0x1000;
constexpr std::uint32_t kRecallOnDataAccess = 0x400000;
constexpr std::uint32_t kTagCloud = 0x9000001A;  // a synced folder's file, downloaded
constexpr std::uint32_t kTagCloudPlaceholder = 0x9000601A;
constexpr std::uint32_t kTagCompressed = 0x80000017;  // compressed by the system (WOF)
constexpr std::uint32_t kTagDeduplicated = 0x80000013;
constexpr std::uint32_t kTagAppExecLink = 0x8000001B;

struct KindCase {
  std::string name;
  std::uint32_t attributes;
  std::uint32_t tag;
  bool on_disk;
  FileKind kind;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class KindOfTest : public testing::TestWithParam<KindCase> {};

TEST_P(KindOfTest, TellsLinksFromFilesThatOnlyCarryATag) {
  const KindCase& c = GetParam();
  EXPECT_EQ(KindOf(c.attributes, c.tag, c.on_disk), c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, KindOfTest,
    testing::Values(KindCase{"PlainFile", kArchive, 0, true, FileKind::kRegular},
                    KindCase{"ReadOnlyFile", kReadOnly | kArchive, 0, true, FileKind::kRegular},
                    KindCase{"Folder", kAttributeDirectory, 0, true, FileKind::kDirectory},
                    KindCase{"SymbolicLinkToFile", kAttributeReparsePoint | kArchive,
                             kTagSymbolicLink, true, FileKind::kSymbolicLink},
                    KindCase{"SymbolicLinkToFolder", kAttributeReparsePoint | kAttributeDirectory,
                             kTagSymbolicLink, true, FileKind::kSymbolicLink},
                    KindCase{"Junction", kAttributeReparsePoint | kAttributeDirectory,
                             kTagMountPoint, true, FileKind::kSymbolicLink},
                    KindCase{"CloudFileOnDisk", kAttributeReparsePoint | kArchive, kTagCloud, true,
                             FileKind::kRegular},
                    KindCase{"CloudPlaceholder",
                             kAttributeReparsePoint | kArchive | kOffline | kRecallOnDataAccess,
                             kTagCloudPlaceholder, true, FileKind::kRegular},
                    KindCase{"CloudFolder", kAttributeReparsePoint | kAttributeDirectory, kTagCloud,
                             true, FileKind::kDirectory},
                    KindCase{"CompressedExecutable", kAttributeReparsePoint | kArchive,
                             kTagCompressed, true, FileKind::kRegular},
                    KindCase{"DeduplicatedFile", kAttributeReparsePoint | kArchive,
                             kTagDeduplicated, true, FileKind::kRegular},
                    KindCase{"AppExecutionAlias", kAttributeReparsePoint | kArchive,
                             kTagAppExecLink, true, FileKind::kRegular},
                    // A tag without the attribute is what a call that could not read one leaves.
                    KindCase{"TagWithoutAttribute", kArchive, kTagSymbolicLink, true,
                             FileKind::kRegular},
                    KindCase{"Device", kArchive, 0, false, FileKind::kOther},
                    KindCase{"DeviceWithTag", kAttributeReparsePoint, kTagSymbolicLink, false,
                             FileKind::kOther}),
    [](const testing::TestParamInfo<KindCase>& param_info) { return param_info.param.name; });

TEST(TransientErrorTest, OnlyAnswersOfAFileHeldForAMomentPass) {
  struct Case {
    std::uint32_t error;
    std::uint32_t nt_status;
    bool transient;
  };
  const Case cases[] = {
      {32, 0xC0000043, true},  // sharing violation
      {33, 0xC0000054, true},  // lock violation
      {303, 0, true},          // delete pending
      {391, 0, true},          // a cloud file that the sync client holds
      {1175, 0, true},         // the replaced file could not be removed
      {1176, 0, true},         // the replacement could not be moved
      {5, 0xC0000056, true},   // access denied for a file whose deletion is pending
      {5, 0xC0000022, false},  // access denied: a plain refusal
      {5, 0, false},          {0, 0, false}, {2, 0, false},  // file not found
      {3, 0, false},                                         // path not found
      {80, 0, false},                                        // file exists
      {112, 0, false},                                       // disk full
      {183, 0, false},                                       // already exists
      {1177, 0, false},  // the file went to the backup name: not the same state again
      {1392, 0, false},  // the file is corrupt
      {1785, 0, false},  // the disk is unrecognised
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTransientError(c.error, c.nt_status), c.transient)
        << c.error << " with status " << std::hex << c.nt_status;
  }
}

TEST(OwnerTest, NewFileKeepsGetsOrRefusesTheSavesOwner) {
  using enum OwnerVolume;
  using enum SaveOwner;
  using enum OwnerAction;
  struct Case {
    std::string name;
    OwnerCase owner_case;
    OwnerAction action;
  };
  const Case cases[] = {
      {"OwnSave", {kLocal, kSameAsNewFile, false}, kKeep},
      {"OwnSaveElevatedNewFileOfAdministrators", {kLocal, kRunningUser, true}, kSet},
      {"AnotherAccountsSave", {kLocal, kOtherAccount, false}, kRefuse},
      {"AnotherAccountsSaveElevated", {kLocal, kOtherAccount, true}, kSet},
      {"InstallersSave", {kLocal, kAdministrators, false}, kKeep},
      {"InstallersSaveElevated", {kLocal, kAdministrators, true}, kSet},
      {"SaveOwnedByEveryone", {kLocal, kEveryone, false}, kKeep},
      {"FatOrExfat", {kKeepsNone, kOtherAccount, false}, kKeep},
      {"ShareThatGivesTheSavesOwner", {kNetwork, kSameAsNewFile, false}, kKeep},
      {"ShareThatGivesAnotherOwner", {kNetwork, kOtherAccount, false}, kRefuse},
      {"ShareThatGivesAnotherOwnerElevated", {kNetwork, kOtherAccount, true}, kRefuse},
      {"ShareOwnSaveAnotherOwner", {kNetwork, kRunningUser, false}, kSet},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideOwner(c.owner_case), c.action) << c.name;
}

TEST(IdsSurviveRenameTest, FatVolumesMoveIdsOnRename) {
  struct Case {
    const wchar_t* file_system;
    bool survive;
  };
  const Case cases[] = {{L"NTFS", true},   {L"ReFS", true},   {L"FAT", false},
                        {L"FAT32", false}, {L"exFAT", false}, {L"EXFAT", false},
                        {L"vfat", false},  {L"", true},       {L"FAT32X", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(IdsSurviveRename(c.file_system), c.survive)
        << std::string(c.file_system, c.file_system + std::wcslen(c.file_system));
  }
}

TEST(IdentityTest, TakesTheLongIdElseTheIndexElseNone) {
  struct Case {
    std::string name;
    FileIds ids;
    Identity identity;
  };
  FileIds long_id;
  long_id.id128 = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
  long_id.index = 77;
  FileIds low_half_only;
  low_half_only.id128 = {0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  FileIds index_only;  // no long id: an old system, or a file system without one
  index_only.index = 0x1234;
  const FileIds none;
  const Case cases[] = {
      {"LongId", long_id, {0x0201, 0x0900000000000000, true}},
      {"LongIdOfAnNtfsFile", low_half_only, {0x2A, 0, true}},
      {"IndexOnly", index_only, {0x1234, 0, true}},
      {"Neither", none, {0, 0, false}},
  };
  for (const Case& c : cases) {
    const Identity identity = IdentityOf(c.ids);
    EXPECT_EQ(identity.low, c.identity.low) << c.name;
    EXPECT_EQ(identity.high, c.identity.high) << c.name;
    EXPECT_EQ(identity.known, c.identity.known) << c.name;
  }
}

// The machine's file system, as one that gives no file an identity (a remote desktop's drive).
class NoIdentityFileSystem final : public ForwardingFileSystem {
 public:
  NoIdentityFileSystem() : ForwardingFileSystem(MakeSystemFileSystem()) {}

  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override {
    std::unique_ptr<InputFile> real;
    FsStatus status = next().OpenRead(path, real);
    if (status.ok()) file = std::make_unique<Input>(std::move(real));
    return status;
  }
  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override {
    FsStatus status = next().LockRuns(path, lock, locked);
    Forget(locked);
    return status;
  }
  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override {
    FsStatus status = next().Identify(path, info);
    if (info) Forget(*info);
    return status;
  }

 private:
  static void Forget(FileInfo& info) {
    info.index = 0;
    info.identity_known = false;
  }
  class Input final : public InputFile {
   public:
    explicit Input(std::unique_ptr<InputFile> real) : real_(std::move(real)) {}
    FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
      return real_->Read(buffer, capacity, got);
    }
    FsStatus Describe(FileInfo& info) override {
      FsStatus status = real_->Describe(info);
      Forget(info);
      return status;
    }

   private:
    std::unique_ptr<InputFile> real_;
  };
};

constexpr std::string_view kSave = "[WORLD 1]\r\nTIMER=500\r\n";
constexpr std::string_view kRewritten = "[WORLD 1]\r\nTIMER=1\r\n";

// Without identities, a second name of the file at the backup name is never taken for the file:
// it is not deleted as a leftover and does not stop the run, and no copy is lost.
TEST(NoIdentityTest, RunsKeepEveryCopyAndNeverTakeTwoNamesForOne) {
  for (const bool with_temp : {false, true}) {
    SCOPED_TRACE(with_temp ? "beside a temporary file" : "alone");
    TempFolder dir;
    const std::string path = dir.File("world.scp");
    const std::string backup = BackupPath(path);
    WriteBytes(path, kSave);
    std::filesystem::create_hard_link(std::filesystem::u8path(path),
                                      std::filesystem::u8path(backup));
    if (with_temp) WriteBytes(WorkNamesFor(path).temp, "partial");
    NoIdentityFileSystem fs;
    RecordingProgress progress;

    EXPECT_EQ(FileExecute(path, RunSettings{}, progress, fs), RunOutcome::Done(1));

    for (const std::string& line : progress.log) {
      EXPECT_EQ(line.find("вторым именем"), std::string::npos) << line;
    }
    EXPECT_EQ(ReadBytes(path), kRewritten);
    EXPECT_EQ(ReadBytes(backup), kSave);
  }
}

}  // namespace
}  // namespace tervane

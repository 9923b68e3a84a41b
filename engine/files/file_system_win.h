// What the parts of the file system on Windows share (file_system_win.cpp, the claim's locks in
// file_system_claim_win.cpp, the owner check in file_system_owner_win.cpp, the names in
// file_names_win.cpp): the path forms and the mapping of the system's errors. Windows only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "file_system.h"
#include "handles_win.h"

namespace tervane::win_fs {

// The absolute form of a path, or the path itself when the system cannot make one.
std::wstring FullPath(const std::wstring& wide);

// A path the W functions take at any length: a long path's absolute form with the \\?\ prefix.
std::wstring SystemPath(const std::string& utf8);

// The path as a person would type it: the \\?\ (or \\?\UNC\) prefix dropped.
std::wstring WithoutLongPrefix(const std::wstring& path);

// The path as a person would type it, in UTF-8: without the prefix where it is short enough.
std::string PersonPath(const std::wstring& path);

// A failed call's error, with the NT status behind it, taken right after the call.
struct SystemError {
  DWORD code = 0;
  DWORD nt_status = 0;
};

// The error of the thread's last failed call.
SystemError LastSystemError();

// The failure of an error, of the kind the run tells apart (not found, exists, transient, other),
// with the system's text.
FsStatus ErrorStatus(SystemError error);

// An error that no call gave, but the program's own judgement.
FsStatus ErrorStatus(DWORD code);

// The failure of the thread's last failed call.
FsStatus LastError();

// The path of the file that path finally leads to, through every link, in the \\?\ form; fails
// with the system's error.
FsStatus FinalPath(const std::wstring& path, std::wstring& final_path);

// Ok where the call succeeded, else its failure.
FsStatus Done(BOOL succeeded);

// Takes the claim of runs on file (open for reading, described as locked, at path): a lock on the
// claim byte, or where the file system keeps no byte-range locks, a named mutex. Fails with kBusy
// where another run holds it, else with the system's error.
FsStatus LockClaimByte(UniqueFile file, const std::string& path, const FileInfo& locked,
                       std::unique_ptr<RunLock>& lock);

// Whether a file this process makes in the file's place can be given the owner of file (open with
// READ_CONTROL), as far as it can be told before that file exists (network: on a share, where the
// server sets owners): fails with kOther and the owner named where another account owns it, else
// with the system's error.
FsStatus CanKeepOwnerOf(HANDLE file, bool network);

// The access list (DACL) of a file, kept to be compared with, and given to, the file that takes its
// place: ReplaceFileW passes it on only where it may write the replacement's list, and says nothing
// where it did not.
struct AccessList {
  std::vector<unsigned char> descriptor;  // self-relative, the list alone; empty where not read
  std::wstring text;                      // the list in the system's own notation
};

// The access list of the file at path; empty where it cannot be read (a volume without lists).
AccessList AccessListOf(const std::wstring& path);

// Whether the file at path has the access list kept (or none was kept); gives it that list where
// not. False where the file neither has it nor can take it.
bool KeepAccessList(const AccessList& kept, const std::wstring& path);

// Gives the file this process made at new_file the owner of file (open with READ_CONTROL), where
// they differ and the token may (win_facts::DecideOwner); fails with kOther and both owners named
// where it may not, else with the system's error.
FsStatus GiveOwnerOf(HANDLE file, const std::wstring& new_file, bool network);

}  // namespace tervane::win_fs

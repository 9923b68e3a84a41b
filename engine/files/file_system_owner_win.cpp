// Whether a run may replace a file on Windows without passing it from its owner to another
// account, the owner its new file is given (the decisions are win_facts::DecideOwner's), and the
// access list it keeps.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "file_system_win.h"
#include "handles_win.h"
#include "run_texts.h"
#include "utf16_win.h"
#include "win_file_facts.h"

namespace tervane::win_fs {

namespace {

// A block the system allocated with LocalAlloc.
struct LocalTraits {
  using Type = HLOCAL;
  static Type Empty() { return nullptr; }
  static void Close(Type block) { ::LocalFree(block); }
};
using UniqueLocal = UniqueAny<LocalTraits>;

// A security identifier, copied into a buffer of its own; empty where none was told.
using Sid = std::vector<unsigned char>;
PSID SidOf(Sid& sid) { return sid.empty() ? nullptr : sid.data(); }

Sid CopyOf(PSID sid) {
  if (!sid) return {};
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return Sid(bytes, bytes + ::GetLengthSid(sid));
}

// One piece of what this process's token holds (TokenUser, TokenOwner, TokenElevation), in a
// buffer of its size.
FsStatus TokenPart(TOKEN_INFORMATION_CLASS part, std::vector<unsigned char>& content) {
  HANDLE token_handle = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token_handle)) return LastError();
  const UniqueHandle token(token_handle);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), part, nullptr, 0, &size);
  if (size == 0) return LastError();
  content.resize(size);
  return Done(::GetTokenInformation(token.get(), part, content.data(), size, &size));
}

// What a run needs of its token: its user, the default owner of what it makes, its elevation.
struct TokenFacts {
  Sid user;
  Sid default_owner;
  bool elevated = false;
};

FsStatus TokenFactsOf(TokenFacts& facts) {
  std::vector<unsigned char> user, owner, elevation;
  if (FsStatus status = TokenPart(TokenUser, user); !status.ok()) return status;
  if (FsStatus status = TokenPart(TokenOwner, owner); !status.ok()) return status;
  facts.user = CopyOf(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
  facts.default_owner = CopyOf(reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner);
  facts.elevated = TokenPart(TokenElevation, elevation).ok() &&
                   reinterpret_cast<const TOKEN_ELEVATION*>(elevation.data())->TokenIsElevated;
  return FsStatus::Ok();
}

// The owner of an open file (opened with READ_CONTROL); empty where the system tells none.
FsStatus OwnerOf(HANDLE file, Sid& owner) {
  PSID found = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &found,
                                        nullptr, nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return ErrorStatus(error);
  const UniqueLocal descriptor_owner(descriptor);
  owner = CopyOf(found);
  return FsStatus::Ok();
}

// The kind of volume an open file is on, for the owners it keeps.
win_facts::OwnerVolume VolumeOf(HANDLE file, bool network) {
  DWORD flags = 0;
  if (::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
      !(flags & FILE_PERSISTENT_ACLS)) {
    return win_facts::OwnerVolume::kKeepsNone;
  }
  return network ? win_facts::OwnerVolume::kNetwork : win_facts::OwnerVolume::kLocal;
}

// The save's owner against the new file's.
win_facts::SaveOwner SaveOwnerOf(Sid& save, Sid& new_file, TokenFacts& token) {
  using win_facts::SaveOwner;
  if (save.empty() || (!new_file.empty() && ::EqualSid(SidOf(save), SidOf(new_file)))) {
    return SaveOwner::kSameAsNewFile;
  }
  if (::IsWellKnownSid(SidOf(save), WinWorldSid)) return SaveOwner::kEveryone;
  if (::EqualSid(SidOf(save), SidOf(token.user))) return SaveOwner::kRunningUser;
  if (::IsWellKnownSid(SidOf(save), WinBuiltinAdministratorsSid)) return SaveOwner::kAdministrators;
  return SaveOwner::kOtherAccount;
}

// An account in words ("PC\\Name"), or empty where the system cannot tell it.
std::string AccountName(PSID sid) {
  wchar_t name[256] = {}, domain[256] = {};
  DWORD name_size = 256, domain_size = 256;
  SID_NAME_USE use{};
  if (!sid || !::LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) {
    return {};
  }
  return WideToUtf8(domain_size > 0 ? std::wstring(domain) + L"\\" + name : name);
}

// Why another account's file is refused before anything is written, in words.
FsStatus OwnerRefusal(PSID owner) {
  const std::string account = AccountName(owner);
  return FsStatus::Fail(FsErrc::kOther, (account.empty() ? std::string(kOwnedByAnotherAccount)
                                                         : std::string(kOwnedByAccount) + account) +
                                            std::string(kRunAsAnother));
}

// Why the new file cannot take the file's name, with both owners named.
FsStatus NewOwnerRefusal(PSID owner, PSID new_owner) {
  const std::string account = AccountName(owner), new_account = AccountName(new_owner);
  return FsStatus::Fail(FsErrc::kOther,
                        (account.empty() ? std::string(kOwnedByAnotherAccount)
                                         : std::string(kOwnedByAccount) + account) +
                            (new_account.empty() ? std::string(kNewFileOwnedByAnother)
                                                 : std::string(kNewFileOwnedBy) + new_account));
}

// Turns on the privilege to give a file any owner, which an elevated token holds but keeps off.
void EnableRestorePrivilege() {
  HANDLE token_handle = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token_handle)) return;
  const UniqueHandle token(token_handle);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (::LookupPrivilegeValueW(nullptr, SE_RESTORE_NAME, &privileges.Privileges[0].Luid)) {
    ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
  }
}

FsStatus SetOwner(HANDLE file, PSID owner, bool elevated) {
  DWORD error = ::SetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr,
                                  nullptr, nullptr);
  if (error == ERROR_INVALID_OWNER && elevated) {
    EnableRestorePrivilege();
    error = ::SetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr,
                              nullptr, nullptr);
  }
  return error == ERROR_SUCCESS ? FsStatus::Ok() : ErrorStatus(error);
}

}  // namespace

FsStatus CanKeepOwnerOf(HANDLE file, bool network) {
  Sid owner;
  if (FsStatus status = OwnerOf(file, owner); !status.ok()) return status;
  TokenFacts token;
  if (FsStatus status = TokenFactsOf(token); !status.ok()) return status;
  // The new file does not exist yet: locally it gets the token's default owner; on a share the
  // server decides, which only the new file itself tells (GiveOwnerOf).
  Sid predicted = network ? owner : token.default_owner;
  const win_facts::OwnerCase owner_case{VolumeOf(file, network),
                                        SaveOwnerOf(owner, predicted, token), token.elevated};
  if (win_facts::DecideOwner(owner_case) != win_facts::OwnerAction::kRefuse) return FsStatus::Ok();
  return OwnerRefusal(SidOf(owner));
}

FsStatus GiveOwnerOf(HANDLE file, const std::wstring& new_file, bool network) {
  Sid owner, new_owner;
  if (FsStatus status = OwnerOf(file, owner); !status.ok()) return status;
  const UniqueFile made(::CreateFileW(new_file.c_str(), READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  if (!made) return LastError();
  if (FsStatus status = OwnerOf(made.get(), new_owner); !status.ok()) return status;
  TokenFacts token;
  if (FsStatus status = TokenFactsOf(token); !status.ok()) return status;
  const win_facts::OwnerCase owner_case{VolumeOf(file, network),
                                        SaveOwnerOf(owner, new_owner, token), token.elevated};
  switch (win_facts::DecideOwner(owner_case)) {
    case win_facts::OwnerAction::kKeep:
      return FsStatus::Ok();
    case win_facts::OwnerAction::kRefuse:
      return NewOwnerRefusal(SidOf(owner), SidOf(new_owner));
    case win_facts::OwnerAction::kSet:
      break;
  }
  const UniqueFile settable(::CreateFileW(new_file.c_str(), READ_CONTROL | WRITE_OWNER,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
  if (settable && SetOwner(settable.get(), SidOf(owner), token.elevated).ok()) {
    return FsStatus::Ok();
  }
  return NewOwnerRefusal(SidOf(owner), SidOf(new_owner));
}

AccessList AccessListOf(const std::wstring& path) {
  AccessList list;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return list;
  }
  const UniqueLocal descriptor_owner(descriptor);
  wchar_t* text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return list;
  }
  const UniqueLocal text_owner(text);
  const auto* bytes = static_cast<const unsigned char*>(descriptor);
  list.descriptor.assign(bytes, bytes + ::GetSecurityDescriptorLength(descriptor));
  list.text = text;
  return list;
}

bool KeepAccessList(const AccessList& kept, const std::wstring& path) {
  if (kept.descriptor.empty() || AccessListOf(path).text == kept.text) return true;
  auto* descriptor = const_cast<unsigned char*>(kept.descriptor.data());
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorControl(descriptor, &control, &revision) ||
      !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present) {
    return false;
  }
  // Protected where the file's list was: inherited entries then stay as they were copied.
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
  std::wstring name = path;
  if (::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  return AccessListOf(path).text == kept.text;
}

}  // namespace tervane::win_fs

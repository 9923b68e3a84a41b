// Whether a run may replace a file on Windows without passing it from its owner to this account.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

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

// One piece of what this process's token holds (TokenUser, TokenOwner), in a buffer of its size.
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

// Whether sid is this process's user or the default owner of what it creates: the owners a file
// this process creates can have.
FsStatus IsOwnSid(PSID sid, bool& own) {
  std::vector<unsigned char> user, default_owner;
  if (FsStatus status = TokenPart(TokenUser, user); !status.ok()) return status;
  if (FsStatus status = TokenPart(TokenOwner, default_owner); !status.ok()) return status;
  own = ::EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid) ||
        ::EqualSid(sid, reinterpret_cast<const TOKEN_OWNER*>(default_owner.data())->Owner);
  return FsStatus::Ok();
}

// Why another account's file is refused, in words: the account's name where the system can tell
// it ("PC\\Name").
std::string OwnerRefusal(PSID owner) {
  wchar_t name[256] = {}, domain[256] = {};
  DWORD name_size = 256, domain_size = 256;
  SID_NAME_USE use{};
  if (!::LookupAccountSidW(nullptr, owner, name, &name_size, domain, &domain_size, &use)) {
    return std::string(kOwnedByAnotherAccount) + std::string(kRunAsAnother);
  }
  const std::wstring account = domain_size > 0 ? std::wstring(domain) + L"\\" + name : name;
  return std::string(kOwnedByAccount) + WideToUtf8(account) + std::string(kRunAsAnother);
}

}  // namespace

FsStatus CanKeepOwnerOf(HANDLE file) {
  win_facts::OwnerFacts facts;
  DWORD volume_flags = 0;
  if (::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &volume_flags, nullptr,
                                      0)) {
    facts.volume_keeps_owners = (volume_flags & FILE_PERSISTENT_ACLS) != 0;
  }
  if (!facts.volume_keeps_owners) return FsStatus::Ok();
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                        nullptr, nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return ErrorStatus(error);
  const UniqueLocal descriptor_owner(descriptor);
  facts.owner_given = owner != nullptr;
  if (owner) {
    facts.owner_is_everyone = ::IsWellKnownSid(owner, WinWorldSid) != FALSE;
    if (FsStatus status = IsOwnSid(owner, facts.owner_is_own); !status.ok()) return status;
    BOOL member = FALSE;
    facts.owner_is_own_group = ::CheckTokenMembership(nullptr, owner, &member) && member;
  }
  if (win_facts::MayTakeOwnersFile(facts)) return FsStatus::Ok();
  return FsStatus::Fail(FsErrc::kOther, OwnerRefusal(owner));
}

}  // namespace tervane::win_fs

// Starting a program from a Windows test, where the tests run under Wine.
#pragma once

#include <windows.h>

#include <cstdio>

namespace tervane::test {

// Calls start, a call of CreateProcessW, and gives what it gave. Under Wine a new process now and
// then ends at its very start (scripts/test-windows.sh runs a test program that ends so once more);
// CreateProcessW then fails with ERROR_INTERNAL_ERROR, and is called once more, said on standard
// error so that a start that fails run after run shows. GetLastError stays that of the last call.
template <typename Start>
BOOL StartProcess(Start start) {
  if (start()) return TRUE;
  if (::GetLastError() != ERROR_INTERNAL_ERROR) return FALSE;
  std::fputs("A new process ended at its start (ERROR_INTERNAL_ERROR); started once more.\n",
             stderr);
  return start();
}

}  // namespace tervane::test

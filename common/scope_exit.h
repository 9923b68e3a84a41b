// Runs a clean-up when the scope that owns it ends, however it ends (return or exception), unless
// released first. The idea of WIL's scope_exit.
#pragma once

#include <utility>

namespace tervane {

template <typename Cleanup>
class ScopeExit {
 public:
  explicit ScopeExit(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) cleanup_();
  }
  // The clean-up is no longer needed: the work it undoes has been kept.
  void Release() { armed_ = false; }

 private:
  Cleanup cleanup_;
  bool armed_ = true;
};

}  // namespace tervane

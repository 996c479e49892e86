#pragma once

namespace tavro {

// Inverts a flag for the guard's scope and inverts it back on every way out.
class ToggleGuard {
 public:
  explicit ToggleGuard(bool* target) : target(target) { *target = !*target; }
  ~ToggleGuard() { *target = !*target; }
  ToggleGuard(const ToggleGuard&) = delete;
  ToggleGuard& operator=(const ToggleGuard&) = delete;

 private:
  bool* target;
};

}  // namespace tavro

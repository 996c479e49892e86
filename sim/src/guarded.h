// Nothing may unwind into a C caller: every exported function runs its body through guarded.
#ifndef TAVSIM_GUARDED_H
#define TAVSIM_GUARDED_H

#include <new>

namespace tavsim {

// Runs `body`; when it throws (only allocation can), returns `failure` instead.
template <typename Result, typename Body>
Result guarded(Result failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace tavsim

#endif  // TAVSIM_GUARDED_H

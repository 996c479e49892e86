#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <type_traits>

#include "core/string_stream.h"

namespace tavro {

// The call text of one operation: the exported name under which the caller entered, and,
// once the operation has written it, its argument list ("(1, \"p\", ...);").
//
// Calls succeed far more often than they fail, so nothing is formatted while the operation
// runs: setArguments keeps a small formatter together with copies of the argument values as
// they were at that moment (an in/out size shows what the caller passed, not the preset), and
// str() composes the text only when an error or warning is recorded. Before setArguments the
// text is the bare name, as for a pointer refused before the argument list is written.
class CallText {
 public:
  explicit CallText(const char* functionName) : functionName(functionName) {}
  CallText(const CallText&) = delete;
  CallText& operator=(const CallText&) = delete;

  // format(StringStream&) appends everything after the name. It must capture by value.
  template <class Format>
  void setArguments(const Format& format) {
    static_assert(std::is_trivially_copyable_v<Format>, "capture arguments by value");
    static_assert(sizeof(Format) <= sizeof(storage), "too many arguments to keep");
    static_assert(alignof(Format) <= alignof(std::max_align_t), "over-aligned capture");
    new (storage) Format(format);
    formatter = [](const void* stored, StringStream& text) {
      (*static_cast<const Format*>(stored))(text);
    };
  }

  // Marks an operation without arguments: "();" follows the name.
  void setNoArguments() {
    setArguments([](StringStream& text) { text << "();"; });
  }

  std::string str() const {
    StringStream text;
    text << (functionName ? functionName : "");
    if (formatter) formatter(storage, text);
    return text.take();
  }

 private:
  const char* functionName;
  void (*formatter)(const void*, StringStream&) = nullptr;
  alignas(std::max_align_t) unsigned char storage[128];
};

}  // namespace tavro

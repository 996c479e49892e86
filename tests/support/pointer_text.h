#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A pointer as the library prints it in call texts and messages.
inline std::string pointerText(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
  return text;
}

// A null pointer as the library prints it.
inline const std::string kNull = "0000000000000000";

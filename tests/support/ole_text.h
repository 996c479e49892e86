#pragma once

// BSTR texts for tests, made and read with the platform's OLE Automation functions.

#include <string>
#include <vector>

#include "tavro_oleaut.h"

// A new BSTR with one unit per byte of text (its value, 0 to 255); the caller frees it.
inline BSTR makeText(const std::string& text) {
  std::vector<OLECHAR> units;
  for (unsigned char c : text) units.push_back(static_cast<OLECHAR>(c));
  return SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
}

// A BSTR of the given units; the caller frees it.
inline BSTR makeUnits(const std::vector<OLECHAR>& units) {
  return SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
}

// The units of a BSTR, each as the unit's value in a char32_t.
inline std::u32string unitsOf(BSTR text) {
  std::u32string units;
  for (UINT i = 0; i < SysStringLen(text); ++i) units.push_back(static_cast<char32_t>(text[i]));
  return units;
}

// The text of a BSTR whose units are all below 256.
inline std::string textOf(BSTR text) {
  std::string bytes;
  for (char32_t unit : unitsOf(text)) bytes.push_back(static_cast<char>(unit));
  return bytes;
}

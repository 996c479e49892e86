#pragma once

#include <cstdint>

namespace tavro {

class Pattern;

// The compiled form of a pattern that an IPatternCompiler builds (the channels' HWPattern
// derives from it). A pattern's compiled-form cache owns these objects and deletes them
// through this virtual destructor.
class CompiledPattern {
 public:
  virtual ~CompiledPattern() = default;
};

// Something that compiles patterns into a form of its own. Patterns call it through
// Pattern::getCompiledPattern and keep the result in their cache under getTypeId().
class IPatternCompiler {
 public:
  // A new compiled form of the pattern, owned by the pattern's cache from then on (null is
  // allowed and caches nothing). Exceptions pass through Pattern::getCompiledPattern.
  virtual CompiledPattern* compilePattern(const Pattern& pattern) = 0;
  // Throws when the compiler's channel exceeds a hardware limit.
  virtual void validate() = 0;
  // The key of this compiler's entries in a pattern's compiled-form cache. Compilers that
  // return the same key share one compiled form per pattern.
  virtual const void* getTypeId() = 0;

 protected:
  ~IPatternCompiler() = default;
};

// Told of every change (and every attempted change) of a pattern it registered with.
class IPatternModifiedListener {
 public:
  // The argument is always 0.
  virtual void patternModified(std::intptr_t argument) = 0;

 protected:
  ~IPatternModifiedListener() = default;
};

}  // namespace tavro

#pragma once

#include <cstdint>

namespace tavro {

// One ramp segment of a pattern: a straight line of deltaTime nanoseconds from the voltage of
// the point before it to `voltage` microvolts. `time` is the segment's absolute end time in its
// pattern; the pattern sets it before storing the vector and keeps it consistent afterwards.
class Vector {
 public:
  Vector(int64_t deltaTime, int32_t voltage) : deltaTime(deltaTime), voltage(voltage) {}
  Vector(const Vector&) = default;
  Vector& operator=(const Vector&) = default;
  virtual ~Vector() = default;

  int64_t getDeltaTime() const { return deltaTime; }
  int32_t getVoltage() const { return voltage; }
  int64_t getTime() const { return time; }
  void setDeltaTime(int64_t value) { deltaTime = value; }
  void setVoltage(int32_t value) { voltage = value; }
  void setTime(int64_t value) { time = value; }

 private:
  int64_t deltaTime;
  int32_t voltage;
  int64_t time = 0;
};

}  // namespace tavro

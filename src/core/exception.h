#pragma once

#include <cstdint>
#include <string>

namespace tavro {

// Base of every error raised inside the library. The class fixes the error code that the
// exported function returns; the message becomes the second line of the error entry.
class Exception {
 public:
  Exception() = default;
  explicit Exception(std::string message) : message(std::move(message)) {}
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  virtual ~Exception() = default;

  virtual int getCode() const = 0;

  std::string getMessage() const { return message; }
  void setMessage(const std::string& text) { message = text; }

 private:
  std::string message;
};

// Declares an exception class that only fixes its code.
#define TAVRO_DECLARE_EXCEPTION(Name, code)                      \
  class Name : public Exception {                                \
   public:                                                       \
    explicit Name(std::string message) : Exception(std::move(message)) {} \
    Name(const Name&) = default;                                 \
    int getCode() const override { return code; }                \
  }

TAVRO_DECLARE_EXCEPTION(IllegalStringException, -2);
TAVRO_DECLARE_EXCEPTION(IllegalContextException, -3);
TAVRO_DECLARE_EXCEPTION(CommandException, -6);
TAVRO_DECLARE_EXCEPTION(GeneralException, -7);
TAVRO_DECLARE_EXCEPTION(ChannelAlreadyExistsException, -7);
TAVRO_DECLARE_EXCEPTION(SequenceNotFoundException, -7);
TAVRO_DECLARE_EXCEPTION(VectorNotFoundException, -7);
TAVRO_DECLARE_EXCEPTION(NoInterfaceException, -7);
TAVRO_DECLARE_EXCEPTION(ChannelNotFoundException, -9);
TAVRO_DECLARE_EXCEPTION(PatternNotFoundException, -10);
TAVRO_DECLARE_EXCEPTION(EventNotFoundException, -11);
TAVRO_DECLARE_EXCEPTION(PatternAlreadyExistsException, -12);
TAVRO_DECLARE_EXCEPTION(DataNotReadyException, -14);
TAVRO_DECLARE_EXCEPTION(DataOutOfDateException, -15);

#undef TAVRO_DECLARE_EXCEPTION

// An argument outside its range. The constructors compose the message:
//   range form:       "<name> = <value> is invalid. The value must be <min> <= <name> <= <max>."
//   lower-bound form: "<name> = <value> must be greater than [or equal to ]<bound>."
class IllegalParameterException : public Exception {
 public:
  IllegalParameterException(const char* name, const int& value, const int& min, const int& max);
  IllegalParameterException(const char* name, const int64_t& value, const int64_t& min,
                            const int64_t& max);
  IllegalParameterException(const char* name, const double& value, const double& min,
                            const double& max);
  IllegalParameterException(const char* name, const int& value, const int& bound, bool orEqual);
  IllegalParameterException(const char* name, const int64_t& value, const int64_t& bound,
                            bool orEqual);
  IllegalParameterException(const char* name, const double& value, const double& bound,
                            bool orEqual);
  IllegalParameterException(const IllegalParameterException&) = default;
  int getCode() const override { return -1; }
};

// A failure of the instrument link.
class IOException : public Exception {
 public:
  explicit IOException(std::string message) : Exception(std::move(message)) {}
  // "<functionName> returned <status>."
  IOException(const char* functionName, int status);
  // The six-line timeout text naming the waited seconds, the status byte, the expected bit
  // and the instrument address.
  IOException(double waitedSeconds, int statusByte, int expectedBit, const char* address);
  IOException(const IOException&) = default;
  int getCode() const override { return -5; }
};

// Any failure that is not an Exception (an allocation failure, for instance).
class UnknownException : public Exception {
 public:
  UnknownException() : Exception("Unknown Error") {}
  UnknownException(const UnknownException&) = default;
  int getCode() const override { return -8; }
};

}  // namespace tavro

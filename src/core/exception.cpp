#include "core/exception.h"

#include "core/string_stream.h"

namespace tavro {
namespace {

template <class Number>
std::string rangeText(const char* name, const Number& value, const Number& min,
                      const Number& max) {
  StringStream text;
  text << name << " = " << value << " is invalid. The value must be " << min << " <= " << name
       << " <= " << max << ".";
  return text.str();
}

template <class Number>
std::string boundText(const char* name, const Number& value, const Number& bound, bool orEqual) {
  StringStream text;
  text << name << " = " << value
       << (orEqual ? " must be greater than or equal to " : " must be greater than ") << bound
       << ".";
  return text.str();
}

}  // namespace

IllegalParameterException::IllegalParameterException(const char* name, const int& value,
                                                     const int& min, const int& max) {
  setMessage(rangeText(name, value, min, max));
}
IllegalParameterException::IllegalParameterException(const char* name, const int64_t& value,
                                                     const int64_t& min, const int64_t& max) {
  setMessage(rangeText(name, value, min, max));
}
IllegalParameterException::IllegalParameterException(const char* name, const double& value,
                                                     const double& min, const double& max) {
  setMessage(rangeText(name, value, min, max));
}
IllegalParameterException::IllegalParameterException(const char* name, const int& value,
                                                     const int& bound, bool orEqual) {
  setMessage(boundText(name, value, bound, orEqual));
}
IllegalParameterException::IllegalParameterException(const char* name, const int64_t& value,
                                                     const int64_t& bound, bool orEqual) {
  setMessage(boundText(name, value, bound, orEqual));
}
IllegalParameterException::IllegalParameterException(const char* name, const double& value,
                                                     const double& bound, bool orEqual) {
  setMessage(boundText(name, value, bound, orEqual));
}

IOException::IOException(const char* functionName, int status) {
  StringStream text;
  text << functionName << " returned " << status << ".";
  setMessage(text.str());
}

IOException::IOException(double waitedSeconds, int statusByte, int expectedBit,
                         const char* address) {
  StringStream text;
  text << "Timeout occurs.\n"
       << "The expected bit of status byte was " << expectedBit << " but the status byte was "
       << statusByte << " after waiting " << waitedSeconds << " s.\n"
       << "Potential causes of timeout are;\n"
       << "1. A command which takes more than " << waitedSeconds
       << " s had been invoked. In this case, enough timeout value to wait the command "
          "invocation needs to be set through TAVRO_setTimeout.\n"
       << "2. The instrument at " << address << " is not a proper one.\n"
       << "...";
  setMessage(text.str());
}

}  // namespace tavro

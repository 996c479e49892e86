#pragma once

#include <string>

// The message of the exception of that class that the call throws, or "(nothing thrown)".
template <class Exception, class Call>
std::string messageOf(Call call) {
  try {
    call();
  } catch (const Exception& error) {
    return error.getMessage();
  }
  return "(nothing thrown)";
}

// The exports: one-line forwards to the implementation functions, made from the export table.
// Each passes its own exported name, so that recorded call texts show the name the caller
// used. The same table checks every declaration of tavro.h, built or not.

#include <type_traits>

#include "api/channel_query_operations.h"
#include "api/channel_setting_operations.h"
#include "api/error_operations.h"
#include "api/file_operations.h"
#include "api/measured_value_operations.h"
#include "api/pattern_algebra_operations.h"
#include "api/pattern_operations.h"
#include "api/run_control_operations.h"
#include "api/sequence_operations.h"
#include "api/session_operations.h"
#include "tavro.h"

#define TAVRO_EXPAND(...) __VA_ARGS__

#define TAVRO_DEFINE_BUILT(name, impl, params, args) \
  extern "C" TAVRO_API int name params { return impl(#name TAVRO_EXPAND args); }
#define TAVRO_DEFINE_PLANNED(name, impl, params, args)

#define TAVRO_CHECK_DECLARATION(name, params)                   \
  static_assert(std::is_same_v<decltype(&name), int(*) params>, \
                #name " in tavro.h differs from the export table");

#define TAVRO_OPERATION(state, longOrdinal, longName, shortOrdinal, shortName, params, args) \
  TAVRO_CHECK_DECLARATION(longName, params)                                                  \
  TAVRO_CHECK_DECLARATION(shortName, params)                                                 \
  TAVRO_DEFINE_##state(longName, longName##Impl, params, args)                               \
      TAVRO_DEFINE_##state(shortName, longName##Impl, params, args)
#define TAVRO_FORWARD(state, ordinal, name, params, args) \
  TAVRO_CHECK_DECLARATION(name, params)                   \
  TAVRO_DEFINE_##state(name, name##Impl, params, args)
#define TAVRO_CUSTOM(state, ordinal, name, params) TAVRO_CHECK_DECLARATION(name, params)

#include "api/export_table.inc"

# Registers the export check with ctest: on Windows the DLL's export table (names at their
# ordinals) and import table, elsewhere the shared library's dynamic symbols, both against
# src/api/export_table.inc. The check runs on the build host: /bin/bash is no target, so the
# cross-compiling emulator is not put in front of it.
set(tavro_check_exports ${PROJECT_SOURCE_DIR}/scripts/check-exports.sh)
set(tavro_export_table ${PROJECT_SOURCE_DIR}/src/api/export_table.inc)
if(WIN32)
  add_test(NAME tavro_dll_exports
    COMMAND /bin/bash ${tavro_check_exports}
            $<TARGET_FILE:tavro> ${CMAKE_OBJDUMP} ${tavro_export_table})
  set(tavro_export_test tavro_dll_exports)
else()
  add_test(NAME tavro_so_exports
    COMMAND /bin/bash ${tavro_check_exports} --so
            $<TARGET_FILE:tavro> ${CMAKE_NM} ${tavro_export_table})
  set(tavro_export_test tavro_so_exports)
endif()
set_tests_properties(${tavro_export_test} PROPERTIES
  ENVIRONMENT "CMAKE=${CMAKE_COMMAND};TAVRO_CHECK_DIR=${CMAKE_CURRENT_BINARY_DIR}/export_check")

# Installs what a program needs to build against the library: the shared library (with its
# import library on Windows), tavro.h, tavro_oleaut.h with the OLE Automation stand-in
# libtavrooleaut where the system has no oleaut32, a CMake package (find_package(tavro) gives
# tavro::tavro, which brings tavro::tavro_oleaut) and a pkg-config file. The simulated
# mainframe comes along when it is built, since the demo and a program's own tests run on it: a
# program names it in TAVRO_VISA_LIBRARY, it does not link it. The internal library
# (tavro_internal) and the tests are not installed.
include(CMakePackageConfigHelpers)

# A program finds libtavro through its own run path or the loader's folders; the installed
# libraries then find each other in their own folder, whatever prefix they were installed to,
# so that nothing needs LD_LIBRARY_PATH (Debian's linker drops a program's indirect
# dependencies, so the program itself cannot name libtavrooleaut for libtavro).
if(NOT WIN32)
  set(tavro_installed_libraries tavro tavro_oleaut)
  if(TARGET tavrosim)
    list(APPEND tavro_installed_libraries tavrosim)
  endif()
  set_target_properties(${tavro_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

set(TAVRO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/tavro)

install(TARGETS tavro tavro_oleaut EXPORT tavroTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tavro.h ${PROJECT_SOURCE_DIR}/include/tavro_oleaut.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The simulated mainframe: tavro::tavrosim for a program's own tests that drive it directly
# (tavsim.h, and tavsim_visa.h with the VISA types and status values), and tavrosim.pc.
if(TARGET tavrosim)
  install(TARGETS tavrosim EXPORT tavroTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/sim/include/tavsim.h
                ${PROJECT_SOURCE_DIR}/sim/include/tavsim_visa.h
                ${PROJECT_BINARY_DIR}/sim/include/tavsim_visa_types.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

install(EXPORT tavroTargets NAMESPACE tavro:: DESTINATION ${TAVRO_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tavroConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tavroConfig.cmake
  INSTALL_DESTINATION ${TAVRO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tavroConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tavroConfig.cmake ${PROJECT_BINARY_DIR}/tavroConfigVersion.cmake
  DESTINATION ${TAVRO_INSTALL_CMAKEDIR})

# The .pc file finds its prefix from where it lies, so that `cmake --install --prefix` elsewhere
# still gives the right paths.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TAVRO_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(TAVRO_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
else()
  file(RELATIVE_PATH pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(TAVRO_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  set(TAVRO_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TAVRO_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
else()
  set(TAVRO_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# A program that builds SAFEARRAYs of BSTR links the OLE Automation library as well.
if(WIN32)
  set(TAVRO_PC_OLEAUT -loleaut32)
else()
  set(TAVRO_PC_OLEAUT -ltavrooleaut)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavro.pc.in ${PROJECT_BINARY_DIR}/tavro.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tavro.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(TARGET tavrosim)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/tavrosim.pc.in ${PROJECT_BINARY_DIR}/tavrosim.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/tavrosim.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

include(CMakePackageConfigHelpers)

install(TARGETS TarvoHwDb EXPORT TarvoHwDbTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/TarvoHwDb DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        PATTERN "*.in" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/include/TarvoHwDb/Version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/TarvoHwDb)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TarvoHwDb)
install(EXPORT TarvoHwDbTargets NAMESPACE TarvoHwDb:: DESTINATION ${config_dir})
configure_package_config_file(cmake/TarvoHwDbConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TarvoHwDbConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarvoHwDbConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarvoHwDbConfig.cmake
  ${PROJECT_BINARY_DIR}/TarvoHwDbConfigVersion.cmake DESTINATION ${config_dir})

# The .pc file finds its prefix from where it lies, so an installed tree can move; installed
# into the system (the Debian packages) it names /usr, whose flags pkg-config leaves out.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(PC_PREFIX /usr)
else()
  file(RELATIVE_PATH pc_to_prefix "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
configure_file(cmake/tarvo-hwdb.pc.in ${PROJECT_BINARY_DIR}/tarvo-hwdb.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarvo-hwdb.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Tests that a program lists itself: after each build, `PROGRAM --list` names its cases, one a
# line, and ctest runs `PROGRAM CASE` as the test PREFIX.CASE. A case is thus named in one place,
# the program, as gtest_discover_tests does for gtest.
#   tarvohwdb_add_listed_tests(TARGET PREFIX TIMEOUT)
function(tarvohwdb_add_listed_tests target prefix timeout)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D PREFIX=${prefix}
            -D TIMEOUT=${timeout} "-D EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            -D OUT=${tests_file} -P ${PROJECT_SOURCE_DIR}/cmake/WriteListedTests.cmake
    BYPRODUCTS ${tests_file}
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${tests_file})
endfunction()

# One function for each kind of target, so that every folder declares its
# targets the same way.

option(BALE_WERROR "Treat warnings as errors" OFF)

# The project's warnings, set on each of its own targets.
function(bale_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${BALE_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
      $<$<BOOL:${BALE_WERROR}>:-Werror>)
  endif()
endfunction()

# bale_library(NAME SOURCE... [LINKS target...])
function(bale_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS")
  add_library(${name} ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
  bale_warnings(${name})
endfunction()

# bale_program(NAME LIBRARY): NAME from main.cpp beside it, carrying its C++
# runtime inside (less to load at each start; on Windows, no DLL beside it).
function(bale_program name library)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${library})
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  target_compile_definitions(${name} PRIVATE BALE_VERSION="${PROJECT_VERSION}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  bale_warnings(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT baletools)
endfunction()

# bale_test(NAME SOURCES source... LINKS target... [QT] [PROGRAMS program...])
# A GoogleTest executable whose cases CTest lists one by one. A QT test has
# its own main, which starts the toolkit, and runs off screen. Each of
# PROGRAMS is built first and handed in as <PROGRAM>_EXECUTABLE.
function(bale_test name)
  if(NOT BALE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT" "" "SOURCES;LINKS;PROGRAMS")
  add_executable(${name} ${arg_SOURCES})
  if(arg_QT)
    target_link_libraries(${name} PRIVATE ${arg_LINKS} GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${arg_LINKS} GTest::gtest_main)
  endif()
  bale_warnings(${name})
  foreach(program ${arg_PROGRAMS})
    string(TOUPPER ${program} upper)
    target_compile_definitions(${name} PRIVATE ${upper}_EXECUTABLE="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endforeach()
  if(arg_QT)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    gtest_discover_tests(${name})
  endif()
endfunction()

# bale_fuzz_target(NAME LINKS target...): fuzz/NAME.cpp under libFuzzer.
function(bale_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS")
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE ${arg_LINKS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  bale_warnings(${name})
endfunction()

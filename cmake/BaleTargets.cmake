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
    # GCC 12 warns of overlapping copies inside std::string's own operator+
    # where there are none (its bug 105329).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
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

# bale_program(NAME LIBRARY): NAME from main.cpp beside it, which says what
# the program is, and the host's entry (frame/<host>/entry.cpp), carrying
# its C++ runtime inside (less to load at each start; on Windows, no DLL
# beside it).
function(bale_program name library)
  add_executable(${name} main.cpp ${PROJECT_SOURCE_DIR}/frame/${BALE_HOST}/entry.cpp)
  target_link_libraries(${name} PRIVATE ${library})
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  target_compile_definitions(${name} PRIVATE BALE_VERSION="${PROJECT_VERSION}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  bale_warnings(${name})
  if(WIN32)
    bale_windows_program(${name})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT baletools)
endfunction()

# A Windows program: wmain with UTF-16 arguments, and its icon, version
# information and manifest as resources.
function(bale_windows_program name)
  target_compile_options(${name} PRIVATE -municode)
  target_link_options(${name} PRIVATE -municode)
  string(SUBSTRING ${name} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${name} 1 -1 rest)
  set(BALE_RC_TITLE "${first}${rest}")
  set(BALE_RC_NAME ${name})
  # The icon is drawn from the same picture as the desktop entry's.
  set(svg ${PROJECT_SOURCE_DIR}/desktop/icons/${name}.svg)
  set(BALE_RC_ICON ${CMAKE_CURRENT_BINARY_DIR}/${name}.ico)
  set(pngs)
  foreach(size 16 32 48 256)
    list(APPEND pngs ${CMAKE_CURRENT_BINARY_DIR}/${name}-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${BALE_RC_ICON}
    COMMAND rsvg-convert -w 16 -h 16 -o ${name}-16.png ${svg}
    COMMAND rsvg-convert -w 32 -h 32 -o ${name}-32.png ${svg}
    COMMAND rsvg-convert -w 48 -h 48 -o ${name}-48.png ${svg}
    COMMAND rsvg-convert -w 256 -h 256 -o ${name}-256.png ${svg}
    COMMAND icotool -c -o ${BALE_RC_ICON} --raw=${name}-256.png ${name}-48.png ${name}-32.png
      ${name}-16.png
    DEPENDS ${svg}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Drawing the icon of ${name}.exe")
  target_sources(${name} PRIVATE ${BALE_RC_ICON})
  set(BALE_RC_MANIFEST ${PROJECT_SOURCE_DIR}/frame/win32/resources/program.manifest)
  set(BALE_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  configure_file(${PROJECT_SOURCE_DIR}/frame/win32/resources/program.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
  target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc APPEND PROPERTY
    OBJECT_DEPENDS ${BALE_RC_ICON} ${BALE_RC_MANIFEST})
endfunction()

# bale_test(NAME SOURCES source... LINKS target... [QT] [PROGRAMS program...])
# A GoogleTest executable whose cases CTest lists one by one; under an
# emulator, where starting a process costs far more than most cases, one
# run of the whole executable, whose output names any case that failed. A
# QT test has its own main, which starts the toolkit, and runs off screen.
# Each of PROGRAMS is built first and handed in as <PROGRAM>_EXECUTABLE.
# Natively built ones are listed in the global property BALE_TEST_PROGRAMS.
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
  target_compile_options(${name} PRIVATE ${BALE_TEST_COMPILE_OPTIONS})
  foreach(program ${arg_PROGRAMS})
    string(TOUPPER ${program} upper)
    target_compile_definitions(${name} PRIVATE ${upper}_EXECUTABLE="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endforeach()
  if(arg_QT)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  elseif(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name})
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    set_property(GLOBAL APPEND PROPERTY BALE_TEST_PROGRAMS $<TARGET_FILE:${name}>)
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

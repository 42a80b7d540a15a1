# Shared compile options and the helpers every component folder uses.

add_library(vlk_options INTERFACE)
target_compile_options(vlk_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wimplicit-fallthrough -Wformat=2)
target_include_directories(vlk_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_features(vlk_options INTERFACE cxx_std_23)
find_package(Threads REQUIRED)
target_link_libraries(vlk_options INTERFACE Threads::Threads)

if(VLK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# vlk_library(NAME SOURCES file... [DEPS target...])
# One static library per component folder; headers are included as "folder/file.h".
function(vlk_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC vlk_options ${A_DEPS})
endfunction()

# vlk_test(NAME SOURCES file... [DEPS target...])
# A GoogleTest executable registered with ctest, one ctest entry per test case.
include(GoogleTest)
function(vlk_test name)
  if(NOT VLK_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vlk_options ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

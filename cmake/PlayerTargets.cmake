# Helpers shared by every subsystem's CMakeLists.txt.

# player_add_library(NAME PORTABLE src... [WIN32_SOURCES src...] [LIBS lib...])
# One static library per subsystem. PORTABLE sources build everywhere; WIN32_SOURCES only in
# the Windows build. The host build holds the portable part alone.
function(player_add_library name)
  cmake_parse_arguments(ARG "" "" "PORTABLE;WIN32_SOURCES;LIBS;WIN32_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_PORTABLE})
  if(WIN32)
    target_sources(${name} PRIVATE ${ARG_WIN32_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_WIN32_LIBS})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# player_add_test(NAME SOURCES src... LIBS lib... [WIN32_SOURCES src...] [SERIAL] [LOCK name]
#                 [SCREEN filter] [ENVIRONMENT VAR=value...])
# One GoogleTest program per subsystem; tests are discovered when ctest runs, so that the
# Windows programs are not started at build time.
function(player_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "LOCK;SCREEN" "SOURCES;WIN32_SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT PLAYER_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(WIN32)
    target_sources(${name} PRIVATE ${ARG_WIN32_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE PLAYER_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  include(GoogleTest)
  # SERIAL: tests that drive the display with synthetic input run alone, so that no other
  # test's window takes the focus from theirs.
  if(ARG_SERIAL)
    set(serial TRUE)
  else()
    set(serial FALSE)
  endif()
  # LOCK: tests of a resource the whole desktop shares (the clipboard, the cursor) never run
  # beside another test that holds the same lock.
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  # ENVIRONMENT: the test program's own environment (under Wine, its Unix one too).
  set(environment)
  if(ARG_ENVIRONMENT)
    set(environment ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  # SCREEN: the tests of the GoogleTest filter read back what the screen shows or cover the
  # whole screen (full-screen modes); they never run beside one another.
  if(ARG_SCREEN)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "-${ARG_SCREEN}"
                         PROPERTIES TIMEOUT 120 RUN_SERIAL ${serial} ${lock} ${environment})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "${ARG_SCREEN}"
                         PROPERTIES TIMEOUT 120 RUN_SERIAL ${serial} RESOURCE_LOCK screen ${environment})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES TIMEOUT 120 RUN_SERIAL ${serial} ${lock} ${environment})
  endif()
endfunction()

# player_alsa_capture(DIR)
# Writes DIR/alsa-capture.conf: an ALSA configuration whose default device records what is
# played, one file per sample size (DIR/capture-32.wav for DirectSound's float mix,
# DIR/capture-16.wav for waveOut's 16-bit stream). A test program with ALSA_CONFIG_PATH set to
# it records what the players it starts under Wine play.
function(player_alsa_capture dir)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/alsa-capture.conf
       "</usr/share/alsa/alsa.conf>\npcm.!default { type file slave.pcm \"null\" file \"${dir}/capture-%b.wav\" format \"wav\" }\n")
endfunction()

# player_add_fuzzer(NAME SOURCES src... LIBS lib...)
# With libFuzzer in the fuzz build. In the native test build the same entry point is linked
# with a plain driver, and a test runs it over the target's kept seeds (tests/fuzz-seeds/NAME).
function(player_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(PLAYER_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(PLAYER_TESTS AND NOT WIN32 AND EXISTS ${PROJECT_SOURCE_DIR}/tests/fuzz-seeds/${name})
    if(NOT TARGET fuzz_seed_main)
      add_library(fuzz_seed_main OBJECT ${PROJECT_SOURCE_DIR}/tests/FuzzSeedMain.cpp)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} fuzz_seed_main)
    target_compile_definitions(${name} PRIVATE PLAYER_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    add_test(NAME ${name}.Seeds COMMAND ${name} ${PROJECT_SOURCE_DIR}/tests/fuzz-seeds/${name})
    set_tests_properties(${name}.Seeds PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# player_add_benchmark(NAME SOURCES src... LIBS lib...)
function(player_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(PLAYER_BENCH)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  endif()
endfunction()

# player_subsystem(NAME [LIBS lib...] [WIN32_LIBS lib...])
# The library of one subsystem folder: every .cpp below it is portable, except those under a
# folder named win32/, which build only for Windows.
function(player_subsystem name)
  cmake_parse_arguments(ARG "" "" "LIBS;WIN32_LIBS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(portable)
  set(win32)
  foreach(f ${all})
    if(f MATCHES "/win32/")
      list(APPEND win32 ${f})
    else()
      list(APPEND portable ${f})
    endif()
  endforeach()
  player_add_library(${name} PORTABLE ${portable} WIN32_SOURCES ${win32}
                     LIBS ${ARG_LIBS} WIN32_LIBS ${ARG_WIN32_LIBS})
endfunction()

# player_subsystem_tests(NAME LIBS lib... [SOURCES src...] [SCREEN filter])
# In tests/<subsystem>/: *.cpp make one test program NAME_tests (win32/*.cpp only for Windows);
# fuzz/*.cpp are one fuzz target each, bench/*.cpp one benchmark program each.
# SOURCES: more sources of the test program (fixtures of other libraries' tests). SCREEN: as
# player_add_test's.
function(player_subsystem_tests name)
  cmake_parse_arguments(ARG "" "SCREEN" "LIBS;SOURCES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB win32 CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*.cpp)
  if(tests OR (WIN32 AND win32))
    set(screen)
    if(ARG_SCREEN)
      set(screen SCREEN ${ARG_SCREEN})
    endif()
    player_add_test(${name}_tests SOURCES ${tests} ${ARG_SOURCES} WIN32_SOURCES ${win32} LIBS ${ARG_LIBS} ${screen})
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(f ${fuzzers})
    get_filename_component(base ${f} NAME_WE)
    player_add_fuzzer(fuzz_${base} SOURCES ${f} LIBS ${ARG_LIBS})
  endforeach()
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  foreach(f ${benches})
    get_filename_component(base ${f} NAME_WE)
    player_add_benchmark(bench_${base} SOURCES ${f} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# Native build: the portable core, its unit tests, fuzzers and benchmarks.
enable_testing()
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

option(KV_SANITIZE "Build the unit tests with AddressSanitizer and UBSan" ON)

function(kv_core_library name)
  add_library(${name} STATIC ${KV_PORTABLE_SOURCES})
  add_dependencies(${name} kestrovan_version)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KV_WARNINGS})
endfunction()

# The core as the tests see it (sanitized) and as the benchmarks see it (optimised).
kv_core_library(kestrovan_core)
if(KV_SANITIZE)
  target_compile_options(kestrovan_core PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(kestrovan_core PUBLIC -fsanitize=address,undefined)
endif()
kv_core_library(kestrovan_core_fast)
target_compile_options(kestrovan_core_fast PRIVATE -O2)

# The dialogs of public server scripts, as the C++ rows the corpus test and the
# classifier report read.
set(KV_DIALOG_CORPUS ${CMAKE_SOURCE_DIR}/tests/data/login_dialogs.jsonl)
add_custom_command(OUTPUT ${KV_GENERATED_DIR}/login_dialog_corpus.inc
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/corpus_to_cpp.py ${KV_DIALOG_CORPUS}
          ${KV_GENERATED_DIR}/login_dialog_corpus.inc
  DEPENDS ${KV_DIALOG_CORPUS} ${CMAKE_SOURCE_DIR}/scripts/corpus_to_cpp.py VERBATIM)
add_library(kestrovan_dialog_corpus STATIC ${CMAKE_SOURCE_DIR}/tests/corpus/dialog_corpus.cpp
  ${CMAKE_SOURCE_DIR}/tests/corpus/keyword_rule.cpp ${KV_GENERATED_DIR}/login_dialog_corpus.inc)
target_include_directories(kestrovan_dialog_corpus PUBLIC ${CMAKE_SOURCE_DIR}/tests ${KV_GENERATED_DIR})
target_link_libraries(kestrovan_dialog_corpus PUBLIC kestrovan_core_fast)
add_executable(kestrovan_classifier_report ${CMAKE_SOURCE_DIR}/tests/corpus/classifier_report.cpp)
target_link_libraries(kestrovan_classifier_report PRIVATE kestrovan_dialog_corpus)

file(GLOB KV_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
file(GLOB KV_UNIT_FAKES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/fakes/*.cpp)
# The fuzz targets' properties: the unit tests replay the kept inputs through them.
file(GLOB KV_FUZZ_PROPERTIES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/properties/*.cpp)
if(KV_UNIT_TESTS)
add_executable(kestrovan_unit_tests ${KV_UNIT_TESTS} ${KV_UNIT_FAKES} ${KV_FUZZ_PROPERTIES}
  ${CMAKE_SOURCE_DIR}/tests/corpus/dialog_corpus.cpp ${CMAKE_SOURCE_DIR}/tests/corpus/keyword_rule.cpp
  ${KV_GENERATED_DIR}/login_dialog_corpus.inc)
target_include_directories(kestrovan_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit ${CMAKE_SOURCE_DIR}/tests/fuzz
  ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(kestrovan_unit_tests PRIVATE KV_FUZZ_INPUTS_DIR="${CMAKE_SOURCE_DIR}/tests/fuzz")
add_dependencies(kestrovan_unit_tests kestrovan_version)
target_link_libraries(kestrovan_unit_tests PRIVATE kestrovan_core GTest::gtest GTest::gtest_main Zydis Zycore)
target_compile_options(kestrovan_unit_tests PRIVATE ${KV_WARNINGS})
# The tests compare what the module embeds with the files under assets/.
target_compile_definitions(kestrovan_unit_tests PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
include(GoogleTest)
gtest_discover_tests(kestrovan_unit_tests DISCOVERY_MODE PRE_TEST)
endif()

file(GLOB KV_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/native/*.cpp)
if(KV_BENCHES)
  # Dear ImGui's comparable window, the one the stand-in game draws under Wine.
  add_executable(kestrovan_bench ${KV_BENCHES} ${KV_UNIT_FAKES} ${CMAKE_SOURCE_DIR}/bench/imgui/comparable_window.cpp)
  target_include_directories(kestrovan_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(kestrovan_bench PRIVATE kestrovan_core_fast benchmark::benchmark benchmark::benchmark_main)
  target_compile_options(kestrovan_bench PRIVATE -O2)
  # Dear ImGui 1.86 (Debian's libimgui-dev), as the yardstick of the settings-window
  # frame (benchmark only).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  target_link_libraries(kestrovan_bench PRIVATE PkgConfig::IMGUI)
endif()

# libFuzzer targets, when clang is the compiler (make fuzz).
file(GLOB KV_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
# The core comes from an archive, so a fuzzer links only what its target reaches;
# the properties and the fakes for the core's seams are linked whole.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND KV_FUZZERS)
  kv_core_library(kestrovan_core_fuzz)
  target_compile_options(kestrovan_core_fuzz PRIVATE -fsanitize=fuzzer-no-link,address,undefined -g -O1)
  add_library(kestrovan_fuzz_properties OBJECT ${KV_FUZZ_PROPERTIES} ${KV_UNIT_FAKES})
  target_include_directories(kestrovan_fuzz_properties PUBLIC ${CMAKE_SOURCE_DIR}/tests/fuzz ${CMAKE_SOURCE_DIR}/tests/unit)
  target_link_libraries(kestrovan_fuzz_properties PUBLIC kestrovan_core_fuzz Zydis Zycore)
  # Sanitized but not traced: coverage is the product code's, and the checks stay fast.
  target_compile_options(kestrovan_fuzz_properties PRIVATE ${KV_WARNINGS} -fsanitize=address,undefined -g -O1)
  foreach(f ${KV_FUZZERS})
    get_filename_component(n ${f} NAME_WE)
    add_executable(${n} ${f})
    target_link_libraries(${n} PRIVATE kestrovan_fuzz_properties)
    target_compile_options(${n} PRIVATE -fsanitize=fuzzer,address,undefined -g -O1)
    target_link_options(${n} PRIVATE -fsanitize=fuzzer,address,undefined)
  endforeach()
endif()

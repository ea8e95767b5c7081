# Windows build (MinGW-w64 i686): Kestrovan.asi, the stand-in game and the bench tests.
set(KV_WIN_LINK -static -static-libgcc -static-libstdc++)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# Everything of the module except its entry point and its runtime support (the
# module's own allocation, static guards and library errors, which end the
# process), so the bench tests can link the very same code the module runs.
set(KV_DLL_ENTRY ${CMAKE_SOURCE_DIR}/src/plugin/dll_main_win.cpp
    ${CMAKE_SOURCE_DIR}/src/plugin/runtime_support_win.cpp)
set(KV_MODULE_SOURCES ${KV_PORTABLE_SOURCES} ${KV_WIN_SOURCES})
list(REMOVE_ITEM KV_MODULE_SOURCES ${KV_DLL_ENTRY})
add_library(kestrovan_objs OBJECT ${KV_MODULE_SOURCES})
add_dependencies(kestrovan_objs kestrovan_version)
target_include_directories(kestrovan_objs PUBLIC ${CMAKE_SOURCE_DIR}/src)
# Small code by default, every function and datum in its own section so the link
# drops what nothing calls; the sources that run every frame keep -O2.
set(KV_SIZE_OPTIONS -Os -ffunction-sections -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables)
target_compile_options(kestrovan_objs PRIVATE ${KV_WARNINGS} ${KV_SIZE_OPTIONS})
set(KV_PER_FRAME_SOURCES
    plugin/frame_driver.cpp plugin/game_win.cpp platform/game_events_win.cpp
    platform/guarded_memory_win.cpp platform/loaded_modules.cpp platform/loaded_modules_win.cpp
    platform/trace_win.cpp login/login_engine.cpp login/login_services_win.cpp samp/chat.cpp
    samp/client_build.cpp samp/client_input.cpp samp/client_platform_win.cpp samp/dialog.cpp
    samp/dialog_hooks_win.cpp samp/send_hook_win.cpp samp/session_identity.cpp
    ui/atlas.cpp ui/input_platform_win.cpp ui/localization.cpp ui/localization_win.cpp ui/renderer.cpp ui/text.cpp
    ui/toast.cpp ui/widgets.cpp ui/d3d9/overlay_device_win.cpp windows/accounts_tab.cpp windows/input_routing.cpp
    windows/overlay_frame.cpp windows/save_prompt.cpp windows/settings_window.cpp windows/suite_hub.cpp
    windows/toast_bar.cpp suite/sibling_modules.cpp suite/sidebar_model.cpp suite/suite_services_win.cpp)
foreach(source ${KV_PER_FRAME_SOURCES})
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/${source})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/${source} TARGET_DIRECTORY kestrovan_objs
                                PROPERTIES COMPILE_OPTIONS "-O2;-msse2;-mfpmath=sse;-mstackrealign")
  endif()
endforeach()
set(KV_SYSTEM_LIBS crypt32 d3d9 user32 gdi32 kernel32)

add_library(Kestrovan SHARED ${KV_DLL_ENTRY} $<TARGET_OBJECTS:kestrovan_objs>
            ${CMAKE_SOURCE_DIR}/src/plugin/kestrovan.rc ${CMAKE_SOURCE_DIR}/src/plugin/kestrovan.def)
set_target_properties(Kestrovan PROPERTIES PREFIX "" SUFFIX ".asi" OUTPUT_NAME "Kestrovan")
target_include_directories(Kestrovan PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(Kestrovan PRIVATE ${KV_SIZE_OPTIONS})
# No time stamp in the headers (--no-insert-timestamp): two builds of one commit
# give the same file.
# The library code's unwind tables are dropped (module_unwind_tables.ld says why).
set(KV_MODULE_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/module_unwind_tables.ld)
target_link_options(Kestrovan PRIVATE ${KV_WIN_LINK} -s -Wl,--enable-stdcall-fixup -Wl,--gc-sections
                    -Wl,--no-insert-timestamp -Wl,-T,${KV_MODULE_LINKER_SCRIPT})
set_target_properties(Kestrovan PROPERTIES LINK_DEPENDS ${KV_MODULE_LINKER_SCRIPT})
# The version resource reads the version header.
add_dependencies(Kestrovan kestrovan_version)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/plugin/kestrovan.rc PROPERTIES OBJECT_DEPENDS ${KV_VERSION_HEADER})
target_link_libraries(Kestrovan PRIVATE ${KV_SYSTEM_LIBS})

# GoogleTest for the Windows side, from Debian's sources.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The stand-in game and its helpers live in bench/.
add_subdirectory(bench ${CMAKE_BINARY_DIR}/bench)

file(GLOB KV_BENCH_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/*.cpp)
if(KV_BENCH_TESTS)
add_executable(kestrovan_bench_tests ${KV_BENCH_TESTS} $<TARGET_OBJECTS:kestrovan_objs>)
add_dependencies(kestrovan_bench_tests kestrovan_version)
# The module file test looks for these folders in the built module.
target_compile_definitions(kestrovan_bench_tests PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           KV_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_include_directories(kestrovan_bench_tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/bench ${CMAKE_SOURCE_DIR}/bench
                           ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(kestrovan_bench_tests PRIVATE gtest gtest_main kestrovan_bench_harness ${KV_SYSTEM_LIBS})
# Based away from 0x400000 so the game's fixed addresses are never inside this exe.
target_link_options(kestrovan_bench_tests PRIVATE ${KV_WIN_LINK} -Wl,--image-base,0x10000000)
target_compile_options(kestrovan_bench_tests PRIVATE ${KV_WARNINGS})
endif()

# Stand-ins for the suite's other modules, each built into standin/ (or a folder
# below it) under the file name the module looks for:
# - Centrivo.asi, the suite manager, with its settings exports; a second build
#   without Tesavo_ResumeSettings in standin/noresume/. The localization tests load
#   it from a scratch folder for the MenuLanguage.ini beside it.
# - Remendo.asi and Pauvrel.asi, whose presence is what counts.
# - standin/members/SuiteMember.asi, a self-describing member; the bench copies it
#   under the names of the cases it needs.
function(kv_suite_standin target source name folder)
  add_library(${target} SHARED ${CMAKE_SOURCE_DIR}/tests/bench/standin/${source})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".asi" OUTPUT_NAME ${name}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${folder}
                        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin-lib/${target})
  target_link_options(${target} PRIVATE ${KV_WIN_LINK} -Wl,--kill-at)
  if(TARGET kestrovan_bench_tests)
    add_dependencies(kestrovan_bench_tests ${target})
  endif()
endfunction()
kv_suite_standin(kv_suite_manager_standin suite_manager_standin.cpp Centrivo standin)
kv_suite_standin(kv_suite_manager_noresume_standin suite_manager_standin.cpp Centrivo standin/noresume)
target_compile_definitions(kv_suite_manager_noresume_standin PRIVATE STANDIN_NO_RESUME)
kv_suite_standin(kv_remendo_standin empty_member_standin.cpp Remendo standin)
kv_suite_standin(kv_pauvrel_standin empty_member_standin.cpp Pauvrel standin)
kv_suite_standin(kv_suite_member_standin suite_member_standin.cpp SuiteMember standin/members)

# Stand-in for the suite's dialog module (Vorlets.asi), loaded by the login bench tests.
add_library(kv_vorlets_standin SHARED ${CMAKE_SOURCE_DIR}/tests/bench/standin/vorlets_standin.cpp)
set_target_properties(kv_vorlets_standin PROPERTIES PREFIX "" SUFFIX ".asi" OUTPUT_NAME "Vorlets"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
target_link_options(kv_vorlets_standin PRIVATE ${KV_WIN_LINK} -Wl,--kill-at)
if(TARGET kestrovan_bench_tests)
  add_dependencies(kestrovan_bench_tests kv_vorlets_standin)
endif()

# Stand-in for another mod that wraps the game's event call sites, loaded by the
# game bench tests, the login roads and the demo beside the module.
# It hooks the client's routines with the module's own hooking kit.
add_library(kv_event_wrapper_standin SHARED ${CMAKE_SOURCE_DIR}/tests/bench/standin/event_wrapper_standin.cpp
            ${CMAKE_SOURCE_DIR}/src/platform/inline_hook_win.cpp ${CMAKE_SOURCE_DIR}/src/platform/trampoline.cpp
            ${CMAKE_SOURCE_DIR}/src/platform/x86_decoder.cpp ${CMAKE_SOURCE_DIR}/src/platform/guarded_memory_win.cpp)
set_target_properties(kv_event_wrapper_standin PROPERTIES PREFIX "" SUFFIX ".asi" OUTPUT_NAME "Sidewrap"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
target_include_directories(kv_event_wrapper_standin PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/src)
target_compile_options(kv_event_wrapper_standin PRIVATE ${KV_WARNINGS})
target_link_options(kv_event_wrapper_standin PRIVATE ${KV_WIN_LINK})
if(TARGET kestrovan_bench_tests)
  add_dependencies(kestrovan_bench_tests kv_event_wrapper_standin)
endif()
if(TARGET kestrovan_demo)
  add_dependencies(kestrovan_demo kv_event_wrapper_standin)
endif()

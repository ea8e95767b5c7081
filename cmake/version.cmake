# Writes the module's version header from VERSION, run at every build (cmake -P):
#   cmake -DKV_SOURCE_DIR=<tree> -DKV_VERSION_HEADER=<file> -P cmake/version.cmake
# A tree with uncommitted changes (tracked or untracked, not ignored) gets "+dirty"
# after the version. The header is only rewritten when its text changes, so a
# build of an unchanged tree recompiles nothing.
file(STRINGS "${KV_SOURCE_DIR}/VERSION" kv_version LIMIT_COUNT 1)
string(STRIP "${kv_version}" kv_version)
if(NOT kv_version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION holds \"${kv_version}\", not MAJOR.MINOR.PATCH")
endif()
set(kv_major ${CMAKE_MATCH_1})
set(kv_minor ${CMAKE_MATCH_2})
set(kv_patch ${CMAKE_MATCH_3})

set(kv_text "${kv_version}")
find_program(KV_GIT git)
if(KV_GIT AND EXISTS "${KV_SOURCE_DIR}/.git")
  execute_process(COMMAND "${KV_GIT}" -C "${KV_SOURCE_DIR}" status --porcelain --untracked-files=normal
                  OUTPUT_VARIABLE kv_changes RESULT_VARIABLE kv_git_result ERROR_QUIET)
  if(NOT kv_git_result EQUAL 0 OR NOT kv_changes STREQUAL "")
    set(kv_text "${kv_version}+dirty")
  endif()
endif()

set(kv_header "// Written by cmake/version.cmake from VERSION; do not edit.
#pragma once
#define KV_VERSION_MAJOR ${kv_major}
#define KV_VERSION_MINOR ${kv_minor}
#define KV_VERSION_PATCH ${kv_patch}
#define KV_VERSION_TEXT \"${kv_text}\"
")
set(kv_old "")
if(EXISTS "${KV_VERSION_HEADER}")
  file(READ "${KV_VERSION_HEADER}" kv_old)
endif()
if(NOT kv_old STREQUAL kv_header)
  file(WRITE "${KV_VERSION_HEADER}" "${kv_header}")
endif()

# SPDX-License-Identifier: Apache-2.0
# libFuzzer targets, built when KANAPRINT_FUZZ is on (clang only). A target's
# own sources and every project library it is built over are compiled with
# the fuzzer's coverage and the sanitizers: each library once, beside its
# normal build, as <library>_fuzz, shared by all the targets over it. Every
# target is listed in ${CMAKE_BINARY_DIR}/fuzz-targets.txt, one a line:
# name, executable, seed corpus, folder for failing inputs and the
# target's own libFuzzer options, separated by tabs; scripts/ci-fuzz.sh and
# scripts/fuzz-long.sh run what it lists.
#
#   kanaprint_fuzz_target(fuzz_body
#     SOURCES fuzz_body.cpp                 # the target's own file
#     LIBRARIES kanaprint_fuzz_properties   # project libraries, with all they link
#     CORPUS corpus/body                    # seed inputs, only read
#     REGRESSIONS regressions/body          # where a failing input is kept
#     OPTIONS -malloc_limit_mb=8192)        # libFuzzer options of its own, if any
#
# Code a target shares with the tests (its properties, a reader of its
# output) is a library of its own in LIBRARIES (kanaprint_test_library in
# tests/CMakeLists.txt), never a source again.
# Paths are relative to the calling folder. The custom target kanaprint_fuzz
# builds every fuzz target.

# A library's copy is made in the folder of the target that needs it, which
# sees no imported target that find_package made in src/ for the library:
# with fuzzing on they are made for the whole project.
if(KANAPRINT_FUZZ)
  set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
endif()

add_library(kanaprint_fuzz_flags INTERFACE)
target_compile_options(kanaprint_fuzz_flags INTERFACE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_custom_target(kanaprint_fuzz)

# The copy of the project library `library` compiled with coverage, and of
# the project libraries it links, in turn.
function(kanaprint_fuzz_copy library)
  if(TARGET ${library}_fuzz)
    return()
  endif()
  get_target_property(dir ${library} SOURCE_DIR)
  get_target_property(sources ${library} SOURCES)
  set(paths "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
    list(APPEND paths ${source})
  endforeach()
  add_library(${library}_fuzz STATIC ${paths})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS)
    get_target_property(value ${library} ${property})
    if(value)
      set_property(TARGET ${library}_fuzz PROPERTY ${property} ${value})
    endif()
  endforeach()
  get_target_property(includes ${library} INTERFACE_INCLUDE_DIRECTORIES)
  if(includes)
    target_include_directories(${library}_fuzz INTERFACE ${includes})
  endif()
  target_link_libraries(${library}_fuzz PUBLIC kanaprint_fuzz_flags)
  get_target_property(links ${library} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      get_target_property(type ${link} TYPE)
      if(NOT imported AND type STREQUAL "STATIC_LIBRARY")
        kanaprint_fuzz_copy(${link})
        set(link ${link}_fuzz)
      endif()
    endif()
    target_link_libraries(${library}_fuzz PUBLIC ${link})
  endforeach()
endfunction()

function(kanaprint_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORPUS;REGRESSIONS" "SOURCES;LIBRARIES;OPTIONS")
  if(NOT KANAPRINT_FUZZ)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE kanaprint_fuzz_flags kanaprint_warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  foreach(library IN LISTS arg_LIBRARIES)
    kanaprint_fuzz_copy(${library})
    target_link_libraries(${name} PRIVATE ${library}_fuzz)
  endforeach()
  add_dependencies(kanaprint_fuzz ${name})
  cmake_path(ABSOLUTE_PATH arg_CORPUS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  cmake_path(ABSOLUTE_PATH arg_REGRESSIONS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  list(JOIN arg_OPTIONS " " options)
  set_property(GLOBAL APPEND PROPERTY kanaprint_fuzz_targets
               "${name}\t$<TARGET_FILE:${name}>\t${arg_CORPUS}\t${arg_REGRESSIONS}\t${options}\n")
endfunction()

# Written when the whole project has been read, with every target in it.
function(kanaprint_write_fuzz_list)
  get_property(lines GLOBAL PROPERTY kanaprint_fuzz_targets)
  list(JOIN lines "" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}")
endfunction()
cmake_language(DEFER CALL kanaprint_write_fuzz_list)

# Shared CMake helpers: every test, benchmark and deliverable is declared the same way.

function(strivora_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every immediate subfolder holding a CMakeLists.txt (tests/, bench/, tools/).
function(strivora_add_present_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# True when the source folder `component` is part of this build.
function(strivora_component_enabled component out)
  if(component IN_LIST STRIVORA_COMPONENTS)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# A deliverable lands in run/ beside the others; RUNPATH $ORIGIN finds its siblings.
function(strivora_deliverable target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${STRIVORA_RUN_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${STRIVORA_RUN_DIR}
    BUILD_RPATH "\$ORIGIN"
    INSTALL_RPATH "\$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags)
endfunction()

# What the sanitizers read in every test, including tests declared without strivora_add_test.
set(STRIVORA_SANITIZER_ENVIRONMENT
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0
    TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/tsan.supp:halt_on_error=1
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

# strivora_add_test(NAME name SOURCES ... [LIBS ...] [LABELS unit|gui|e2e ...]
#                   [GL] [ENVIRONMENT VAR=value ...] [TIMEOUT seconds] [WORKING_DIRECTORY dir])
# Widget tests run on the offscreen platform; GL tests run under their own xvfb-run.
function(strivora_add_test)
  cmake_parse_arguments(T "GL" "NAME;TIMEOUT;WORKING_DIRECTORY" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE strivora_test_main GTest::gtest GTest::gmock ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  if(T_GL)
    add_test(NAME ${T_NAME}
             COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${T_NAME}>
             WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    list(APPEND T_ENVIRONMENT QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1)
    # Mesa's drivers leak from libraries that are unloaded before LeakSanitizer runs, so no
    # suppression can name them; the GL tests leave leak checks to the other tests.
    if(STRIVORA_ASAN)
      list(APPEND T_ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
    endif()
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    list(APPEND T_ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  list(APPEND T_ENVIRONMENT LC_ALL=C.UTF-8 STRIVORA_RUN_DIR=${STRIVORA_RUN_DIR}
       STRIVORA_SOURCE_DIR=${PROJECT_SOURCE_DIR} ${STRIVORA_SANITIZER_ENVIRONMENT})
  # A binary whose tests all skipped exits with 77 (tests/common/TestMain.cpp).
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${T_ENVIRONMENT}" SKIP_RETURN_CODE 77)
endfunction()

# strivora_add_benchmark(NAME name SOURCES ... [LIBS ...]): built, never run by the test command.
function(strivora_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark benchmark::benchmark_main ${B_LIBS})
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# The layer folder (one of STRIVORA_LAYERS) that a source path relative to the checkout
# belongs to: tests/<folder> and bench/<folder> belong to <folder>; the deepest folder wins
# (actor/solver before actor). Empty for paths outside the layers (tools/, tests/common, ...).
function(_strivora_layer_folder path out)
  string(REGEX REPLACE "^(tests|bench)/" "" path "${path}")
  set(found "")
  foreach(folder IN LISTS _strivora_layer_folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${found}" found_length)
    if((path STREQUAL folder OR path MATCHES "^${folder}/") AND length GREATER found_length)
      set(found ${folder})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Appends `what` to the list named `list_name` when code of folder `user` may not use folder
# `used`: a folder uses itself and the layers below it; the folders of one layer use neither.
function(_strivora_check_use user used what list_name)
  if(user STREQUAL "" OR used STREQUAL "" OR user STREQUAL used)
    return()
  endif()
  if(NOT _strivora_level_${used} LESS _strivora_level_${user})
    set(${list_name} "${${list_name}}\n  ${what}" PARENT_SCOPE)
  endif()
endfunction()

function(_strivora_targets_of dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    _strivora_targets_of(${child} child_targets)
    list(APPEND targets ${child_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The project's targets that `target` links, directly or through others.
function(_strivora_linked_closure target out)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(type ${current} TYPE)
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      list(APPEND links ${direct})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "^::@" OR link MATCHES "\\$<" OR NOT TARGET "${link}" OR link IN_LIST seen)
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported)
        list(APPEND seen ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Holds every library, test and benchmark to the layer order STRIVORA_LAYERS, in what it links
# (directly or through tools and test helpers) and in what its files include; configuring
# fails with the list of uses that point upwards or sideways.
function(strivora_check_layers)
  set(level 0)
  set(_strivora_layer_folders "")
  foreach(layer IN LISTS STRIVORA_LAYERS)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      set(_strivora_level_${folder} ${level})
      list(APPEND _strivora_layer_folders ${folder})
    endforeach()
    math(EXPR level "${level} + 1")
  endforeach()

  set(violations "")
  _strivora_targets_of(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source_dir})
    _strivora_layer_folder("${relative}" user)
    if(user STREQUAL "")
      continue()
    endif()
    _strivora_linked_closure(${target} linked)
    foreach(link IN LISTS linked)
      get_target_property(link_dir ${link} SOURCE_DIR)
      file(RELATIVE_PATH link_relative ${PROJECT_SOURCE_DIR} ${link_dir})
      _strivora_layer_folder("${link_relative}" used)
      _strivora_check_use("${user}" "${used}" "${target} (${user}) links ${link} (${used})" violations)
    endforeach()
  endforeach()

  set(roots "")
  foreach(folder IN LISTS _strivora_layer_folders)
    foreach(root ${folder} tests/${folder} bench/${folder})
      list(APPEND roots ${PROJECT_SOURCE_DIR}/${root}/*.h ${PROJECT_SOURCE_DIR}/${root}/*.cpp)
    endforeach()
  endforeach()
  file(GLOB_RECURSE files ${roots})
  list(REMOVE_DUPLICATES files)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
    get_filename_component(dir "${relative}" DIRECTORY)
    _strivora_layer_folder("${dir}" user)
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)/[^/\"]*\".*" "\\1" included_dir "${line}")
      _strivora_layer_folder("${included_dir}" used)
      _strivora_check_use("${user}" "${used}" "${relative} includes ${included_dir}/ (${used})" violations)
    endforeach()
  endforeach()

  if(violations)
    message(FATAL_ERROR "Layers point one way (STRIVORA_LAYERS); these uses do not:${violations}")
  endif()
endfunction()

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
       STRIVORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}
       LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0
       TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/tsan.supp:halt_on_error=1
       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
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

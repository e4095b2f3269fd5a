# A library is the set of .cpp files in its folders. Each folder's tests/ subfolder
# (*_test.cpp plus any *_support.cpp) becomes one test executable linked to the library.
function(varlo_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;INCLUDES" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    # A library whose folders have no code yet still exists, so that its users link.
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "// ${name} has no sources yet.\n")
    set(sources "${stub}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_DIRS} ${ARG_INCLUDES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_tests CONFIGURE_DEPENDS "${dir}/tests/*_test.cpp" "${dir}/tests/*_support.cpp")
    if(dir_tests)
      get_filename_component(leaf "${dir}" NAME)
      set(exe "${name}_${leaf}_tests")
      add_executable(${exe} ${dir_tests})
      target_include_directories(${exe} PRIVATE "${dir}/tests")
      # Tests find their fixture files beside them through this path (__FILE__ may be
      # relative when ccache rewrites paths).
      target_compile_definitions(${exe} PRIVATE VARLO_TEST_SOURCE_DIR="${dir}/tests")
      target_link_libraries(${exe} PRIVATE ${name} varlo_testsupport varlo_allocator)
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           PROPERTIES TIMEOUT 300)
    endif()
  endforeach()
endfunction()

# The targets below DIR and its subfolders, into the variable OUT.
function(varlo_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    varlo_targets_below("${subdir}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# varlo_programs builds what the run commands start and nothing else: every program of
# <build>/bin, every component of <build>/lib and the report templates beside the programs.
# Tests and benchmarks stay out, so a user's first scan does not wait for them.
function(varlo_program_targets)
  add_custom_target(varlo_programs)
  varlo_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
      if(dir STREQUAL "${CMAKE_BINARY_DIR}/bin")
        add_dependencies(varlo_programs ${target})
      endif()
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
      if(dir STREQUAL "${CMAKE_BINARY_DIR}/lib")
        add_dependencies(varlo_programs ${target})
      endif()
    endif()
  endforeach()
  if(TARGET varlo_templates)
    add_dependencies(varlo_programs varlo_templates)
  endif()
endfunction()

# varlo_benchmarks builds every program of bench/ (tools/bench).
function(varlo_benchmark_targets)
  add_custom_target(varlo_benchmarks)
  varlo_targets_below("${CMAKE_SOURCE_DIR}/bench" targets)
  add_dependencies(varlo_benchmarks ${targets})
endfunction()

# Test programs (every program of the source tree with a tests/*_test.cpp file, outside
# bench/ and fuzz/) compile their own code optimised for debugging (-Og): it compiles in about
# two thirds of the CPU time that -O2 takes and runs the product code the same, since the
# libraries they test keep the build's optimisation. Debug builds keep their flags.
set(VARLO_TEST_OPTIMIZATION "-Og" CACHE STRING "Optimisation of the test programs' own code (empty: the build's)")

function(varlo_test_programs)
  if(NOT VARLO_TEST_OPTIMIZATION)
    return()
  endif()
  varlo_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(NOT type STREQUAL "EXECUTABLE" OR dir MATCHES "^${CMAKE_SOURCE_DIR}/(bench|fuzz)(/|$)")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "(^|/)tests/[^/]*_test\\.cpp$")
    if(sources)
      target_compile_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:${VARLO_TEST_OPTIMIZATION}>")
    endif()
  endforeach()
endfunction()

# Unity builds: the test programs' own files, and the files of each static library, compile in
# groups of a few files per translation unit, so the headers they share (GoogleTest, wx, the
# bus proxies, the engine's headers) are parsed once a group instead of once a file. The
# groups are chosen at configure time by cmake/unity_groups.py, which keeps apart files that
# define the same internal name (helpers in anonymous namespaces, static functions, fixtures,
# macros) and orders files with a using-directive after the others; new files join groups
# by themselves. Files with their own compile settings, and generated ones, compile alone.
# -DVARLO_UNITY_BUILD=ON turns them on; off, every file compiles on its own.
option(VARLO_UNITY_BUILD "Compile the test programs and static libraries in unity groups" OFF)
set(VARLO_UNITY_TEST_GROUP_SIZE 8 CACHE STRING "Files per unity group of a test program")
set(VARLO_UNITY_LIBRARY_GROUP_SIZE 8 CACHE STRING "Files per unity group of a static library")
# The system's interpreter first: a version manager's shim found earlier on the path costs
# about a second a call, and the build calls it once per grouped target.
find_program(VARLO_PYTHON python3 HINTS /usr/bin)

# The C++ files of a target that may join its unity groups (absolute paths): its own files,
# without generated ones or those with their own compile settings.
function(varlo_unity_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
    if(NOT path MATCHES "^${CMAKE_SOURCE_DIR}/" OR path MATCHES "^${CMAKE_BINARY_DIR}/")
      continue()
    endif()
    set(own_settings FALSE)
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                     SKIP_UNITY_BUILD_INCLUSION GENERATED)
      get_property(value SOURCE "${path}" TARGET_DIRECTORY ${target} PROPERTY ${property})
      if(value)
        set(own_settings TRUE)
      endif()
    endforeach()
    if(NOT own_settings)
      list(APPEND files "${path}")
    endif()
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Replaces the grouped files of a target by its unity sources; lines are "GROUP<TAB>FILE" as
# cmake/unity_groups.py chose them.
function(varlo_unity_target target lines)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  # Each group is a source of the build folder that includes its files by relative paths (so
  # that ccache, which sees paths relative to the checkout, reuses it between checkouts);
  # the grouped files leave the target's own sources.
  set(unity_dir "${CMAKE_BINARY_DIR}/unity/${target}")
  set(grouped "")
  set(groups "")
  set(group_names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(u[0-9]+)\t(.+)$")
      set(group ${CMAKE_MATCH_1})
      set(path "${CMAKE_MATCH_2}")
      if(NOT group IN_LIST group_names)
        list(APPEND group_names ${group})
        set(content_${group} "// Unity source of ${target} (cmake/Varlo.cmake).\n")
      endif()
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${unity_dir}" OUTPUT_VARIABLE relative)
      string(APPEND content_${group} "#include \"${relative}\"\n")
      list(APPEND grouped "${path}")
      string(APPEND groups "${line}\n")
    endif()
  endforeach()
  if(NOT grouped)
    return()
  endif()
  set(kept "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "^\\$<")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
      if(path IN_LIST grouped)
        continue()
      endif()
    endif()
    list(APPEND kept "${source}")
  endforeach()
  foreach(group IN LISTS group_names)
    file(CONFIGURE OUTPUT "${unity_dir}/${group}.cpp" CONTENT "${content_${group}}" @ONLY)
    list(APPEND kept "${unity_dir}/${group}.cpp")
  endforeach()
  set_target_properties(${target} PROPERTIES SOURCES "${kept}")
  # GCC warns of a class deriving from an anonymous-namespace class (a test of a fixture) in
  # any file but the main one: in a unity source every grouped file is an included one.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # An edit can make two files of a group clash after the groups were made: before the
  # target compiles, its groups are checked against its files, and a clash fails the build
  # with the names and makes the next build configure (and group) again.
  file(CONFIGURE OUTPUT "${unity_dir}/groups" CONTENT "${groups}" @ONLY)
  add_custom_command(OUTPUT "${unity_dir}/checked"
                     COMMAND "${VARLO_PYTHON}" "${CMAKE_SOURCE_DIR}/cmake/unity_groups.py" --check
                             "${unity_dir}/groups" "${CMAKE_BINARY_DIR}/unity/regroup.stamp"
                             "${unity_dir}/checked"
                     DEPENDS ${grouped} "${unity_dir}/groups" "${CMAKE_SOURCE_DIR}/cmake/unity_groups.py"
                     VERBATIM)
  add_custom_target(${target}_unity_check DEPENDS "${unity_dir}/checked")
  add_dependencies(${target} ${target}_unity_check)
endfunction()

function(varlo_unity_builds)
  if(NOT VARLO_UNITY_BUILD OR NOT VARLO_PYTHON)
    return()
  endif()
  if(NOT EXISTS "${CMAKE_BINARY_DIR}/unity/regroup.stamp")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/unity")
    file(TOUCH "${CMAKE_BINARY_DIR}/unity/regroup.stamp")
  endif()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${CMAKE_BINARY_DIR}/unity/regroup.stamp")
  # One call of the grouping script for every target: each line of its input is
  # "TARGET<TAB>SIZE<TAB>FILE", each of its answer "TARGET<TAB>GROUP<TAB>FILE".
  varlo_targets_below("${CMAKE_SOURCE_DIR}" targets)
  set(requests "")
  set(grouping "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(dir MATCHES "^${CMAKE_SOURCE_DIR}/(bench|fuzz)(/|$)")
      continue()
    endif()
    set(size "")
    if(type STREQUAL "STATIC_LIBRARY")
      set(size ${VARLO_UNITY_LIBRARY_GROUP_SIZE})
    elseif(type STREQUAL "EXECUTABLE")
      get_target_property(sources ${target} SOURCES)
      list(FILTER sources INCLUDE REGEX "(^|/)tests/[^/]*_test\\.cpp$")
      if(sources)
        set(size ${VARLO_UNITY_TEST_GROUP_SIZE})
      endif()
    endif()
    if(NOT size)
      continue()
    endif()
    varlo_unity_sources(${target} files)
    list(LENGTH files count)
    if(count LESS 2)
      continue()
    endif()
    foreach(path IN LISTS files)
      string(APPEND requests "${target}\t${size}\t${path}\n")
    endforeach()
    list(APPEND grouping ${target})
  endforeach()
  if(NOT grouping)
    return()
  endif()
  file(WRITE "${CMAKE_BINARY_DIR}/unity/requests" "${requests}")
  execute_process(COMMAND "${VARLO_PYTHON}" "${CMAKE_SOURCE_DIR}/cmake/unity_groups.py"
                          --targets "${CMAKE_BINARY_DIR}/unity/requests"
                  OUTPUT_VARIABLE answer RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake/unity_groups.py could not group the targets' files")
  endif()
  string(REPLACE "\n" ";" answer "${answer}")
  foreach(line IN LISTS answer)
    if(line MATCHES "^([^\t]+)\t(u[0-9]+\t.+)$")
      list(APPEND lines_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  foreach(target IN LISTS grouping)
    varlo_unity_target(${target} "${lines_${target}}")
  endforeach()
endfunction()

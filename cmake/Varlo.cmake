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

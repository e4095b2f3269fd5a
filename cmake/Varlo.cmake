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

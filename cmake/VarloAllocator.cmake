# The heap allocator of the programs that crawl and hold site graphs or their trees
# (varlo-scan, the engine server, the desktop, the monitor, their tests and benchmarks).
# jemalloc spends less CPU than glibc's malloc on a crawl's many small allocations from
# several worker threads, grows the heap without glibc's per-arena mprotect steps and backs
# it with huge pages; the desktop fills a folder of a million items in about a third of
# glibc's time. Its settings are built into each program
# (platform/allocator/JemallocSettings.cpp), so users set nothing.
#
# -DVARLO_ALLOCATOR=glibc builds with glibc's malloc, e.g. to profile with tools that read
# glibc's heap. Sanitizer and fuzz builds always keep glibc's malloc: the sanitizers replace
# it themselves.
set(VARLO_ALLOCATOR "jemalloc" CACHE STRING "Heap allocator of the crawling programs: jemalloc or glibc")
set_property(CACHE VARLO_ALLOCATOR PROPERTY STRINGS jemalloc glibc)

# Programs and tests link varlo_allocator; it is empty when glibc's malloc is used.
add_library(varlo_allocator INTERFACE)
set(VARLO_ALLOCATOR_IN_USE glibc)
if(VARLO_SANITIZE OR VARLO_FUZZ)
  message(STATUS "Heap allocator: glibc (sanitizer and fuzz builds keep their own)")
elseif(VARLO_ALLOCATOR STREQUAL "jemalloc")
  pkg_check_modules(JEMALLOC IMPORTED_TARGET jemalloc)
  if(JEMALLOC_FOUND)
    set(VARLO_ALLOCATOR_IN_USE jemalloc)
    target_link_libraries(varlo_allocator INTERFACE PkgConfig::JEMALLOC)
    # The settings are a symbol jemalloc reads from the program itself, so every program
    # compiles them in (a static library would leave the unreferenced object out).
    target_sources(varlo_allocator INTERFACE ${CMAKE_SOURCE_DIR}/platform/allocator/JemallocSettings.cpp)
    message(STATUS "Heap allocator: jemalloc ${JEMALLOC_VERSION}")
  else()
    message(WARNING "jemalloc not found (Debian package libjemalloc-dev, installed by tools/bootstrap): "
                    "the programs use glibc's malloc, which costs a crawl more CPU. "
                    "-DVARLO_ALLOCATOR=glibc silences this message.")
  endif()
elseif(VARLO_ALLOCATOR STREQUAL "glibc")
  message(STATUS "Heap allocator: glibc")
else()
  message(FATAL_ERROR "VARLO_ALLOCATOR must be jemalloc or glibc, not ${VARLO_ALLOCATOR}")
endif()

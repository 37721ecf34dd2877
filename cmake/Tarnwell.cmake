# Build rules shared by every target: warnings, reproducible floating point, sanitizers,
# and the per-edition libraries and modules.

add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(TW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TW_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(WIN32)
  # A module depends on nothing but system DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

set(TW_MODULE_DIR ${CMAKE_BINARY_DIR}/modules)

# Sources shared by every edition: the host bridge, compiled by each module with its
# edition's settings, and the engine, compiled once for all of them (tw_engine).
macro(tw_collect_shared_sources)
  file(GLOB TW_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shell/*.cpp)
  file(GLOB_RECURSE TW_ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.cpp)
  file(GLOB TW_MATHLIB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/mathlib/*.cpp)
  file(GLOB TW_EXTRAS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/extras/*.cpp)
  # Routines that are Windows API by nature (GDI, icons, bitmaps, the image decoder): the
  # Windows builds carry them, the Linux build has none of them.
  if(WIN32)
    file(GLOB TW_EXTRAS_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/extras/win32/*.cpp)
    list(APPEND TW_EXTRAS_SOURCES ${TW_EXTRAS_WIN32_SOURCES})
  endif()
  tw_add_engine()
endmacro()

# The engine: an object library (every module carries all of it, reached or not) whose
# include path holds only the engine and the layers below it, so that an include of
# shell/, host/ or editions/ from an engine file cannot compile.
function(tw_add_engine)
  set(include_root ${CMAKE_BINARY_DIR}/layers/engine)
  file(MAKE_DIRECTORY ${include_root})
  foreach(layer engine platform pluginapi)
    if(NOT EXISTS ${include_root}/${layer})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${include_root}/${layer} SYMBOLIC)
    endif()
  endforeach()
  add_library(tw_engine OBJECT ${TW_ENGINE_SOURCES})
  target_include_directories(tw_engine PRIVATE ${include_root})
  set_target_properties(tw_engine PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# The file name of an edition's module.
function(tw_module_name ed out)
  string(TOUPPER ${ed} ED)
  if(WIN32)
    if(ed STREQUAL "f" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(${out} "Tarnwell F-150 64bit-test" PARENT_SCOPE)  # test-only build of the 32-bit edition
    elseif(ed STREQUAL "f")
      set(${out} "Tarnwell F-150 32bit" PARENT_SCOPE)
    else()
      set(${out} "Tarnwell ${ED}-150 64bit" PARENT_SCOPE)
    endif()
  else()
    set(${out} "tarnwell-${ed}" PARENT_SCOPE)
  endif()
endfunction()

# tw_add_edition(ed [TEST_ONLY]): the object library tw_core_<ed> (shared code compiled for
# the edition, plus the edition's own files) and the module tarnwell_<ed>.
function(tw_add_edition ed)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "" ${ARGN})
  string(TOUPPER ${ed} ED)
  file(GLOB ed_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/editions/${ed}/*.cpp)
  set(sources ${TW_SHELL_SOURCES} ${ed_sources})
  if(ed STREQUAL "f")
    # Compiled into the object library, never a static archive: the module is linked from
    # objects, so it carries these routines although no entry point reaches them.
    list(APPEND sources ${TW_MATHLIB_SOURCES} ${TW_EXTRAS_SOURCES})
  endif()
  # editions/<ed>/edition.cmake may list engine files the edition replaces with its own
  # (TW_REPLACED) and shared files it takes in besides its folder (TW_EXTRA_SOURCES).
  set(TW_REPLACED "")
  set(TW_EXTRA_SOURCES "")
  if(EXISTS ${CMAKE_SOURCE_DIR}/editions/${ed}/edition.cmake)
    include(${CMAKE_SOURCE_DIR}/editions/${ed}/edition.cmake)
  endif()
  # The engine's objects, less the ones the edition replaces.
  set(replaced "^$")
  foreach(r IN LISTS TW_REPLACED)
    string(REGEX REPLACE "[.]" "[.]" r ${r})
    string(APPEND replaced "|/${r}[.]o(bj)?$")
  endforeach()
  set(engine_objects "$<FILTER:$<TARGET_OBJECTS:tw_engine>,EXCLUDE,${replaced}>")
  foreach(x IN LISTS TW_EXTRA_SOURCES)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${x})
  endforeach()

  add_library(tw_core_${ed} OBJECT ${sources})
  target_include_directories(tw_core_${ed} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(tw_core_${ed} PUBLIC TW_EDITION_${ED}=1 TW_EDITION_NAME="${ED}"
                             TW_WEB_ADDRESS="${TW_WEB_ADDRESS}" TW_WEB_SECOND_PAGE="${TW_WEB_SECOND_PAGE}")
  # Whatever links the edition's shared code gets the engine's objects with it.
  target_link_libraries(tw_core_${ed} PUBLIC tw_platform "${engine_objects}")
  # A module exports PluginMain and nothing else.
  set_target_properties(tw_core_${ed} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  tw_module_name(${ed} module_name)
  add_library(tarnwell_${ed} SHARED $<TARGET_OBJECTS:tw_core_${ed}> "${engine_objects}")
  target_link_libraries(tarnwell_${ed} PRIVATE tw_platform)
  set_target_properties(tarnwell_${ed} PROPERTIES
    OUTPUT_NAME "${module_name}" PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${TW_MODULE_DIR} RUNTIME_OUTPUT_DIRECTORY ${TW_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden)
  if(WIN32)
    set_target_properties(tarnwell_${ed} PROPERTIES SUFFIX ".8bf")
    if(EXISTS ${CMAKE_SOURCE_DIR}/resources/CMakeLists.txt)
      tw_add_module_resources(tarnwell_${ed} ${ed})
    endif()
  else()
    target_link_options(tarnwell_${ed} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

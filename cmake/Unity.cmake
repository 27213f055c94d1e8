# orv_target_sources(<target> <source>...) adds the sources to the target,
# or, with ORV_UNITY on, batches of them, each batch one generated file that
# includes its sources by their path in the source tree. The generated files
# name no absolute path, so a compiler cache shares them between clones
# (CMake's own unity files include absolute paths). A batch holds sources of
# one folder only, so most edits remake one small batch.
set(ORV_UNITY_BATCH 8 CACHE STRING "Sources per batch when ORV_UNITY is on")
if(ORV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # gcc takes every source of a batch but the batch file for a header and
  # warns of test fixtures in anonymous namespaces, which is what each
  # source means them to be.
  add_compile_options(-Wno-subobject-linkage)
endif()

function(orv_target_sources target)
  set(sources ${ARGN})
  if(NOT ORV_UNITY)
    target_sources(${target} PRIVATE ${sources})
    return()
  endif()
  set(unity_dir ${CMAKE_BINARY_DIR}/unity/${target})
  file(MAKE_DIRECTORY ${unity_dir})
  list(SORT sources)
  set(batches "")
  set(folder "")
  set(count 0)
  set(index 0)
  set(content "")
  set(alone "")
  foreach(source IN LISTS sources)
    # The X11 headers define plain words (None, Status, Bool) as macros,
    # which break the sources batched after them: their users go alone.
    file(STRINGS ${source} x11_includes REGEX "^#include <X11/")
    if(x11_includes)
      list(APPEND alone ${source})
      continue()
    endif()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    get_filename_component(source_folder ${relative} DIRECTORY)
    if(content AND (count EQUAL ORV_UNITY_BATCH OR NOT source_folder STREQUAL folder))
      file(CONFIGURE OUTPUT ${unity_dir}/batch_${index}.cpp CONTENT "${content}")
      list(APPEND batches ${unity_dir}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(count 0)
      set(content "")
    endif()
    set(folder ${source_folder})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
  endforeach()
  if(content)
    file(CONFIGURE OUTPUT ${unity_dir}/batch_${index}.cpp CONTENT "${content}")
    list(APPEND batches ${unity_dir}/batch_${index}.cpp)
  endif()
  target_sources(${target} PRIVATE ${batches})
  # The sources stay in the target's list for IDEs, without being compiled
  # twice.
  target_sources(${target} PRIVATE ${sources})
  if(alone)
    list(REMOVE_ITEM sources ${alone})
  endif()
  if(sources)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
endfunction()

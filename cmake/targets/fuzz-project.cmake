# libFuzzer target over the project-file reader; built like the template
# fuzzer (cmake/targets/fuzz.cmake instruments the model when ORV_FUZZ is on).
if(NOT ORV_FUZZ)
  return()
endif()

add_executable(fuzz_project ${CMAKE_SOURCE_DIR}/tests/gallery/fuzz/ProjectFileFuzzer.cpp)
target_compile_options(fuzz_project PRIVATE -fsanitize=fuzzer,address -fno-omit-frame-pointer -Wall -Wextra)
target_link_options(fuzz_project PRIVATE -fsanitize=fuzzer,address)
target_link_libraries(fuzz_project PRIVATE orv_model)

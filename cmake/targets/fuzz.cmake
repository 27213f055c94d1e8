# libFuzzer targets (clang only), built with -DORV_FUZZ=ON in a build folder
# of their own. The model is compiled with the fuzzer's coverage and
# AddressSanitizer but without libFuzzer's main; only the fuzz target links it.
if(NOT ORV_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ORV_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
endif()

target_compile_options(orv_model PRIVATE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)

add_executable(fuzz_templates ${CMAKE_SOURCE_DIR}/tests/templates/fuzz/TemplateParserFuzzer.cpp)
target_compile_options(fuzz_templates PRIVATE -fsanitize=fuzzer,address -fno-omit-frame-pointer -Wall -Wextra)
target_link_options(fuzz_templates PRIVATE -fsanitize=fuzzer,address)
target_link_libraries(fuzz_templates PRIVATE orv_model)

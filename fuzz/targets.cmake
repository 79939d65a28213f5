# The libFuzzer targets, included by fuzz/build.cmake at the end of the top
# level, whose settings they share; every source is instrumented already.
set(FUZZ_TARGETS free_form_fuzzer console_fuzzer run_fuzzer)

foreach(target ${FUZZ_TARGETS})
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cc)
  target_link_libraries(${target} PRIVATE kestravoln_run)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()

# The whole run drives the program's own entry, compiled under another name
# so that it can be called in a forked child.
add_library(kestravoln_entry OBJECT ${CMAKE_SOURCE_DIR}/run/main.cc)
target_link_libraries(kestravoln_entry PRIVATE kestravoln_run)
target_compile_definitions(kestravoln_entry PRIVATE main=KestravolnProgramMain)
target_link_libraries(run_fuzzer PRIVATE kestravoln_entry)
# The run learns where the coverage counters are, to share them with its
# children.
target_link_options(run_fuzzer PRIVATE -Wl,--wrap=__sanitizer_cov_8bit_counters_init)

# The console input in pieces: reads of one handle are served from memory.
target_link_options(console_fuzzer PRIVATE -Wl,--wrap=read)

add_custom_target(fuzzers DEPENDS ${FUZZ_TARGETS})

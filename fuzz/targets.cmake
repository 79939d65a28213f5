# The libFuzzer targets, included by fuzz/build.cmake at the end of the top
# level, whose settings they share; every source is instrumented already.
set(FUZZ_TARGETS free_form_fuzzer console_fuzzer run_fuzzer real_run_fuzzer)

foreach(target ${FUZZ_TARGETS})
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cc)
  target_link_libraries(${target} PRIVATE kestravoln_run)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()

# The console input in pieces: reads of one handle are served from memory.
target_link_options(console_fuzzer PRIVATE -Wl,--wrap=read)

add_custom_target(fuzzers DEPENDS ${FUZZ_TARGETS})

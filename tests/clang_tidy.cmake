# clang-tidy with the project's .clang-tidy over every source file of the libraries, engines and tools
# (not the tests or benchmarks), run by run-clang-tidy on all cores. Any finding fails: .clang-tidy makes
# every enabled check an error.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DRUN_CLANG_TIDY=... -DCLANG_TIDY=... -P clang_tidy.cmake
# The compilation database is GCC's; clang rejects options it does not know, so a copy without them
# goes to a folder of its own.
foreach(var SOURCE_DIR BUILD_DIR RUN_CLANG_TIDY CLANG_TIDY)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "clang_tidy.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${BUILD_DIR}/compile_commands.json" commands)
foreach(gcc_only IN ITEMS -fno-tree-loop-distribution)
  string(REPLACE " ${gcc_only}" "" commands "${commands}")
endforeach()
set(tidy_dir "${BUILD_DIR}/clang_tidy")
file(WRITE "${tidy_dir}/compile_commands.json" "${commands}")

string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" source_re "${SOURCE_DIR}")
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(
  COMMAND "${RUN_CLANG_TIDY}" -clang-tidy-binary "${CLANG_TIDY}" -p "${tidy_dir}" -j ${jobs} -quiet
          "^${source_re}/(common|crmath|fueling|defueling|hyprop|tools)/[^/]*\\.(c|cpp)$"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "clang-tidy found problems (above)")
endif()

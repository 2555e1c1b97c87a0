# Profile-guided build of the fill simulator's core (tavrin_fueling, tavrin_tankwall).
#
# With TAVRIN_PGO, a training build of the same sources in <build>/fill-profile/build compiles the core
# instrumented and runs its fill_profile_run (tools/: one fill run of the bundled two-tank example, on
# grids from this build's tavrin_grids); the core of this build is then compiled with that profile.
# Only the layout of branches, loops and inlining follows the profile: the floating-point operations
# are the same, so results are identical bit for bit with or without it (the ci preset builds without).
#
# The profile files are named after each object's path below its build tree (-fprofile-prefix-path),
# which is the same in both trees.
set(_tavrin_profile_targets tavrin_fueling tavrin_tankwall)

if(TAVRIN_PROFILE_STAGE STREQUAL "generate")
  # The training build: the core instrumented, and the training program linked with the profile runtime.
  foreach(target IN LISTS _tavrin_profile_targets)
    target_compile_options(${target} PRIVATE -fprofile-generate=${TAVRIN_PROFILE_DIR}
                                             -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-update=single)
  endforeach()
  target_link_options(fill_profile_run PRIVATE -fprofile-generate)
elseif(TAVRIN_PGO)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "TAVRIN_PGO (on in the release preset) needs GCC; with another compiler configure "
                        "with -DTAVRIN_PGO=OFF")
  endif()
  include(ExternalProject)
  # The training build compiles as this one does, so that the profile matches the code.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
  set(_dir ${CMAKE_BINARY_DIR}/fill-profile)
  ExternalProject_Add(fill_profile_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${_dir}/build
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
               -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
               -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
               -DCMAKE_CXX_FLAGS_${_config}=${CMAKE_CXX_FLAGS_${_config}}
               -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=${CMAKE_INTERPROCEDURAL_OPTIMIZATION}
               -DTAVRIN_TESTS=OFF -DTAVRIN_BENCH=OFF
               -DTAVRIN_PROFILE_STAGE=generate -DTAVRIN_PROFILE_DIR=${_dir}/data
               -DTAVRIN_INCLUDE_ROOTS_DIR=${CMAKE_BINARY_DIR}/include_roots
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${_dir}/build --target fill_profile_run
    # Rebuilt with every build of this tree (a no-op when no source changed), so that the profile
    # always belongs to the sources being compiled.
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${_dir}/build/tools/fill_profile_run
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL TRUE)
  add_custom_command(OUTPUT ${_dir}/data.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_dir}/data ${_dir}/grids
    COMMAND tavrin_grids ${_dir}/grids/
    COMMAND ${_dir}/build/tools/fill_profile_run ${PROJECT_SOURCE_DIR}/examples/fueling_70mpa_2tank/sheet.csv
            ${_dir}/grids/
    COMMAND ${CMAKE_COMMAND} -E touch ${_dir}/data.stamp
    DEPENDS fill_profile_build ${_dir}/build/tools/fill_profile_run tavrin_grids
    COMMENT "Training fill run for the profile-guided build of the fill simulator"
    VERBATIM)
  add_custom_target(fill_profile DEPENDS ${_dir}/data.stamp)
  foreach(target IN LISTS _tavrin_profile_targets)
    add_dependencies(${target} fill_profile)
    # A new profile recompiles the core.
    get_target_property(_sources ${target} SOURCES)
    set_source_files_properties(${_sources} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS
                                ${_dir}/data.stamp)
    # Code the training run does not reach (other valve models, error paths) stays optimised as
    # without a profile.
    target_compile_options(${target} PRIVATE -fprofile-use=${_dir}/data -fprofile-prefix-path=${CMAKE_BINARY_DIR}
                                             -fprofile-partial-training -Wno-missing-profile)
  endforeach()
endif()

# Include roots per library. Sources name a header by its library's folder ("hyprop/saturation.h",
# "common/run_config.h"), so an include path has to be the folder above it; the source tree's root
# would let any target reach any header, also those of libraries it does not link. Instead each
# folder gets its own root in the build tree holding one link, <root>/<folder> -> the folder, and a
# library puts that root on its interface: a target sees the headers of the libraries it links and of
# the folders it names itself, and no others.
#
# The profile-guided build's training tree uses the roots of the tree it trains for
# (TAVRIN_INCLUDE_ROOTS_DIR): the profile of an inline function from a header only matches when both
# trees compile that header under the same path.
function(tavrin_include_root target scope folder)
  if(TAVRIN_INCLUDE_ROOTS_DIR)
    set(root ${TAVRIN_INCLUDE_ROOTS_DIR}/${folder})
  else()
    set(root ${PROJECT_BINARY_DIR}/include_roots/${folder})
  endif()
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The shared helpers of the tests and benchmarks ("tests/support/temp_dir.h", the fixtures of each
# subsystem's tests), for the targets that link tavrin::test_support.
add_library(tavrin_test_support INTERFACE)
add_library(tavrin::test_support ALIAS tavrin_test_support)
tavrin_include_root(tavrin_test_support INTERFACE tests)

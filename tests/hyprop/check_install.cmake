# Installs the hyprop component of the build tree BUILD_DIR into PREFIX and checks that the shared
# library and the C header are there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component hyprop
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(file IN ITEMS "${LIBDIR}/${LIBRARY_NAME}" "${INCLUDEDIR}/hyprop/hyprop.h")
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")

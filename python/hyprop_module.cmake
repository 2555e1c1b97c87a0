# tavrin.hyprop: the native module _tavrin_hyprop (pybind11) over the property family, built into this
# directory of the build tree (PYTHONPATH=python:<build>/python imports it as tavrin.hyprop), and the
# evaluator its tests compare it with.
set(TAVRIN_HYPROP_MODULE "not built")
if(NOT Python3_FOUND)
  set(TAVRIN_HYPROP_MODULE "not built: no Python interpreter")
elseif(WIN32 OR CMAKE_CROSSCOMPILING)
  set(TAVRIN_HYPROP_MODULE "not built: cross build")
elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  # The interpreter is not started with the sanitizer runtime, so it could not load a sanitized module.
  set(TAVRIN_HYPROP_MODULE "not built: sanitizer build")
else()
  find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
  if(Python3_Development.Module_FOUND)
    find_package(pybind11 CONFIG QUIET)
  endif()
  if(NOT Python3_Development.Module_FOUND)
    set(TAVRIN_HYPROP_MODULE "not built: Python headers not found (python3-dev)")
  elseif(NOT pybind11_FOUND)
    set(TAVRIN_HYPROP_MODULE "not built: pybind11 not found (pybind11-dev)")
  else()
    set(TAVRIN_HYPROP_MODULE "built")
  endif()
endif()

if(NOT TAVRIN_HYPROP_MODULE STREQUAL "built")
  message(STATUS "tavrin.hyprop: ${TAVRIN_HYPROP_MODULE}")
else()
  # No link-time optimisation: the module only calls the library's own objects, compiled as for every
  # other caller.
  pybind11_add_module(_tavrin_hyprop MODULE NO_EXTRAS ${CMAKE_CURRENT_SOURCE_DIR}/src/hyprop_module.cpp)
  target_link_libraries(_tavrin_hyprop PRIVATE tavrin::hyprop_families)
  set_target_properties(_tavrin_hyprop PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  tavrin_warnings(_tavrin_hyprop)

  # Reads "KPAMES code switch" and "NAME arg..." lines and prints each result's bit pattern, calling the
  # family in C++ without Python in between; the module's tests compare every routine with it.
  add_executable(tavrin_hyprop_eval ${CMAKE_CURRENT_SOURCE_DIR}/src/hyprop_eval.cpp)
  target_link_libraries(tavrin_hyprop_eval PRIVATE tavrin::hyprop_families)
  tavrin_warnings(tavrin_hyprop_eval)
  # The module's tests need the evaluator and the shared library (compared through ctypes).
  add_dependencies(_tavrin_hyprop tavrin_hyprop_eval hyprop)

  # Installed with the tavrin package, beside it in the same site folder, when it has been built (the
  # quick start builds only the engines).
  install(TARGETS _tavrin_hyprop LIBRARY DESTINATION ${TAVRIN_PYTHON_DIR} COMPONENT tavrin OPTIONAL)
endif()

# Every pytest entry collects the module's tests, so each must know whether the module was built.
foreach(python_test python_front_end python_report_browser python_tables)
  if(TEST ${python_test})
    set_property(TEST ${python_test} APPEND PROPERTY ENVIRONMENT "TAVRIN_HYPROP_MODULE=${TAVRIN_HYPROP_MODULE}")
  endif()
endforeach()

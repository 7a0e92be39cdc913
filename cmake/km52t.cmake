# Project-wide helpers.

# Fails the configure step when a target that must stay free of Qt links it.
function(km52t_assert_qt_free target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(libs)
    foreach(lib IN LISTS libs)
      if(lib MATCHES "Qt")
        message(FATAL_ERROR "${target} must not link Qt (found ${lib})")
      endif()
      if(TARGET ${lib})
        get_target_property(qt_free ${lib} KM52T_QT_FREE)
        if(NOT qt_free)
          message(FATAL_ERROR "${target} must only link Qt-free targets (found ${lib})")
        endif()
      endif()
    endforeach()
  endif()
endfunction()

# A static library that must never see Qt: its link list is checked at the end
# of configuration, when every target is known.
function(km52t_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES KM52T_QT_FREE TRUE)
  set_property(GLOBAL APPEND PROPERTY KM52T_QT_FREE_TARGETS ${name})
endfunction()

# km52t_add_test(NAME SOURCES ... LIBS ... [QT] [TIMEOUT s])
# QT: the test runs with a QApplication (offscreen) and Qt Test available.
function(km52t_add_test name)
  cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${name} PRIVATE km52t_test_qt_main ${T_LIBS} Qt6::Test GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE km52t_test_main ${T_LIBS} GTest::gmock)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # scripts/test-summary expects a report from every program so labelled.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS GoogleTest
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so that each area can own its own build file.
function(km52t_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

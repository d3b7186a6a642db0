# The test host library (ol_vst3_testhost): loads a VST3 bundle as a Linux
# host does and drives it through the VST3 interfaces. Used by the VST3 tests,
# the renderer and the benchmark; included from each of them, defined once.
if(NOT TARGET ol_vst3_testhost)
  add_library(ol_vst3_testhost STATIC
    ${CMAKE_CURRENT_LIST_DIR}/testhost/TestHost.cpp
    ${VST3_SDK_DIR}/public.sdk/source/vst/hosting/hostclasses.cpp
    ${VST3_SDK_DIR}/public.sdk/source/vst/hosting/pluginterfacesupport.cpp)
  target_include_directories(ol_vst3_testhost PUBLIC ${CMAKE_CURRENT_LIST_DIR}/testhost)
  target_link_libraries(ol_vst3_testhost PUBLIC ol_vst3_sdk ${CMAKE_DL_LIBS})
  set_source_files_properties(
    ${VST3_SDK_DIR}/public.sdk/source/vst/hosting/hostclasses.cpp
    ${VST3_SDK_DIR}/public.sdk/source/vst/hosting/pluginterfacesupport.cpp
    PROPERTIES COMPILE_OPTIONS "-w")
  target_compile_options(ol_vst3_testhost PRIVATE -Wall -Wextra)
endif()

# The host side of an editor on Linux (ol_vst3_testhost_x11): the host's run
# loop and frame, and an X11 window that the plug-in's view embeds in.
if(NOT TARGET ol_vst3_testhost_x11 AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(OL_TESTHOST_X11 IMPORTED_TARGET GLOBAL x11)
  if(OL_TESTHOST_X11_FOUND)
    add_library(ol_vst3_testhost_x11 STATIC ${CMAKE_CURRENT_LIST_DIR}/testhost/HostEditorWindow.cpp)
    target_link_libraries(ol_vst3_testhost_x11 PUBLIC ol_vst3_testhost PkgConfig::OL_TESTHOST_X11)
    target_compile_options(ol_vst3_testhost_x11 PRIVATE -Wall -Wextra)
  endif()
endif()

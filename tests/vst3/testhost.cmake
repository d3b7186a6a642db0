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

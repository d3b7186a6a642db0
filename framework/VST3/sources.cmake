# VST3 area: the VST 3 SDK copy as one static library, plus our own parts on
# top of it that the copy lacks (plug-in factory, single-component effect,
# module entry, editor view) and the adapter IPlugVST3.

# The SDK: compiled once, shared by every flavour. Only the files this layer
# and the test host use are built.
if(NOT TARGET ol_vst3_sdk)
  set(_sdk "${VST3_SDK_DIR}")
  if(NOT EXISTS "${_sdk}/pluginterfaces/base/funknown.h")
    message(FATAL_ERROR "VST 3 SDK not found in ${_sdk} (Debian package juce-modules-source-data)")
  endif()
  add_library(ol_vst3_sdk STATIC
    ${_sdk}/pluginterfaces/base/conststringtable.cpp
    ${_sdk}/pluginterfaces/base/coreiids.cpp
    ${_sdk}/pluginterfaces/base/funknown.cpp
    ${_sdk}/pluginterfaces/base/ustring.cpp
    ${_sdk}/base/source/baseiids.cpp
    ${_sdk}/base/source/fbuffer.cpp
    ${_sdk}/base/source/fdebug.cpp
    ${_sdk}/base/source/fobject.cpp
    ${_sdk}/base/source/fstreamer.cpp
    ${_sdk}/base/source/fstring.cpp
    ${_sdk}/base/source/updatehandler.cpp
    ${_sdk}/base/thread/source/flock.cpp
    ${_sdk}/public.sdk/source/common/memorystream.cpp
    ${_sdk}/public.sdk/source/common/pluginview.cpp
    ${_sdk}/public.sdk/source/vst/vstbus.cpp
    ${_sdk}/public.sdk/source/vst/vstcomponentbase.cpp
    ${_sdk}/public.sdk/source/vst/vstinitiids.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sdk_gui_iids.cpp)
  # Third-party code: built as it is, without our warnings.
  target_compile_options(ol_vst3_sdk PRIVATE -w)
  target_include_directories(ol_vst3_sdk SYSTEM PUBLIC ${_sdk})
  # The SDK insists on one of its two build modes; we always build the
  # shipping one (no debug output from SDK code).
  target_compile_definitions(ol_vst3_sdk PUBLIC RELEASE=1)
  find_package(Threads REQUIRED)
  target_link_libraries(ol_vst3_sdk PUBLIC Threads::Threads)
  if(WIN32)
    # FUID::generate makes GUIDs through COM.
    target_link_libraries(ol_vst3_sdk PUBLIC ole32)
  endif()
endif()

set(OL_VST3_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pluginfactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleComponentEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VST3ModuleEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IPlugVST3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IPlugVST3View.cpp)
set(OL_VST3_LIBS ol_vst3_sdk)
set(OL_VST3_INCLUDES "")

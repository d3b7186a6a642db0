# The AAX adapter and our own stand-in for the AAX host interfaces.
set(OL_AAX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AAX_VCollection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AAX_VHostServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AAX_Register.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CACFUnknown.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AAX_CEffectParameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AAX_CIPlugParameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AAX_CEffectGUI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AAX_CEffectGUI_IPLUG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IPlugAAX.cpp)
# The module entry points, built into the AAX library itself (they call the
# plug-in's describe step).
set(OL_AAX_EXPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AAX_Exports.cpp CACHE INTERNAL "")

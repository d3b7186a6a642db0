# The AAX build: the plug-in on the AAX flavour of the framework (Windows
# state layout, no VST3 identity, plus the AAX description), and a shared
# library exporting the module entry points over our stand-in for the AAX
# host interfaces. It is not a real AAX plug-in: that needs Avid's SDK.
ol_plugin_library(ol_plugin_aax Windows AAX)

add_library(OrvaneLumetrim_aax SHARED ${OL_AAX_EXPORT_SOURCES})
target_link_libraries(OrvaneLumetrim_aax PRIVATE ol_plugin_aax)
target_compile_options(OrvaneLumetrim_aax PRIVATE -Wall -Wextra)
set_target_properties(OrvaneLumetrim_aax PROPERTIES PREFIX "")
target_link_options(OrvaneLumetrim_aax PRIVATE "LINKER:--no-undefined")

# Export the entry points only: the plug-in and framework classes stay
# inside, so the library can share a process with the VST3 bundle (same class
# names, different layouts) without either binding to the other's code. A
# Windows DLL exports only what is marked for export anyway.
if(NOT WIN32)
  set(OL_AAX_VERSION_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/OrvaneLumetrim_aax.map)
  file(WRITE ${OL_AAX_VERSION_SCRIPT} "{
  global:
    ACFRegisterPlugin; ACFRegisterComponent; ACFGetClassFactory; ACFCanUnloadNow;
    ACFStartup; ACFShutdown; ACFGetSDKVersion;
  local: *;
};
")
  set_target_properties(OrvaneLumetrim_aax PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${OL_AAX_VERSION_SCRIPT})
  target_link_options(OrvaneLumetrim_aax PRIVATE "LINKER:--version-script=${OL_AAX_VERSION_SCRIPT}")
endif()

# The Windows x64 deliverable, OrvaneLumetrim_x64.vst3: the plug-in's Windows
# VST3 flavour as one statically linked DLL (no DLL needed beyond the
# system's), with the editor's images as "PNG" resources 101-109. Included by
# OrvaneLumetrim/CMakeLists.txt in the cross build (windows/test.sh).
enable_language(RC)

set(OL_WINDOWS_DLL_DIR "${CMAKE_BINARY_DIR}" CACHE INTERNAL "Folder of OrvaneLumetrim_x64.vst3")
set(OL_WINDOWS_DLL "${OL_WINDOWS_DLL_DIR}/OrvaneLumetrim_x64.vst3" CACHE INTERNAL "The Windows VST3 DLL")

file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/vst3_dll_stub.cpp"
     "// The DLL's code lives in the plug-in's static libraries.\n")
add_library(OrvaneLumetrim_x64 MODULE
  "${CMAKE_CURRENT_BINARY_DIR}/vst3_dll_stub.cpp"
  "${OL_PLUGIN_DIR}/OrvaneLumetrim.rc")
target_link_libraries(OrvaneLumetrim_x64 PRIVATE ol_plugin_windows)
set_target_properties(OrvaneLumetrim_x64 PROPERTIES
  OUTPUT_NAME OrvaneLumetrim_x64
  PREFIX ""
  SUFFIX ".vst3"
  LIBRARY_OUTPUT_DIRECTORY "${OL_WINDOWS_DLL_DIR}")

# The entry points sit in static libraries: pull them in by name (with them
# the DllMain that records the module handle). They are exported by name.
foreach(_sym GetPluginFactory InitDll ExitDll)
  target_link_options(OrvaneLumetrim_x64 PRIVATE "LINKER:--undefined=${_sym}")
endforeach()
target_link_options(OrvaneLumetrim_x64 PRIVATE "LINKER:--no-undefined")

# The images come from the generator; the resource script finds them by
# their file names under the build tree's OrvaneLumetrim folder.
set_property(SOURCE "${OL_PLUGIN_DIR}/OrvaneLumetrim.rc" APPEND PROPERTY
  INCLUDE_DIRECTORIES "${OL_PLUGIN_DIR}" "${CMAKE_BINARY_DIR}/OrvaneLumetrim")
set_property(SOURCE "${OL_PLUGIN_DIR}/OrvaneLumetrim.rc" APPEND PROPERTY
  OBJECT_DEPENDS ${OL_IMAGE_FILES} "${OL_PLUGIN_DIR}/resource.h")
if(TARGET ol_images)
  add_dependencies(OrvaneLumetrim_x64 ol_images)
endif()

install(FILES "${OL_WINDOWS_DLL}" DESTINATION "vst3" COMPONENT vst3)

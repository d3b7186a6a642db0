# The Windows x64 deliverable, the bundle folder OrvaneLumetrim_x64.vst3 with
# the DLL of the same name in Contents/x86_64-win (the layout hosts expect
# since VST 3.6.10): the plug-in's Windows VST3 flavour as one statically
# linked DLL (no DLL needed beyond the system's), with the editor's images as
# "PNG" resources 101-109. Included by OrvaneLumetrim/CMakeLists.txt in the
# cross build (windows/test.sh).
enable_language(RC)

set(OL_WINDOWS_BUNDLE "${CMAKE_BINARY_DIR}/OrvaneLumetrim_x64.vst3" CACHE INTERNAL "The Windows VST3 bundle folder")
set(OL_WINDOWS_DLL_DIR "${OL_WINDOWS_BUNDLE}/Contents/x86_64-win" CACHE INTERNAL "Folder of the DLL in the bundle")
set(OL_WINDOWS_DLL "${OL_WINDOWS_DLL_DIR}/OrvaneLumetrim_x64.vst3" CACHE INTERNAL "The Windows VST3 DLL")
# A build tree from before the bundle layout has the DLL where the folder goes.
if(EXISTS "${OL_WINDOWS_BUNDLE}" AND NOT IS_DIRECTORY "${OL_WINDOWS_BUNDLE}")
  file(REMOVE "${OL_WINDOWS_BUNDLE}")
endif()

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

install(DIRECTORY "${OL_WINDOWS_BUNDLE}" DESTINATION "vst3" COMPONENT vst3)

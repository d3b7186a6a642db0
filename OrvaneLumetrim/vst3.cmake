# The VST3 bundle of the deliverable's flavour (Linux):
#   OrvaneLumetrim.vst3/Contents/x86_64-linux/OrvaneLumetrim.so
#   OrvaneLumetrim.vst3/Contents/Resources/   the editor's images
# Only the module's entry points are exported.

set(OL_VST3_BUNDLE_DIR "${CMAKE_BINARY_DIR}/OrvaneLumetrim.vst3" CACHE INTERNAL "Built VST3 bundle folder")

# Built natively for the Linux flavour only (the Windows DLL has its own
# target in the cross build; the macOS bundle cannot be built here).
if(OL_PLATFORM STREQUAL "Linux" AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
  set(_ol_vst3_arch_dir "${OL_VST3_BUNDLE_DIR}/Contents/x86_64-linux")
  set(_ol_vst3_exports GetPluginFactory ModuleEntry ModuleExit)
  # Linker version script: the entry points global, everything else local.
  set(_ol_vst3_map "${CMAKE_CURRENT_BINARY_DIR}/vst3-exports.map")
  string(JOIN ";\n    " _ol_vst3_globals ${_ol_vst3_exports})
  file(WRITE "${_ol_vst3_map}" "{\n  global:\n    ${_ol_vst3_globals};\n  local:\n    *;\n};\n")

  # A module library has no sources of its own: everything comes from the
  # plug-in's static libraries. The entry points are pulled in by name.
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/vst3_bundle_stub.cpp"
       "// The bundle's code lives in the plug-in's static libraries.\n")
  add_library(OrvaneLumetrim_vst3 MODULE "${CMAKE_CURRENT_BINARY_DIR}/vst3_bundle_stub.cpp")
  target_link_libraries(OrvaneLumetrim_vst3 PRIVATE ol_plugin)
  set_target_properties(OrvaneLumetrim_vst3 PROPERTIES
    OUTPUT_NAME OrvaneLumetrim
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${_ol_vst3_arch_dir}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${_ol_vst3_map}")
  foreach(_sym ${_ol_vst3_exports})
    target_link_options(OrvaneLumetrim_vst3 PRIVATE "LINKER:--undefined=${_sym}")
  endforeach()
  target_link_options(OrvaneLumetrim_vst3 PRIVATE "LINKER:--version-script=${_ol_vst3_map}")
  if(NOT OL_SANITIZE)
    # Every symbol resolved at link time, except in sanitizer builds, whose
    # runtime comes from the host executable.
    target_link_options(OrvaneLumetrim_vst3 PRIVATE "LINKER:--no-undefined")
  endif()

  # The editor's images, when the build makes them.
  if(TARGET ol_images)
    add_dependencies(OrvaneLumetrim_vst3 ol_images)
    add_custom_command(TARGET OrvaneLumetrim_vst3 POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${OL_VST3_BUNDLE_DIR}/Contents/Resources"
      COMMAND ${CMAKE_COMMAND} -E copy_directory "${OL_IMAGE_DIR}" "${OL_VST3_BUNDLE_DIR}/Contents/Resources"
      COMMENT "Copying the editor images into the VST3 bundle")
  endif()

  # cmake --install puts the bundle in <prefix>/lib/vst3, where Linux hosts
  # look for /usr/lib/vst3 and /usr/local/lib/vst3. For a user's own folder
  # configure with -DOL_VST3_INSTALL_DIR=.vst3 and install with --prefix ~.
  set(OL_VST3_INSTALL_DIR "lib/vst3" CACHE STRING "Where cmake --install puts the VST3 bundle (relative to the prefix, or absolute)")
  install(DIRECTORY "${OL_VST3_BUNDLE_DIR}" DESTINATION "${OL_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS
          COMPONENT vst3)
endif()

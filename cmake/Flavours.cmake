# Compile definitions that select a flavour. One platform (behaviour of the
# deliverable) and one plug-in API (VST3 or AAX) per target.
function(ol_flavour_definitions target platform api)
  string(TOUPPER "${platform}" P)
  string(TOUPPER "${api}" A)
  target_compile_definitions(${target} PUBLIC OL_PLATFORM_${P}=1 OL_API_${A}=1)
endfunction()

# The flavours the build makes. The deliverable is the first; the others exist
# for the tests of flavour-dependent behaviour.
set(OL_TEST_FLAVOURS "Linux;Windows;Mac")
if(NOT OL_PLATFORM IN_LIST OL_TEST_FLAVOURS)
  message(FATAL_ERROR "OL_PLATFORM must be Linux, Windows or Mac")
endif()

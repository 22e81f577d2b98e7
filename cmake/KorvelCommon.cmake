# Settings shared by every target of the project.

# The SDK's debug header refuses to compile unless one of these is defined.
add_compile_definitions($<IF:$<CONFIG:Debug>,DEVELOPMENT=1,RELEASE=1>)

if(WIN32)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # A MinGW DLL that depends on libgcc_s / libwinpthread does not load in a host
  # that lacks them, so everything is linked statically.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# GCC marks some template statics as GNU-unique, which makes dlclose a no-op: the
# plug-in could then never be unloaded, and a host that reloads it would get the
# old module state back.
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

if(KORVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KORVEL_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(KORVEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Our own code is built with -Wall -Wextra; third-party code is built with
# korvel_third_party() and its headers are SYSTEM includes. Warnings are errors
# for us (the test script and CI turn KORVEL_WERROR on), never in users' builds,
# where a newer compiler's new warning must not stop the build.
#
# GCC 12's -Wrestrict fires falsely at -O3 inside libstdc++'s own
# `"literal" + std::string` (GCC bug 105329): there it stays a warning, so that
# a Release build is never stopped by the library's code. Write such strings by
# appending instead, and the warning does not arise.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(KORVEL_WERROR_EXCEPTIONS -Wno-error=restrict)
endif()
function(korvel_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KORVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror ${KORVEL_WERROR_EXCEPTIONS})
  endif()
endfunction()

function(korvel_third_party target)
  target_compile_options(${target} PRIVATE -w)
endfunction()

# The module, the standalone program and the tools all land here, so that the
# program finds the plug-in in the folder VST3 beside itself.
set(KORVEL_OUTPUT_DIR ${CMAKE_BINARY_DIR}/out)
if(WIN32)
  set(KORVEL_PLUGIN_PATH ${KORVEL_OUTPUT_DIR}/VST3/Korvel.vst3)
else()
  set(KORVEL_PLUGIN_PATH ${KORVEL_OUTPUT_DIR}/VST3/Korvel.vst3/Contents/x86_64-linux/Korvel.so)
endif()

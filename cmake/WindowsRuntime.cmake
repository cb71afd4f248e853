# Puts what nudgekit.exe and the test programs load beside them in the build folder, so that they run from
# there (under Wine too) without a PATH: Qt's DLLs, its platform and style plugins, the mingw C++ runtime.
# They come from the SDK that Qt was found in.
get_filename_component(NudgekitSdk "${Qt6_DIR}/../../.." ABSOLUTE)
set(NudgekitRuntimeFiles
    bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll
    bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll bin/libwinpthread-1.dll
    plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll)
foreach(File ${NudgekitRuntimeFiles})
    if(NOT EXISTS ${NudgekitSdk}/${File})
        message(FATAL_ERROR "The Windows SDK at ${NudgekitSdk} has no ${File}.")
    endif()
    string(REGEX REPLACE "^bin/" "" Destination ${File})
    string(REGEX REPLACE "^plugins/" "" Destination ${Destination})
    configure_file(${NudgekitSdk}/${File} ${PROJECT_BINARY_DIR}/${Destination} COPYONLY)
endforeach()

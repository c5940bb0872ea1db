# The framework's VST3 wrapper trusts the size field of the private-data trailer
# at the end of a state chunk: a bogus size makes it read outside the chunk
# inside setState. The plug-in is therefore built from a copy of the wrapper
# source with a small patch of ours (patches/), made here at configure time; the
# installed framework stays as it is.
#
# Call after find_package(JUCE) and before juce_add_plugin.
function(tarnwell_use_patched_vst3_wrapper)
    set(wrapper_target juce_audio_plugin_client_VST3)
    if(NOT TARGET ${wrapper_target})
        message(FATAL_ERROR "The framework's VST3 wrapper target ${wrapper_target} is missing")
    endif()

    get_target_property(sources ${wrapper_target} INTERFACE_SOURCES)
    set(entry_source ${sources})
    list(FILTER entry_source INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH entry_source found)
    if(NOT found EQUAL 1)
        message(FATAL_ERROR "Expected one juce_audio_plugin_client_VST3.cpp in ${wrapper_target}: ${sources}")
    endif()

    get_filename_component(module_dir "${entry_source}" DIRECTORY)
    set(original "${module_dir}/VST3/juce_VST3_Wrapper.cpp")
    set(patch_file "${CMAKE_SOURCE_DIR}/patches/juce-7.0.5-vst3-wrapper-state-trailer.patch")
    set(work_dir "${CMAKE_BINARY_DIR}/patched-juce")
    set(patched "${work_dir}/juce_VST3_Wrapper.cpp")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")

    find_program(TARNWELL_PATCH_PROGRAM patch REQUIRED)

    # The framework ships the file with CR LF line ends; the patch is made
    # against LF, which is what lives in this repository.
    file(READ "${original}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${work_dir}/juce_VST3_Wrapper.original.cpp" "${text}")

    execute_process(
        COMMAND ${TARNWELL_PATCH_PROGRAM} --batch --silent --no-backup-if-mismatch
                -o "${work_dir}/juce_VST3_Wrapper.new.cpp"
                "${work_dir}/juce_VST3_Wrapper.original.cpp" "${patch_file}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The VST3 wrapper patch does not apply to ${original}:\n${output}")
    endif()

    # Only a changed result touches the copy, so a reconfigure does not rebuild it.
    file(COPY_FILE "${work_dir}/juce_VST3_Wrapper.new.cpp" "${patched}" ONLY_IF_DIFFERENT)

    list(TRANSFORM sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$" "${patched}")
    set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES ${sources})
    message(STATUS "VST3 wrapper: built from the patched copy ${patched}")
endfunction()

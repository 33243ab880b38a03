# Every source file of a target parses the same JUCE module headers (and the
# test or benchmark framework's) and instantiates the same templates from
# them, which costs far more than the file's own code. Each target compiles
# the headers once into a precompiled header, and compiles its files in
# batches of sixteen (each batch one translation unit), so a batch loads the
# header and instantiates the templates once for all its files: about a sixth
# of the compile time of file by file. Names a file keeps to itself (in an unnamed
# namespace) must therefore differ from those of the other files of its
# folder's target. The lists follow the layers: a layer is not handed the
# headers of the layers above it.

option(OSKRA_PRECOMPILE_HEADERS "Compile the JUCE headers once per target" ON)
option(OSKRA_BATCH_COMPILE "Compile each target's files in batches" ON)

set(OSKRA_MODEL_HEADERS
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>)
set(OSKRA_AUDIO_HEADERS
    ${OSKRA_MODEL_HEADERS}
    <juce_audio_devices/juce_audio_devices.h>
    <juce_audio_processors/juce_audio_processors.h>
    <juce_dsp/juce_dsp.h>)
set(OSKRA_INTERFACE_HEADERS
    ${OSKRA_AUDIO_HEADERS}
    <juce_gui_basics/juce_gui_basics.h>
    <juce_gui_extra/juce_gui_extra.h>
    <juce_audio_utils/juce_audio_utils.h>)

function(oskra_share_compile_work target)
    if(OSKRA_PRECOMPILE_HEADERS)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
    if(OSKRA_BATCH_COMPILE)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
endfunction()

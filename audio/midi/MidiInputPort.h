#pragma once

// An opened MIDI input. It delivers messages to the callback it was opened
// with between start and stop; destroying it closes the device.
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
};

#pragma once

#include "model/SoundParameters.h"

#include <juce_events/juce_events.h>

#include <atomic>

// Whether the composition runs. Every value other than Stopped counts as running.
enum class TransportState : int
{
    Stopped = 0,
    Playing = 1,
    Recording = 2
};

// The transport of the whole program: running or stopped, the play time in
// seconds since the last stop, and a tempo. The message thread starts and stops
// it; the audio thread reads the state and advances the position once per
// rendered block. Listeners are told on the thread that made the change, which
// is never the audio thread.
class TransportController
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void transportStateChanged (int newState) = 0;
        virtual void transportPositionChanged (double seconds);
        virtual void tempoChanged (double beatsPerMinute);
    };

    // The composition tempo's range and default, from the parameter table.
    static constexpr double minimumTempo = SoundParameters::row (StoredValue::tempo).minimum;
    static constexpr double maximumTempo = SoundParameters::row (StoredValue::tempo).maximum;
    static constexpr double defaultTempo = SoundParameters::defaultOf (StoredValue::tempo);

    TransportController();
    ~TransportController();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Message thread. Play notifies even when already playing (the engine then
    // restarts every sound); stop always rewinds to 0 and notifies.
    void play();
    void stop();
    void toggleRecord();

    // Stores the tempo within 20..300 and reports the value as passed; a value
    // that is not a number is ignored.
    void setTempo (double beatsPerMinute);

    // Negative values and NaN give 0; +infinity is ignored.
    void setPosition (double seconds);

    // Audio thread: moves the position on by one block while running. A stop on
    // the message thread at the same moment always wins: the position is 0
    // afterwards.
    void advance (int numSamples, double sampleRate) noexcept;

    int getState() const noexcept { return state.load(); }
    bool isRunning() const noexcept { return getState() != (int) TransportState::Stopped; }
    double getTempo() const noexcept { return tempo.load(); }
    double getPosition() const noexcept { return position.load(); }
    double getPositionInBeats() const noexcept;

private:
    void setStateAndNotify (TransportState newState);

    std::atomic<int> state{ (int) TransportState::Stopped };
    std::atomic<double> tempo{ defaultTempo };
    std::atomic<double> position{ 0.0 };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportController)
};

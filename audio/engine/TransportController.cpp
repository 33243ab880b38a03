#include "audio/engine/TransportController.h"

#include <cmath>

void TransportController::Listener::transportPositionChanged (double) {}

void TransportController::Listener::tempoChanged (double) {}

TransportController::TransportController() = default;

TransportController::~TransportController() = default;

void TransportController::addListener (Listener* listener) { listeners.add (listener); }

void TransportController::removeListener (Listener* listener) { listeners.remove (listener); }

void TransportController::setStateAndNotify (TransportState newState)
{
    state.store ((int) newState);
    listeners.call ([newState] (Listener& l) { l.transportStateChanged ((int) newState); });
}

void TransportController::play() { setStateAndNotify (TransportState::Playing); }

void TransportController::stop()
{
    // The state is cleared before the position so that an advance running at
    // the same time either sees the stop or has its step undone (see advance).
    state.store ((int) TransportState::Stopped);
    position.store (0.0);
    listeners.call ([] (Listener& l) { l.transportStateChanged ((int) TransportState::Stopped); });
    listeners.call ([] (Listener& l) { l.transportPositionChanged (0.0); });
}

void TransportController::toggleRecord()
{
    setStateAndNotify (getState() == (int) TransportState::Recording ? TransportState::Playing : TransportState::Recording);
}

void TransportController::setTempo (double beatsPerMinute)
{
    if (std::isnan (beatsPerMinute))
        return;

    tempo.store (juce::jlimit (minimumTempo, maximumTempo, beatsPerMinute));
    listeners.call ([beatsPerMinute] (Listener& l) { l.tempoChanged (beatsPerMinute); });
}

void TransportController::setPosition (double seconds)
{
    if (std::isnan (seconds))
        seconds = 0.0;
    if (std::isinf (seconds) && seconds > 0.0)
        return;

    position.store (juce::jmax (seconds, 0.0));
}

void TransportController::advance (int numSamples, double sampleRate) noexcept
{
    if (numSamples <= 0 || !std::isfinite (sampleRate) || sampleRate <= 0.0)
        return;

    const double step = numSamples / sampleRate;
    double before = position.load();
    double after = before;

    do
    {
        if (!isRunning())
            return;
        after = before + step;
    } while (!position.compare_exchange_weak (before, after));

    // A stop may have landed between the state check and the exchange while the
    // position was already 0 (the exchange cannot tell that 0 from the stop's
    // 0). The stop cleared the state first, so it is visible here: take the
    // step back.
    if (!isRunning())
        position.compare_exchange_strong (after, 0.0);
}

double TransportController::getPositionInBeats() const noexcept { return getPosition() * getTempo() / 60.0; }

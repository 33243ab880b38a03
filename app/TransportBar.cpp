/*
 * Turns clicks on the strip into calls on the transport, the composition and the recording
 * callbacks, and brings their state back into the controls. Clicks arrive in buttonClicked, and
 * changes to the composition arrive through its listener calls. The position, the recording flag
 * and the sound reading are polled by refresh, which the timer calls. Both pointers may be null,
 * and each use checks for that. Toggles are set from the composition without notification, so such
 * an update never comes back as a click.
 */
#include "app/TransportBar.h"

#include "audio/engine/TransportController.h"
#include "model/ModelTypes.h"

#include <cmath>

TransportBar::TransportBar (TransportController* transportToDrive, Composition* compositionToEdit)
    : transport (transportToDrive)
    , composition (compositionToEdit)
{
    recordModeBox.addItem ("Mix", mix);
    recordModeBox.addItem ("Multitrack", multitrack);
    recordModeBox.setSelectedId (mix, juce::dontSendNotification);

    timeLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
    timeLabel.setText (formatTime (0.0), juce::dontSendNotification);
    timeLabel.setJustificationType (juce::Justification::centred);

    soundReadingLabel.setFont (juce::Font (12.0f));
    soundReadingLabel.setJustificationType (juce::Justification::centredRight);
    soundReadingLabel.setColour (juce::Label::textColourId, juce::Colour (KivrenLookAndFeel::secondaryText));
    // Added hidden: refresh shows the label once there is text for it.
    addChildComponent (soundReadingLabel);

    // The toggle has already flipped when buttonClicked runs, so the handler reads the new state
    // from the button.
    binauralButton.setClickingTogglesState (true);
    binauralButton.setTooltip ("Binaural 3D output (headphones)");
    resetButton.setClickingTogglesState (true);
    resetButton.setTooltip ("Reset LFOs and paths to start when Play is pressed");

    if (composition != nullptr)
    {
        binauralButton.setToggleState (composition->getOutputMode() == (int) OutputMode::Binaural, juce::dontSendNotification);
        resetButton.setToggleState (composition->getResetOnPlay(), juce::dontSendNotification);
    }

    for (auto* button :
         std::initializer_list<juce::Button*>{ &playButton, &stopButton, &recButton, &binauralButton, &resetButton })
        button->addListener (this);

    setRecordButtonIdle();
    // Has to follow the toggle state set above, because the colours are taken from it.
    updateBinauralButton();

    for (auto* child : std::initializer_list<juce::Component*>{ &playButton, &stopButton, &recButton, &recordModeBox, &timeLabel,
                                                                &binauralButton, &resetButton })
        addAndMakeVisible (child);

    if (composition != nullptr)
        composition->addListener (this);

    // Starts at the fast rate; the first refresh drops to the idle rate if nothing is running or
    // recording.
    startTimerHz (refreshRateHz);
}

TransportBar::~TransportBar()
{
    // The composition must still be alive here, so it has to outlive the bar.
    if (composition != nullptr)
        composition->removeListener (this);
}

TransportBar::RecordMode TransportBar::getRecordMode() const
{
    // Any id other than multitrack, including the 0 of a box with nothing selected, counts as mix.
    return recordModeBox.getSelectedId() == multitrack ? multitrack : mix;
}

juce::String TransportBar::formatTime (double seconds)
{
    // NaN, infinities and negative positions all read as zero.
    if (!std::isfinite (seconds) || seconds < 0.0)
        seconds = 0.0;
    // The cap keeps the product below at 1e12 at most, well inside what llround can return as a
    // long long.
    seconds = juce::jmin (seconds, 1.0e9);

    // Whole milliseconds first, so 59.9996 s reads 1:00.000 and never 0:60.000.
    const auto milliseconds = (long long) std::llround (seconds * 1000.0);
    // 83.25 s is 83250 ms: 1 minute with 23250 ms left, shown as 1:23.250. The format pads the
    // seconds to two digits, so 5 s reads 0:05.000.
    const auto minutes = milliseconds / 60000;
    const double rest = (double) (milliseconds % 60000) / 1000.0;
    return juce::String::formatted ("%lld:%06.3f", minutes, rest);
}

void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (edgeColour));
    // The line fills the strip's first pixel row, so it stays crisp.
    g.fillRect (0, 0, getWidth(), 1);
}

void TransportBar::resized()
{
    // The row is cut from both ends, so the order of the cuts sets the order on screen. A strip 40
    // px high gives 32 px squares at x = 4, 34 and 64, and the binaural button starts at 110.
    const auto inner = getLocalBounds().reduced (4);
    const int h = inner.getHeight();
    auto row = inner;

    // Play, Stop and the reset toggle: squares that overlap by 2 px.
    playButton.setBounds (row.removeFromLeft (h));
    // Moves only the left edge back; the right edge, from which the record controls are cut, stays
    // put.
    row.setLeft (row.getX() - 2);
    stopButton.setBounds (row.removeFromLeft (h));
    row.setLeft (row.getX() - 2);
    resetButton.setBounds (row.removeFromLeft (h));

    row.removeFromLeft (14);
    binauralButton.setBounds (row.removeFromLeft (62).reduced (0, 3));

    recordModeBox.setBounds (row.removeFromRight (110));
    row.removeFromRight (6);
    recButton.setBounds (row.removeFromRight (48).reduced (0, 3));

    // Centred on the whole strip rather than on what is left of the row, since the controls on the
    // two sides differ in width.
    timeLabel.setBounds (inner.getX() + (inner.getWidth() - 100) / 2, inner.getY(), 100, h);

    // Between the time and REC.
    soundReadingLabel.setBounds (row.withLeft (timeLabel.getRight() + 8).withTrimmedRight (8));
}

juce::String TransportBar::describeSoundReading (const SoundReading& reading)
{
    // The empty text tells refresh to hide the label. It also keeps a zero total away from the
    // division below.
    if (reading.total <= 0 || reading.done >= reading.total)
        return {};

    // The file in progress counts as a fraction: 2 done of 5 with current at 0.4 gives 2.4 / 5,
    // shown as 48%. The clamp keeps it from counting as more than one file or less than none.
    const auto share = ((float) reading.done + juce::jlimit (0.0f, 1.0f, reading.current)) / (float) reading.total;
    return soundReadingPrefix + juce::String (reading.done) + " of " + juce::String (reading.total) + " ("
           + juce::String (juce::roundToInt (100.0f * share)) + "%)";
}

void TransportBar::buttonClicked (juce::Button* button)
{
    if (button == &binauralButton)
    {
        if (composition != nullptr)
            composition->setOutputMode (binauralButton.getToggleState() ? (int) OutputMode::Binaural : (int) OutputMode::Stereo);
        updateBinauralButton();
    }
    else if (button == &playButton)
    {
        // The buttons are not updated here; the next refresh does that, about 250 ms later at most
        // when the timer is at its idle rate.
        if (transport != nullptr)
            transport->play();
    }
    else if (button == &stopButton)
    {
        // A running take ends before the transport stops, so it holds
        // everything up to the moment Stop was pressed.
        if (recording && onStopRecording)
            onStopRecording();
        if (transport != nullptr)
            transport->stop();
    }
    else if (button == &resetButton)
    {
        if (composition != nullptr)
            composition->setResetOnPlay (resetButton.getToggleState());
    }
    else if (button == &recButton)
    {
        // The flag is only read here. Whoever handles the callbacks changes it, and the next
        // refresh shows the result.
        if (recording)
        {
            if (onStopRecording)
                onStopRecording();
        }
        else if (onStartRecording)
        {
            onStartRecording();
        }
    }
}

void TransportBar::compositionChanged (Composition&)
{
    if (composition != nullptr)
        resetButton.setToggleState (composition->getResetOnPlay(), juce::dontSendNotification);
}

void TransportBar::outputModeChanged (Composition&, int newMode)
{
    // Every mode other than Binaural shows as off. As no click is sent, the colours have to be
    // updated by hand afterwards.
    binauralButton.setToggleState (newMode == (int) OutputMode::Binaural, juce::dontSendNotification);
    updateBinauralButton();
}

void TransportBar::refresh()
{
    const double position = transport != nullptr ? transport->getPosition() : 0.0;
    timeLabel.setText (formatTime (position), juce::dontSendNotification);

    const bool stopped = transport == nullptr || !transport->isRunning();
    // Play needs both the transport and recording to be idle, while Stop needs just one of them
    // active, so a take can be ended even if the transport stands still.
    playButton.setEnabled (stopped && !recording);
    stopButton.setEnabled (!stopped || recording);

    // The phase comes from the clock, not from counted ticks, so uneven timer calls don't change
    // the blink. At 1000 ms the quotient is 4 (bright), at 1250 ms it is 5 (dim): a full cycle
    // takes 500 ms.
    if (recording)
        setRecordButtonBlink ((juce::Time::getMillisecondCounter() / (juce::uint32) blinkPeriodMs) % 2 == 0);
    else
        setRecordButtonIdle();

    recordModeBox.setEnabled (!recording);

    const auto reading = soundReading ? describeSoundReading (soundReading()) : juce::String();
    if (reading != soundReadingLabel.getText())
        soundReadingLabel.setText (reading, juce::dontSendNotification);
    soundReadingLabel.setVisible (reading.isNotEmpty());

    // The intervals are 33 ms and 250 ms. The timer is restarted only when the rate changes, since
    // each restart begins the wait anew and frequent direct calls to refresh could hold off the
    // next tick.
    const auto rate = stopped && !recording ? idleRefreshRateHz : refreshRateHz;
    if (getTimerInterval() != 1000 / rate)
        startTimerHz (rate);
}

void TransportBar::setRecordButtonIdle()
{
    recButton.setColour (juce::TextButton::buttonColourId, juce::Colour (recIdleColour));
    recButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (recIdleColour));
    recButton.setColour (juce::TextButton::textColourOffId, juce::Colour (recIdleTextColour));
    recButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

// The dim phase uses the idle background, so the button alternates between its resting look and
// the bright one.
void TransportBar::setRecordButtonBlink (bool brightPhase)
{
    const auto button = juce::Colour (brightPhase ? recBlinkColour : recIdleColour);
    const auto textColour = brightPhase ? juce::Colours::white : juce::Colour (recIdleTextColour);
    recButton.setColour (juce::TextButton::buttonColourId, button);
    recButton.setColour (juce::TextButton::buttonOnColourId, button);
    recButton.setColour (juce::TextButton::textColourOffId, textColour);
    recButton.setColour (juce::TextButton::textColourOnId, textColour);
}

void TransportBar::updateBinauralButton()
{
    // Reads the button rather than the composition, so it must be called after each change of the
    // toggle state.
    const bool on = binauralButton.getToggleState();
    const auto button = juce::Colour (on ? binauralOnColour : binauralOffColour);
    binauralButton.setColour (juce::TextButton::buttonColourId, button);
    binauralButton.setColour (juce::TextButton::buttonOnColourId, button);
    binauralButton.setColour (juce::TextButton::textColourOffId,
                              on ? juce::Colours::white : juce::Colour (binauralOffTextColour));
    binauralButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

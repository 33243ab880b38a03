#pragma once

#include "app/KivrenLookAndFeel.h"
#include "inspector/widgets/TransportIconButton.h"
#include "model/Composition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TransportController;

// The strip above the Space switcher: Play, Stop, the reset-on-play toggle,
// BINAURAL, the time read-out, how far the reading of sound files has come
// (while files are read), REC (blinking while a take runs) and the record mode. It drives the transport, switches the composition
// between stereo and binaural output and keeps its read-out current 30 times a second.
class TransportBar final
    : public juce::Component
    , private juce::Button::Listener
    , private Composition::Listener
    , private juce::Timer
{
public:
    // The record mode box's item ids.
    enum RecordMode
    {
        mix = 1,
        multitrack = 2
    };

    TransportBar (TransportController* transport, Composition* composition);
    ~TransportBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    RecordMode getRecordMode() const;

    // The recording state the bar shows; set and cleared by whoever starts and
    // stops takes (onStartRecording, onStopRecording).
    bool recording = false;
    std::function<void()> onStartRecording;
    std::function<void()> onStopRecording;

    // "m:ss.mmm": minutes with as many digits as needed, seconds with two.
    static juce::String formatTime (double seconds);

    // How many sound files of those asked for are ready, and how much of the
    // next one has been read; the status then reads "Reading sounds: 2 of 5
    // (48%)". Asked at every refresh; while it answers total 0 or done ==
    // total, nothing is shown.
    struct SoundReading
    {
        int done = 0, total = 0;
        float current = 0.0f;
    };
    std::function<SoundReading()> soundReading;
    static juce::String describeSoundReading (const SoundReading& reading);

    // The 30 Hz refresh, callable directly.
    void refresh();

    juce::Button& getPlayButton() noexcept { return playButton; }
    juce::Button& getStopButton() noexcept { return stopButton; }
    juce::TextButton& getRecButton() noexcept { return recButton; }
    juce::ComboBox& getRecordModeBox() noexcept { return recordModeBox; }
    juce::Label& getTimeLabel() noexcept { return timeLabel; }
    juce::Label& getSoundReadingLabel() noexcept { return soundReadingLabel; }
    juce::TextButton& getBinauralButton() noexcept { return binauralButton; }
    juce::Button& getResetButton() noexcept { return resetButton; }

    static constexpr juce::uint32 backgroundColour = KivrenLookAndFeel::fieldBackground;
    static constexpr juce::uint32 edgeColour = KivrenLookAndFeel::outline;
    static constexpr juce::uint32 recIdleColour = KivrenLookAndFeel::recordRedDim;
    static constexpr juce::uint32 recBlinkColour = KivrenLookAndFeel::recordRed;
    static constexpr juce::uint32 recIdleTextColour = KivrenLookAndFeel::softText;
    static constexpr juce::uint32 binauralOnColour = 0xffdd8800;
    static constexpr juce::uint32 binauralOffColour = KivrenLookAndFeel::windowBackground;
    static constexpr juce::uint32 binauralOffTextColour = KivrenLookAndFeel::dimText;
    static constexpr int refreshRateHz = 30;
    // While the transport is stopped and nothing records, nothing on the bar
    // moves: it looks a few times a second for a start from elsewhere.
    static constexpr int idleRefreshRateHz = 4;
    static constexpr int blinkPeriodMs = 250;
    static constexpr const char* soundReadingPrefix = "Reading sounds: ";

private:
    void buttonClicked (juce::Button* button) override;
    void compositionChanged (Composition&) override;
    void outputModeChanged (Composition&, int newMode) override;
    void timerCallback() override { refresh(); }

    void setRecordButtonIdle();
    void setRecordButtonBlink (bool brightPhase);
    void updateBinauralButton();

    TransportController* transport;
    Composition* composition;
    TransportIconButton playButton{ TransportIconKind::Play };
    TransportIconButton stopButton{ TransportIconKind::Stop };
    juce::TextButton recButton{ "REC" };
    juce::ComboBox recordModeBox;
    juce::Label timeLabel;
    juce::Label soundReadingLabel;
    juce::TextButton binauralButton{ "BINAURAL" };
    TransportIconButton resetButton{ TransportIconKind::ResetOnPlay };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBar)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program-wide look-and-feel: a dark colour scheme, rounded buttons,
// text-only buttons for transparent ones, thin arc and bar sliders with the
// modulation halos, plain labels and thumb-only scroll bars. Installed as the
// default at start-up, before any window exists.
class KivrenLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KivrenLookAndFeel();

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    // Every slider's text box refuses text that holds no number.
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    // A value box beside a slider is at least as wide as the slider's widest
    // value with its unit ("999 BPM"), so that text is drawn at the size of a
    // bare number beside it rather than squeezed; the track gives the room.
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    // Every alert box the framework builds for the program is the program's
    // own (see ProgramAlertWindow), with the framework's buttons and keys.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override;

    // Alert boxes with their icon whole, inside the box, in the palette's accents.
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    // File chooser rows whose size and date are as readable as the secondary text elsewhere.
    void drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent& list) override;

    // The program's own dialog title bars: a close button in the text colours
    // of the text-only buttons, and a frame in the outline colour.
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void drawResizableWindowBorder (juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border,
                                    juce::ResizableWindow& window) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // The palette: every colour the program's own panels draw, named once.
    // Backgrounds, from the deepest to the most raised.
    static constexpr juce::uint32 sunkenBackground = 0xff1a1a1a;   // the canvas, the Settings fields and lists
    static constexpr juce::uint32 recessedBackground = 0xff222222; // edges, alternate list rows, axis-bound tracks
    static constexpr juce::uint32 windowBackground = 0xff2a2a2a;
    static constexpr juce::uint32 panelBackground = 0xff2d2d2d; // the inspector, effects tab, pop-overs, dialogs
    static constexpr juce::uint32 fieldBackground = 0xff333333;
    static constexpr juce::uint32 raisedBackground = 0xff3a3a3a; // a selected tab or row, a hovered step
    // Outlines and controls that are switched off or bound to an axis.
    static constexpr juce::uint32 outline = 0xff4a4a4a;
    static constexpr juce::uint32 outlineHighlighted = 0xff505050;
    static constexpr juce::uint32 mutedGrey = 0xff555555;
    static constexpr juce::uint32 boundSliderThumb = 0xff666666;
    // Text, from the faintest to the brightest.
    static constexpr juce::uint32 dimText = 0xff777777;
    static constexpr juce::uint32 secondaryText = 0xff888888;
    static constexpr juce::uint32 hintText = 0xff999999;
    static constexpr juce::uint32 paleText = 0xffaaaaaa;
    static constexpr juce::uint32 softText = 0xffcccccc;
    static constexpr juce::uint32 brightText = 0xffdddddd;
    static constexpr juce::uint32 text = 0xffeeeeee;
    // Accents.
    static constexpr juce::uint32 blueAccent = 0xff5599dd;
    static constexpr juce::uint32 cyanAccent = 0xff00aaee; // switched-on steps and buttons, the selected tab, path points
    static constexpr juce::uint32 orangeAccent = 0xffdd8844;
    static constexpr juce::uint32 selectedRow = 0xff4488bb;
    static constexpr juce::uint32 recordRed = 0xffdd3333;
    static constexpr juce::uint32 recordRedDim = 0xff882222;
    // Drawn over the canvas and the automation view.
    static constexpr juce::uint32 selectionFill = 0x4433aaff;
    static constexpr juce::uint32 gridLine = 0x22ffffff;

    // Component properties that mark a slider as moved by an LFO or by
    // gravity; their value (the modulation amount) sizes the halo.
    static constexpr const char* lfoActiveProperty = "lfoActive";
    static constexpr const char* gravityActiveProperty = "gravityActive";

    static constexpr float labelFontHeight = 14.0f;

    // The colour scheme the framework's own windows (alerts, file choosers,
    // tooltips, title bars) are drawn in: the palette above.
    static juce::LookAndFeel_V4::ColourScheme paletteScheme();

    // Where an alert's icon sits: inside the column left of its text.
    static constexpr int alertIconColumn = 80;
    static constexpr int alertIconSize = 44;
    static constexpr int alertIconLeft = 18;
    static constexpr int alertIconTop = 24;

    // A slider's value box: the label's borders and a little air around its text.
    static constexpr int valueBoxPadding = 12;
    // What a widened value box leaves of the slider's track.
    static constexpr int minimumTrackWidth = 40;
    // A file chooser row shows size and date from this width on.
    static constexpr int fileDetailsMinimumWidth = 450;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivrenLookAndFeel)
};

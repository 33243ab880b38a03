/*
 * Gives the program's widgets one palette and their own shapes on top of JUCE's V4 look. The
 * constructor registers the palette as default colours; most drawing code then asks the component
 * for its colour, so a colour set on a single widget still wins, while a few parts use the palette
 * directly. Some methods depend on each other: a button with a transparent background is skipped
 * by drawButtonBackground() and gets its text-only style in drawButtonText(), and
 * getSliderLayout() measures with the font height that getLabelFont() hands to drawLabel(). The
 * create methods return new objects that the caller takes over.
 */
#include "app/KivrenLookAndFeel.h"

#include "app/ProgramAlertWindow.h"
#include "app/SliderValueBox.h"

namespace
{
// Draws a translucent disc whose size and opacity grow with the amount; the sign is ignored. An
// amount of 0.5 or -0.5 gives a diameter of 20 and an alpha of 0.45. An amount of 0 still leaves a
// faint disc of 16 pixels at alpha 0.15. Only the alpha is limited, not the diameter.
void drawHalo (juce::Graphics& g, juce::Point<float> centre, const juce::var& amount, juce::uint32 colour)
{
    const float m = std::abs ((float) (double) amount);
    const float diameter = m * 8.0f + 16.0f;
    g.setColour (juce::Colour (colour).withAlpha (juce::jlimit (0.0f, 1.0f, m * 0.6f + 0.15f)));
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

// Angles are in radians, clockwise from the top. The stroke is centred on the radius, so half its
// width lies outside; callers that must stay within an area subtract that half first.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::LookAndFeel_V4::ColourScheme KivrenLookAndFeel::paletteScheme()
{
    // Window, widget and menu backgrounds, outline, text, fill, highlighted
    // text and fill, menu text.
    return { windowBackground, fieldBackground, fieldBackground, outline, text, blueAccent, text, blueAccent, text };
}

KivrenLookAndFeel::KivrenLookAndFeel()
    : juce::LookAndFeel_V4 (paletteScheme())
{
    const std::pair<int, juce::uint32> table[] = {
        { juce::ResizableWindow::backgroundColourId, windowBackground },
        { juce::Label::textColourId, text },
        { juce::Label::backgroundColourId, 0x00000000 },
        { juce::TextButton::buttonColourId, outline },
        { juce::TextButton::buttonOnColourId, blueAccent },
        { juce::TextButton::textColourOffId, text },
        { juce::TextButton::textColourOnId, text },
        { juce::ToggleButton::textColourId, text },
        { juce::ToggleButton::tickColourId, orangeAccent },
        { juce::Slider::thumbColourId, orangeAccent },
        { juce::Slider::rotarySliderFillColourId, blueAccent },
        { juce::Slider::rotarySliderOutlineColourId, outline },
        { juce::Slider::trackColourId, blueAccent },
        { juce::Slider::backgroundColourId, 0xff000000 },
        { juce::ComboBox::backgroundColourId, fieldBackground },
        { juce::ComboBox::textColourId, text },
        { juce::ComboBox::outlineColourId, outline },
        { juce::ComboBox::arrowColourId, secondaryText },
        { juce::PopupMenu::backgroundColourId, fieldBackground },
        { juce::PopupMenu::textColourId, text },
        { juce::PopupMenu::highlightedBackgroundColourId, blueAccent },
        { juce::PopupMenu::highlightedTextColourId, text },
        { juce::TextEditor::backgroundColourId, fieldBackground },
        { juce::TextEditor::textColourId, text },
        { juce::TextEditor::outlineColourId, outline },
        { juce::TextEditor::focusedOutlineColourId, blueAccent },
        { juce::ScrollBar::thumbColourId, outline },
        { juce::ScrollBar::backgroundColourId, 0x00000000 },
        { juce::ListBox::backgroundColourId, windowBackground },
        { juce::ListBox::textColourId, text },
        // The scheme would draw tips in the accent; they read as the menus do.
        { juce::TooltipWindow::backgroundColourId, fieldBackground },
        { juce::TooltipWindow::textColourId, text },
        { juce::TooltipWindow::outlineColourId, outline },
    };

    // Runs after the base class has applied the scheme, so these entries replace the scheme's own
    // choices. Setting a colour scheme later would overwrite them again.
    for (const auto& [id, colour] : table)
        setColour (id, juce::Colour (colour));
}

void KivrenLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                       bool isMouseDown)
{
    // The thumb is inset by 2 pixels on each long side, so a bar 8 pixels wide shows a thumb of 4.
    // The lower limit of 0 keeps a very thin bar from giving a negative size.
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<int> (x + 2, thumbStartPosition, juce::jmax (0, width - 4), thumbSize)
                           : juce::Rectangle<int> (thumbStartPosition, y + 2, thumbSize, juce::jmax (0, height - 4));

    auto colour = juce::Colour (outline);
    // Pressed is tested before hovered because a pressed thumb is usually under the mouse as well.
    if (isMouseDown)
        colour = colour.brighter (0.2f);
    else if (isMouseOver)
        colour = colour.brighter (0.1f);

    g.setColour (colour);
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}

void KivrenLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool highlighted, bool down)
{
    // Leaves out the outline too, so that a text-only button shows nothing but its text.
    if (backgroundColour.isTransparent())
        return;

    const auto bounds = button.getLocalBounds().toFloat();
    // The half-pixel inset puts the centre of the 1-pixel outline on pixel centres, so the line
    // stays sharp and inside the button. A button of 80 by 24 gets an area of 79 by 23 starting at
    // 0.5, 0.5.
    const juce::Rectangle<float> area (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                       juce::jmax (0.0f, bounds.getHeight() - 1.0f));

    auto colour = backgroundColour;
    if (down)
        colour = colour.brighter (0.1f);
    else if (highlighted)
        colour = colour.brighter (0.05f);

    g.setColour (colour);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (juce::Colour (outline).brighter (0.1f));
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
}

void KivrenLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    if (!button.findColour (juce::TextButton::buttonColourId).isTransparent())
    {
        // JUCE's own drawing asks getTextButtonFont() for the font, which is how narrow buttons
        // get their smaller text.
        juce::LookAndFeel_V2::drawButtonText (g, button, highlighted, down);
        return;
    }

    // A text-only button: grey text that lights up under the mouse.
    juce::Colour colour (secondaryText);
    // Tested first so that a disabled button does not light up under the mouse.
    if (!button.isEnabled())
        colour = colour.withAlpha (0.3f);
    else if (down || highlighted)
        colour = juce::Colour (text);

    g.setColour (colour);
    g.setFont (juce::Font ((float) button.getHeight() * 0.6f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

// Starts at 60 % of the button's height, at most 15, and shrinks in half-point steps until the
// text fits. A button of 60 by 24 starts at 14.4 with indents of 8 on both sides, which leaves 44
// pixels; text up to about 51 pixels wide is accepted, since 85 % of it still fits.
juce::Font KivrenLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // A narrow button (BINAURAL in the transport bar) sets its text a little
    // smaller rather than cutting it short: the text must fit between the
    // insets the button text is drawn with, squeezed by at most 15 %.
    juce::Font font (juce::jmin (15.0f, (float) buttonHeight * 0.6f));
    const auto buttonText = button.getButtonText();
    const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;

    // The size is checked before each step, so the result can end just below 10: starting from
    // 14.4, text that never fits is returned at 9.9. A button 16 pixels high or less starts below
    // the limit and is not shrunk at all.
    while (font.getHeight() > 10.0f)
    {
        // Worked out again on each pass because the indents depend on the font: at 14.4 the cap is
        // 9, at 12.4 it is 7, so a smaller font can also gain room at the sides. A side joined to
        // another button gets a smaller indent.
        const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
        const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
        const auto room = (float) (button.getWidth() - leftIndent - rightIndent);

        if (font.getStringWidthFloat (buttonText) * 0.85f <= room)
            break;

        font.setHeight (font.getHeight() - 0.5f);
    }

    return font;
}

void KivrenLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // The editor shows the text while the label is being edited; drawing it here as well would put
    // two copies on top of each other.
    if (label.isBeingEdited())
        return;

    const auto font = getLabelFont (label);
    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);
    // Allows as many lines as fit the height, but at least one: with a font 14 pixels high, an
    // area of 30 takes two lines and an area of 10 still takes one.
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
}

// Ignores the font set on the label itself, so changing a label's font has no effect on how
// drawLabel() shows it. getSliderLayout() relies on this when it measures value texts with
// labelFontHeight.
juce::Font KivrenLookAndFeel::getLabelFont (juce::Label&) { return juce::Font (labelFontHeight, juce::Font::plain); }

juce::Label* KivrenLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Set up as JUCE sets up its own boxes, which differ only in taking any text.
    const auto bar =
        slider.getSliderStyle() == juce::Slider::LinearBar || slider.getSliderStyle() == juce::Slider::LinearBarVertical;
    auto* box = new SliderValueBox (slider);
    box->setJustificationType (juce::Justification::centred);
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    box->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // In the bar styles the value box lies over the bar, so its background is transparent to let
    // the bar show through.
    box->setColour (juce::Label::backgroundColourId,
                    bar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    box->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    box->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // While a bar's value is being typed the editor covers the bar only partly, at 70 % opacity;
    // next to other sliders it is drawn at full strength.
    box->setColour (juce::TextEditor::backgroundColourId,
                    slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (bar ? 0.7f : 1.0f));
    box->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    box->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return box;
}

// Draws only the plain horizontal and vertical styles; bars and sliders with two or three thumbs
// go to JUCE, and so never show the halos below. sliderPos is a pixel coordinate along the track,
// not a proportion.
void KivrenLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    const bool horizontal = style == juce::Slider::LinearHorizontal;
    if (!horizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // A quarter of the shorter side, at most 4 pixels: a slider 12 pixels high gets a track of 3,
    // one 40 pixels high gets 4.
    const float trackWidth = juce::jmin (0.25f * (float) juce::jmin (width, height), 4.0f);
    // start is the low end of the range. For a vertical slider that is the bottom, as y grows
    // downwards.
    const juce::Point<float> start = horizontal ? juce::Point<float> ((float) x, (float) y + (float) height * 0.5f)
                                                : juce::Point<float> ((float) x + (float) width * 0.5f, (float) (y + height));
    const juce::Point<float> end =
        horizontal ? juce::Point<float> ((float) (x + width), start.y) : juce::Point<float> (start.x, (float) y);
    const juce::Point<float> value =
        horizontal ? juce::Point<float> (sliderPos, start.y) : juce::Point<float> (start.x, sliderPos);

    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.startNewSubPath (start);
    track.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (track, stroke);

    // Filled from the low end to the thumb, also for a range that runs through zero.
    juce::Path filled;
    filled.startNewSubPath (start);
    filled.lineTo (value);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (filled, stroke);

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (value));

    // The halos depend on the properties being present, not on their values: a property set to 0
    // still draws the faint smallest halo, so it has to be removed to switch the halo off. They
    // come after the thumb and therefore tint it.
    const auto& properties = slider.getProperties();
    if (properties.contains (lfoActiveProperty))
        drawHalo (g, value, properties[lfoActiveProperty], blueAccent);
    if (properties.contains (gravityActiveProperty))
        drawHalo (g, value, properties[gravityActiveProperty], orangeAccent);
}

void KivrenLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Rectangle<float> area ((float) x + 2.0f, (float) y + 2.0f, juce::jmax (0.0f, (float) width - 4.0f),
                                       juce::jmax (0.0f, (float) height - 4.0f));
    const float radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    const auto centre = area.getCentre();
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const float lineWidth = juce::jmin (0.3f * radius, 4.0f);
    const float arcRadius = radius - lineWidth * 0.5f;

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    strokeArc (g, centre, arcRadius, rotaryStartAngle, rotaryEndAngle, lineWidth);

    // At the minimum there is nothing to fill; the rounded line ends could otherwise leave a dot
    // at the start.
    if (sliderPosProportional > 0.0f)
    {
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        strokeArc (g, centre, arcRadius, rotaryStartAngle, angle, lineWidth);
    }

    const auto thumbCentre = centre.getPointOnCircumference (arcRadius - 4.0f, angle);
    const float thumbSize = lineWidth + 2.0f;
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (thumbCentre));
}

// Starts from JUCE's layout and widens a value box beside the slider when its text would not fit,
// taking the space from the track. Boxes above or below, bars, and sliders without a box keep
// JUCE's layout.
juce::Slider::SliderLayout KivrenLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto layout = juce::LookAndFeel_V4::getSliderLayout (slider);
    const auto position = slider.getTextBoxPosition();
    if (slider.isBar() || (position != juce::Slider::TextBoxLeft && position != juce::Slider::TextBoxRight))
        return layout;

    // The box draws at the label font between its borders.
    const juce::Font font (labelFontHeight);
    float widest = 0.0f;
    // Both ends of the range and the current value stand in for the whole range; a longer text
    // somewhere between them is not measured.
    for (const auto value : { slider.getMinimum(), slider.getMaximum(), slider.getValue() })
        widest = juce::jmax (widest, font.getStringWidthFloat (slider.getTextFromValue (value)));

    const auto needed = (int) std::ceil (widest) + valueBoxPadding;
    // The smaller of what the box lacks and what the track can give up. A box of 50 that needs 62
    // grows by 12, but only by 5 if the track is just 5 above minimumTrackWidth. The result is
    // zero or negative when the text already fits or the track has nothing to spare.
    const auto extra = juce::jmin (needed - layout.textBoxBounds.getWidth(), layout.sliderBounds.getWidth() - minimumTrackWidth);
    if (extra <= 0)
        return layout;

    // The box's outer edge stays in place and its inner edge moves by the same amount as the
    // track's end, so the gap between them is kept and they do not overlap.
    if (position == juce::Slider::TextBoxRight)
    {
        layout.textBoxBounds.setLeft (layout.textBoxBounds.getX() - extra);
        layout.sliderBounds.setRight (layout.sliderBounds.getRight() - extra);
    }
    else
    {
        layout.textBoxBounds.setWidth (layout.textBoxBounds.getWidth() + extra);
        layout.sliderBounds.setLeft (layout.sliderBounds.getX() + extra);
    }
    return layout;
}

void KivrenLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                      juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // A 2-pixel line on the window's edge; the fill below, reduced by 1 pixel, then covers its
    // inner part.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    auto textLeft = bounds.getX();
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // A sign with its mark cut out, whole, in the column the box keeps
        // free for it left of the text.
        const juce::Rectangle<float> area ((float) alertIconLeft, (float) alertIconTop, (float) alertIconSize,
                                           (float) alertIconSize);
        const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        juce::Path icon;
        if (warning)
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        else
            icon.addEllipse (area);
        // Rounded before the mark is added, so that only the sign's corners are softened and not
        // the character's.
        icon = icon.createPathWithRoundedCorners (3.0f);

        const auto mark = warning ? '!' : (alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?');
        // A triangle is narrow at the top, so its mark is centred in the lower three quarters.
        const auto markArea = warning ? area.withTrimmedTop (area.getHeight() * 0.25f) : area;
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({ markArea.getHeight() * 0.7f, juce::Font::bold }, juce::String::charToString (mark),
                              markArea.getX(), markArea.getY(), markArea.getWidth(), markArea.getHeight(),
                              juce::Justification::centred, 1);
        glyphs.createPath (icon);
        // With the even-odd rule the character's outline inside the sign becomes a hole, through
        // which the box's background shows. With the non-zero rule the mark could vanish into the
        // filled sign.
        icon.setUsingNonZeroWinding (false);

        g.setColour (juce::Colour (warning ? orangeAccent : blueAccent));
        g.fillPath (icon);
        textLeft += alertIconColumn;
    }

    // The text where the box laid it out: below the top, above the buttons.
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (
        g,
        juce::Rectangle<int> (textLeft, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
}

void KivrenLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                            const juce::String& filename, juce::Image* icon,
                                            const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                            bool isDirectory, bool isItemSelected, int itemIndex,
                                            juce::DirectoryContentsDisplayComponent& list)
{
    // The row as the framework lays it out, its size and date then drawn in
    // the same columns: the framework's own are a dim grey, in small print.
    juce::LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, {}, {}, isDirectory, isItemSelected,
                                              itemIndex, list);
    if (width <= fileDetailsMinimumWidth || isDirectory)
        return;

    // These shares match the columns the framework uses. In a row 600 pixels wide the size starts
    // at 420 and is 52 wide, the date starts at 480 and is 112 wide; both are aligned right with 8
    // pixels left free after them.
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    // The list interface is not itself a component, so a cast is needed to look up its colours. If
    // it fails, a selected row falls back to the grey of the others.
    const auto* listComponent = dynamic_cast<juce::Component*> (&list);
    g.setColour (isItemSelected && listComponent != nullptr
                     ? listComponent->findColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId)
                     : juce::Colour (secondaryText));
    g.setFont ((float) height * 0.55f);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

juce::Button* KivrenLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);

    juce::Path cross;
    // Drawn in a unit square, with 0.12 as the line's thickness relative to it; the button scales
    // the shape to its own size.
    cross.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.12f);
    cross.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.12f);

    auto* button = new juce::ShapeButton ("close", juce::Colour (secondaryText), juce::Colour (text), juce::Colour (text));
    // The flags leave the button's size alone, keep the cross in proportion and add no shadow.
    button->setShape (cross, false, true, false);
    button->setBorderSize (juce::BorderSize<int> (8, 10, 8, 10));
    return button;
}

void KivrenLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border,
                                                   juce::ResizableWindow&)
{
    g.setColour (juce::Colour (outline));
    // The top border's thickness is used on all four sides, and a window with no border there
    // still gets a line of 1 pixel.
    g.drawRect (0, 0, width, height, juce::jmax (1, border.getTop()));
}

// Buttons return 1, then 2 for the middle one of three, and the last returns 0, as does a single
// button; Escape goes to the button returning 0. A count outside 1 to 3 gives a box without
// buttons. The caller owns the box.
juce::AlertWindow* KivrenLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    // The buttons, return values and keys the framework gives its own boxes.
    auto* box = new ProgramAlertWindow (title, message, iconType, associatedComponent);
    // A button's shortcut is its first letter in lower case without modifiers, so "Save" answers
    // to the S key.
    const auto shortcutFor = [] (const juce::String& buttonText)
    { return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (buttonText[0]), 0, 0); };

    if (numButtons == 1)
    {
        // The only button takes both keys, so either Escape or Return closes the box.
        box->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
        return box;
    }

    const auto firstShortcut = shortcutFor (button1);
    auto secondShortcut = shortcutFor (button2);
    // When both texts start with the same letter, as "Save" and "Skip" do, the key belongs to the
    // first button and the second gets an empty key press that matches no key.
    if (firstShortcut == secondShortcut)
        secondShortcut = juce::KeyPress();

    if (numButtons == 2)
    {
        box->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), firstShortcut);
        box->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), secondShortcut);
    }
    else if (numButtons == 3)
    {
        // With three choices Return is not assigned to a button here, unlike in the boxes with one
        // or two; the first two answer to their letters and the third to Escape.
        box->addButton (button1, 1, firstShortcut);
        box->addButton (button2, 2, secondShortcut);
        box->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }
    return box;
}

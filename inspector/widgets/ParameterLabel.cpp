/*
 * Draws a label on one line while its text fits, and otherwise as a name line above a tag line.
 * paint takes the lines from layOutLines, which splits the text with splitAtTag. The same squeeze
 * limit decides whether the text fits and how far it may be squeezed when drawn.
 */
#include "inspector/widgets/ParameterLabel.h"

namespace
{
// Below this a tag is squeezed rather than made smaller still.
constexpr float smallestTagFontHeight = 9.0f;

float squeezeLimitOf (const juce::Label& label)
{
    // Zero means the label sets no scale of its own, so the font default applies.
    const auto limit = label.getMinimumHorizontalScale();
    return limit > 0.0f ? limit : juce::Font::getDefaultMinimumHorizontalScaleFactor();
}
} // namespace

ParameterLabel::ParameterLabel (const juce::String& text)
    : juce::Label ({}, text)
{
}

std::pair<juce::String, juce::String> ParameterLabel::splitAtTag (const juce::String& text)
{
    auto start = -1;
    for (const auto* opener : { " [", " CC:" })
    {
        // A match at position 0 is passed over, as it would leave no name. The earliest opener
        // wins: "Grain Size [X] CC:12:" splits at 10, not at the " CC:" at 14.
        const auto at = text.indexOf (opener);
        if (at > 0 && (start < 0 || at < start))
            start = at;
    }
    if (start < 0)
        return { text, {} };
    return { text.substring (0, start), text.substring (start + 1) };
}

std::vector<ParameterLabel::Line> ParameterLabel::layOutLines()
{
    auto& labelLook = getLookAndFeel();
    const auto labelFont = labelLook.getLabelFont (*this);
    const auto area = labelLook.getLabelBorderSize (*this).subtractedFrom (getLocalBounds()).toFloat();
    const auto squeezeLimit = squeezeLimitOf (*this);
    const auto [name, tag] = splitAtTag (getText());

    // Squeezing is tried before splitting: at a limit of 0.7, text 100 wide needs 70 and stays on
    // one line in an area 80 wide.
    if (tag.isEmpty() || labelFont.getStringWidthFloat (getText()) * squeezeLimit <= area.getWidth())
        return { { getText(), labelFont, area } };

    // Two lines, close together in the middle of the label: the name above,
    // squeezed or shortened to fit; the tag below, smaller when it must be.
    const auto lineHeight = juce::jmin (labelFont.getHeight(), area.getHeight() / 2.0f);
    const auto nameFont = labelFont.withHeight (lineHeight);
    auto tagFont = nameFont;
    const auto tagWidth = tagFont.getStringWidthFloat (tag);
    // Text width follows font height, so a tag 120 wide at height 15 gets height 10 in an area 80
    // wide.
    if (tagWidth > area.getWidth() && tagWidth > 0.0f)
        tagFont = tagFont.withHeight (juce::jmax (smallestTagFontHeight, lineHeight * area.getWidth() / tagWidth));

    const auto top = area.getCentreY() - lineHeight;
    return { { name, nameFont, { area.getX(), top, area.getWidth(), lineHeight } },
             { tag, tagFont, { area.getX(), top + lineHeight, area.getWidth(), lineHeight } } };
}

void ParameterLabel::paint (juce::Graphics& g)
{
    const auto lines = layOutLines();
    // The base class also paints while the text is being edited.
    if (lines.size() < 2 || isBeingEdited())
        return juce::Label::paint (g);

    g.fillAll (findColour (juce::Label::backgroundColourId));
    g.setColour (findColour (juce::Label::textColourId));
    const auto placement = getJustificationType().getOnlyHorizontalFlags() | juce::Justification::verticallyCentred;
    for (const auto& line : lines)
    {
        g.setFont (line.font);
        g.drawFittedText (line.text, line.area.getSmallestIntegerContainer(), placement, 1, squeezeLimitOf (*this));
    }
}

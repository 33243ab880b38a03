/*
 * Lays out and paints a fixed-size box whose only child is a link button; the rest is drawn in
 * paint. The path starts in show, which gets the address and notice from HelpLinks and passes a
 * new box to ProgramDialog. The constructor prepares the link before it sets the size, because the
 * size change triggers resized, which places the link.
 */
#include "app/AboutDialog.h"

#include "app/HelpLinks.h"
#include "app/KivrenApplication.h"
#include "app/KivrenLookAndFeel.h"
#include "app/ProgramDialog.h"
#include "model/ApplicationInfo.h"
#include "resources/LogoImage.h"

AboutDialog::AboutDialog (const juce::String& websiteAddress, const juce::String& rightsNotice)
    : logo (LogoImage::load())
    , notice (rightsNotice)
{
    address = websiteAddress;
    link.onClick = [this] { opener.openLink (address); };
    link.setButtonText (HelpLinks::withoutScheme (websiteAddress));
    // The false keeps the font at its given height; JUCE would otherwise scale it to the button.
    link.setFont (juce::Font (13.0f), false, juce::Justification::centred);
    link.setColour (juce::HyperlinkButton::textColourId, juce::Colour (KivrenLookAndFeel::blueAccent));
    link.setTooltip (websiteAddress);
    // addChildComponent leaves the link hidden, so the next line alone decides whether it shows.
    addChildComponent (link);
    link.setVisible (websiteAddress.isNotEmpty());

    setSize (width, height);
}

AboutDialog::~AboutDialog() = default;

// The gap is measured from the box's bottom to the link's top: in a box of 320 by 340 the link
// sits at x 60, y 290 and ends 26 pixels above the bottom.
void AboutDialog::resized() { link.setBounds ((getWidth() - linkWidth) / 2, getHeight() - linkBottomGap, linkWidth, linkHeight); }

void AboutDialog::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (juce::Colour (KivrenLookAndFeel::windowBackground));

    if (logo.isValid())
        g.drawImage (logo,
                     juce::Rectangle<float> ((float) (w - logoSize) / 2.0f, (float) logoTop, (float) logoSize, (float) logoSize),
                     juce::RectanglePlacement::centred);

    const auto top = getTextTop();
    const juce::Colour textColour (KivrenLookAndFeel::text);
    const juce::Colour secondaryText (KivrenLookAndFeel::secondaryText);
    auto line = [&g, w] (const juce::String& text, juce::Colour colour, juce::Font font, int y, int lineHeight)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, 0, y, w, lineHeight, juce::Justification::centred, true);
    };

    // The offsets count from top. With a logo (142) the name takes 142 to 176, the version 180 to
    // 200, the tagline 208 to 226 and the notice 238 to 256, which ends above the link at 290.
    line (ApplicationInfo::name, textColour, juce::Font (28.0f, juce::Font::bold), top, 34);
    line (versionPrefix + juce::String (KivrenApplication::applicationVersion), secondaryText, juce::Font (14.0f), top + 38, 20);
    line (tagline, textColour, juce::Font (13.0f), top + 66, 18);
    if (notice.isNotEmpty())
        line (notice, secondaryText, juce::Font (12.0f), top + 96, 18);
}

void AboutDialog::show (const juce::PropertiesFile* settings)
{
    ProgramDialog::launch (
        "About " + juce::String (ApplicationInfo::name),
        std::make_unique<AboutDialog> (HelpLinks::websiteAddress (settings), HelpLinks::rightsNotice (settings)),
        juce::Colour (KivrenLookAndFeel::windowBackground));
}

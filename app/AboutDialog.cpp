#include "app/AboutDialog.h"

#include "app/HelpLinks.h"
#include "app/KivrenApplication.h"
#include "resources/LogoImage.h"

namespace
{
const juce::Colour aboutBackground{ 0xff2a2a2a };
const juce::Colour textColour{ 0xffeeeeee };
const juce::Colour secondaryText{ 0xff888888 };
const juce::Colour linkColour{ 0xff5599dd };
constexpr int linkWidth = 200;
constexpr int linkHeight = 24;
constexpr int linkBottomGap = 50;
} // namespace

AboutDialog::AboutDialog (const juce::String& websiteAddress, const juce::String& rightsNotice)
    : logo (LogoImage::load())
    , notice (rightsNotice)
{
    address = websiteAddress;
    link.onClick = [this] { opener.openLink (address); };
    link.setButtonText (HelpLinks::withoutScheme (websiteAddress));
    link.setFont (juce::Font (13.0f), false, juce::Justification::centred);
    link.setColour (juce::HyperlinkButton::textColourId, linkColour);
    link.setTooltip (websiteAddress);
    addChildComponent (link);
    link.setVisible (websiteAddress.isNotEmpty());

    setSize (width, height);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::resized() { link.setBounds ((getWidth() - linkWidth) / 2, getHeight() - linkBottomGap, linkWidth, linkHeight); }

void AboutDialog::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (aboutBackground);

    if (logo.isValid())
        g.drawImage (logo,
                     juce::Rectangle<float> ((float) (w - logoSize) / 2.0f, (float) logoTop, (float) logoSize, (float) logoSize),
                     juce::RectanglePlacement::centred);

    const auto top = getTextTop();
    auto line = [&g, w] (const juce::String& text, juce::Colour colour, juce::Font font, int y, int lineHeight)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, 0, y, w, lineHeight, juce::Justification::centred, true);
    };

    line (productName, textColour, juce::Font (28.0f, juce::Font::bold), top, 34);
    line (versionPrefix + juce::String (KivrenApplication::applicationVersion), secondaryText, juce::Font (14.0f), top + 38, 20);
    line (tagline, textColour, juce::Font (13.0f), top + 66, 18);
    if (notice.isNotEmpty())
        line (notice, secondaryText, juce::Font (12.0f), top + 96, 18);
}

void AboutDialog::show (const juce::PropertiesFile* settings)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = aboutBackground;
    options.content.setOwned (new AboutDialog (HelpLinks::websiteAddress (settings), HelpLinks::rightsNotice (settings)));
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

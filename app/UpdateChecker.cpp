/*
 * Checks for a newer release on a background thread and offers it on the message thread.
 * checkIfDue decides by the stored time and starts the thread; run fetches the manifest and passes
 * it to readManifest, and a usable offer is posted as a message that ends in showUpdateDialog.
 * Size, nesting, version and address are tested before anything from the manifest reaches the
 * dialog or the browser. A step that fails ends the check without a message to the user.
 */
#include "app/UpdateChecker.h"

#include "app/WebFetch.h"
#include "model/SettingsKeys.h"

namespace
{
const juce::String offerTitle{ "Update Available" };

class AlertOfferPresenter final : public UpdateChecker::OfferPresenter
{
public:
    void showOffer (const juce::String& title, const juce::String& message, std::function<void (bool)> onClosed) override
    {
        auto options = juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::InfoIcon)
                           .withTitle (title)
                           .withMessage (message)
                           .withButton ("Download")
                           .withButton ("Later");
        // Returns before the user has answered, so the callback is captured by copy. Any result
        // other than 1 is reported as a refusal.
        juce::AlertWindow::showAsync (options, [onClosed] (int result) { onClosed (result == 1); });
    }
};

// Carries the offer from the checker's thread to the message thread; does
// nothing when the checker is gone by then.
class UpdateAvailableMessage final : public juce::CallbackMessage
{
public:
    // Built on the checker's thread, which the checker's destructor waits for, so the weak
    // reference is taken while the checker still exists.
    UpdateAvailableMessage (UpdateChecker& checker, UpdateChecker::Offer offerToShow)
        : owner (&checker)
        , offer (std::move (offerToShow))
    {
    }

    void messageCallback() override
    {
        // The test and the call that follows are only sound together if the checker is destroyed
        // on the message thread too.
        if (auto* checker = owner.get())
            checker->showUpdateDialog (offer.version, offer.url);
    }

private:
    juce::WeakReference<UpdateChecker> owner;
    UpdateChecker::Offer offer;
};

// Also true for an empty text, so the callers test for that themselves.
bool onlyContains (const juce::String& text, const char* allowed) { return text.containsOnly (allowed); }

// JSON's parser recurses once per level; a manifest is flat, so anything
// deeply nested is refused before it can exhaust the thread's stack.
bool isShallowJson (const juce::String& text, int maximumDepth)
{
    // Only counts brackets and leaves the syntax to the parser. Brackets inside strings are
    // skipped, so a string full of them adds no depth.
    int depth = 0;
    bool inString = false, escaped = false;

    for (auto c : text)
    {
        if (inString)
        {
            // A backslash covers exactly one character: an escaped quote doesn't end the string,
            // but a quote after an escaped backslash does.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            // With a maximum of 8, the ninth bracket open at once is refused.
            if (++depth > maximumDepth)
                return false;
        }
        else if (c == '}' || c == ']')
            --depth;
    }

    return true;
}
} // namespace

// Starts no thread. ownPresenter is declared before presenter, so it is already built when the
// reference binds to it. A presenter passed in is not owned and must outlive the checker.
UpdateChecker::UpdateChecker (const juce::URL& address, OfferPresenter* presenterToUse, Fetch fetchToUse)
    : juce::Thread (threadName)
    , manifestAddress (address)
    , ownPresenter (presenterToUse == nullptr ? std::make_unique<AlertOfferPresenter>() : nullptr)
    , presenter (presenterToUse == nullptr ? *ownPresenter : *presenterToUse)
    , fetch (fetchToUse ? std::move (fetchToUse) : Fetch (&UpdateChecker::fetchOverNetwork))
{
}

UpdateChecker::~UpdateChecker()
{
    signalThreadShouldExit();
    // Waits without a limit, so a fetch has to return once exit is signalled. The wait comes
    // before the members that run uses are destroyed.
    waitForThreadToExit (-1);
}

bool UpdateChecker::checkIfDue (juce::PropertiesFile* settings)
{
    // No host configured: no check, and nothing stored.
    if (manifestAddress.isEmpty() || isThreadRunning())
        return false;

    if (settings != nullptr)
    {
        // A missing entry reads as 0, which makes the first check due.
        const auto last = settings->getValue (SettingsKeys::lastUpdateCheck, "0").getLargeIntValue();
        const auto now = juce::Time::currentTimeMillis();

        // A time in the future (a clock set back) would otherwise block checks for as long.
        if (last <= now && now - last < checkIntervalMs)
            return false;

        // Stored before the check, so a failed check also waits a full day.
        settings->setValue (SettingsKeys::lastUpdateCheck, juce::String (now));
        // Written out at once, so the time survives a program that ends before its next regular
        // save.
        settings->saveIfNeeded();
    }

    return startThread (juce::Thread::Priority::low);
}

void UpdateChecker::run()
{
    const auto text = fetch (manifestAddress, *this);

    // After an exit request the answer is dropped, even if it arrived complete.
    if (threadShouldExit() || text.isEmpty())
        return;

    if (auto offer = readManifest (text, runningVersion))
        (new UpdateAvailableMessage (*this, std::move (*offer)))->post();
}

std::optional<UpdateChecker::Offer> UpdateChecker::readManifest (const juce::String& text, const juce::String& running)
{
    // Both tests must come before the parser sees the text. The size is tested here as well
    // because a fetch passed to the constructor may not limit it.
    if (text.length() > maximumManifestBytes || !isShallowJson (text, 8))
        return std::nullopt;

    const auto manifest = juce::JSON::parse (text);

    if (!manifest.isObject())
        return std::nullopt;

    // A missing version becomes an empty string, which isPlainVersion refuses. That test also runs
    // before the comparison, which therefore sees only short numbers from the manifest.
    const auto version = manifest.getProperty ("version", {}).toString().trim();

    if (!isPlainVersion (version) || !isNewerVersion (version, running))
        return std::nullopt;

    // An unusable address doesn't cancel the offer: the version is still announced, but Download
    // then opens nothing.
    const auto url = manifest.getProperty ("url", {}).toString();
    return Offer{ version, isSafeDownloadAddress (url) ? url : juce::String() };
}

void UpdateChecker::showUpdateDialog (const juce::String& version, const juce::String& url)
{
    const auto message = "Oskra " + version + " is available. You're running version " + runningVersion + ".";

    // The address is tested again because this method can be called with one that never passed
    // through readManifest. The callback holds its own copy and not the checker, so it may run
    // after the checker is gone.
    presenter.showOffer (offerTitle, message,
                         [url] (bool download)
                         {
                             if (download && isSafeDownloadAddress (url))
                                 openInBrowser (url);
                         });
}

void UpdateChecker::openInBrowser (const juce::String& url)
{
    // An argument list, not a shell command line: the address reaches the
    // browser opener as one argument, whatever it contains.
    juce::ChildProcess opener;
    // The opener's output isn't captured, and the browser keeps running when the ChildProcess
    // object goes. A failed start is ignored.
    opener.start (juce::StringArray{ "xdg-open", url }, 0);
}

//==============================================================================
juce::URL UpdateChecker::manifestAddressForHost (const juce::String& host)
{
    const auto trimmed = host.trim();

    // The allowed set has no slash, @, ? or #, so the host text can't add a path, user name or
    // query. The empty address returned on refusal makes checkIfDue do nothing.
    if (trimmed.isEmpty() || trimmed.length() > 253 || trimmed.startsWithChar ('-')
        || !onlyContains (trimmed, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:"))
        return {};

    return juce::URL ("https://" + trimmed + "/" + manifestPath);
}

bool UpdateChecker::isNewerVersion (const juce::String& candidate, const juce::String& current)
{
    const auto r = juce::StringArray::fromTokens (candidate, ".", {});
    const auto l = juce::StringArray::fromTokens (current, ".", {});

    for (int i = 0; i < 3; ++i)
    {
        // Parts compare as numbers, so 1.10.0 is newer than 1.9.0. A missing part counts as 0,
        // which makes 1.2 equal to 1.2.0, and a fourth part is ignored.
        const auto mine = l[i].getIntValue();
        const auto theirs = r[i].getIntValue();

        if (mine < theirs)
            return true;

        if (theirs < mine)
            return false;
    }

    return false;
}

bool UpdateChecker::isPlainVersion (const juce::String& version)
{
    if (version.isEmpty() || version.length() > 24 || !onlyContains (version, "0123456789."))
        return false;

    // Empty tokens are kept, so 1..2 yields an empty part and is refused below. Four parts of five
    // digits with three dots make 23 characters, within the limit above.
    const auto parts = juce::StringArray::fromTokens (version, ".", {});

    if (parts.size() > 4)
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 5)
            return false;

    return true;
}

bool UpdateChecker::isSafeDownloadAddress (const juce::String& address)
{
    static const juce::String scheme{ "https://" };

    // The scheme must be in lower case, and its length counts towards the limit.
    if (!address.startsWith (scheme) || address.length() > maximumAddressLength)
        return false;

    const auto rest = address.substring (scheme.length());

    // Letters, digits and the punctuation of paths and queries; no quotes,
    // spaces, backslashes, shell characters or control characters.
    return rest.isNotEmpty() && !rest.startsWithChar ('/') && !rest.startsWithChar ('-')
           && onlyContains (rest, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/?#@=&%+:,");
}

juce::String UpdateChecker::fetchOverNetwork (const juce::URL& address, juce::Thread& thread)
{
    WebFetch::Limits limits;
    limits.connectTimeoutMs = connectionTimeoutMs;
    limits.totalTimeoutMs = downloadTimeoutMs;
    // A manifest is a few hundred bytes: anything this large is not one.
    limits.maximumBytes = maximumManifestBytes;
    // The thread is passed on so that an exit request can end the read early; run treats the empty
    // result as nothing to offer.
    return WebFetch::read (address, thread, limits);
}

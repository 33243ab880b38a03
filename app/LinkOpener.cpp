/*
 * Checks a web or mail address against fixed character lists, or a folder against the disk, and
 * hands what passes to an external opener program. Both public paths end in start, which launches
 * the child process and keeps it in the list the calls share. A false result means either a
 * refused argument or a failed launch.
 */
#include "app/LinkOpener.h"

namespace
{
constexpr const char* webScheme = "https://";
constexpr const char* mailScheme = "mailto:";

// containsOnly is true for an empty text, so the first test is what makes an empty host or mailbox
// name fail.
bool consistsOf (const juce::String& text, const char* allowed) { return text.isNotEmpty() && text.containsOnly (allowed); }

const char* const hostCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";
// Path, query and fragment: no quotes, no spaces, no shell or markup characters.
const char* const pathCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/?#%=&+,:@";
const char* const mailLocalCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_+";
} // namespace

LinkOpener::LinkOpener (juce::String openerProgram)
    : opener (std::move (openerProgram))
{
}

LinkOpener::~LinkOpener() = default;

bool LinkOpener::isSafeWebAddress (const juce::String& address)
{
    if (address.length() > maximumAddressLength || !address.startsWith (webScheme))
        return false;

    const auto rest = address.substring ((int) std::strlen (webScheme));
    // After the scheme, "a.b?q=1" splits at index 3 into host "a.b" and path "?q=1". A port or
    // user name stays in the host, whose list has no ':' or '@', and is refused.
    const auto pathStart = rest.indexOfAnyOf ("/?#");
    const auto host = pathStart < 0 ? rest : rest.substring (0, pathStart);
    const auto path = pathStart < 0 ? juce::String() : rest.substring (pathStart);

    if (!consistsOf (host, hostCharacters) || host.startsWithChar ('.') || host.startsWithChar ('-'))
        return false;

    return path.isEmpty() || consistsOf (path, pathCharacters);
}

bool LinkOpener::isSafeMailLink (const juce::String& address)
{
    if (address.length() > maximumAddressLength || !address.startsWith (mailScheme))
        return false;

    const auto mailAddress = address.substring ((int) std::strlen (mailScheme));
    const auto at = mailAddress.indexOfChar ('@');
    // First and last '@' must coincide, so exactly one is accepted. Header fields such as
    // "?subject=" fail later, as neither list holds '?'.
    if (at < 0 || mailAddress.lastIndexOfChar ('@') != at)
        return false;

    const auto local = mailAddress.substring (0, at);
    const auto domain = mailAddress.substring (at + 1);

    return consistsOf (local, mailLocalCharacters) && !local.startsWithChar ('-') && consistsOf (domain, hostCharacters)
           && domain.containsChar ('.') && !domain.startsWithChar ('.') && !domain.startsWithChar ('-');
}

bool LinkOpener::openLink (const juce::String& address)
{
    if (!isSafeWebAddress (address) && !isSafeMailLink (address))
        return false;

    return start (address);
}

bool LinkOpener::revealFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || !folder.isDirectory())
        return false;

    // A full path starts with the separator, so the opener never reads it as an option.
    return start (folder.getFullPathName());
}

bool LinkOpener::start (const juce::String& argument)
{
    // Finished processes are dropped only at the next start; counting down keeps the remaining
    // indices valid after a removal.
    for (int i = started.size(); --i >= 0;)
        if (!started.getUnchecked (i)->isRunning())
            started.remove (i);

    auto process = std::make_unique<juce::ChildProcess>();
    if (!process->start (juce::StringArray{ opener, argument }, 0))
        return false;

    started.add (std::move (process));
    return true;
}

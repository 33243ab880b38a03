#include "app/DesktopRecordingPresenter.h"

#include "app/AlertText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

DesktopRecordingPresenter::DesktopRecordingPresenter (juce::String openerProgram, Notice noticeToUse)
    : opener (std::move (openerProgram))
    , notice (std::move (noticeToUse))
{
}

// An opener still running when the program goes (a file browser some desktops
// keep in its foreground) is left to the system, which collects it.
DesktopRecordingPresenter::~DesktopRecordingPresenter() = default;

void DesktopRecordingPresenter::showRecordingError (const juce::String& message)
{
    // Messages name folders and objects, which may be far wider than the box.
    const auto font = juce::LookAndFeel::getDefaultLookAndFeel().getAlertWindowMessageFont();
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, errorTitle, AlertText::fit (message, font));
}

juce::String DesktopRecordingPresenter::takeSavedText (const juce::File& folder)
{
    return "The take was saved in this folder (no file browser could be opened to show it):\n" + folder.getFullPathName();
}

void DesktopRecordingPresenter::revealFolder (const juce::File& folder)
{
    if (folder == juce::File() || !folder.isDirectory())
        return;

    // Spawned rather than forked by hand: with the audio threads running, a
    // forked child must not allocate before it runs the browser, and the
    // argument list is built here, in the parent. A full path starts with the
    // separator, so the opener never reads it as an option.
    std::string program = opener.toStdString(), path = folder.getFullPathName().toStdString();
    char* argv[] = { program.data(), path.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    const bool started = posix_spawnp (&pid, argv[0], &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy (&actions);

    if (!started)
    {
        tellWhereTheTakeIs (folder);
        return;
    }

    // How the opener ends says whether the folder was shown: it is collected
    // on the message thread, so it leaves nothing behind.
    openers.push_back ({ pid, folder });
    startTimer (openerPollIntervalMs);
}

void DesktopRecordingPresenter::timerCallback()
{
    for (auto it = openers.begin(); it != openers.end();)
    {
        int status = 0;
        const auto result = waitpid (it->pid, &status, WNOHANG);
        if (result == 0)
        {
            ++it;
            continue;
        }

        // Ended with a failure (no opener could be run, or it found nothing
        // to open folders with): the user still learns where the take is.
        const bool failed = result == it->pid && !(WIFEXITED (status) && WEXITSTATUS (status) == 0);
        const auto folder = it->folder;
        it = openers.erase (it);
        if (failed)
            tellWhereTheTakeIs (folder);
    }

    if (openers.empty())
        stopTimer();
}

void DesktopRecordingPresenter::tellWhereTheTakeIs (const juce::File& folder)
{
    const auto text = takeSavedText (folder);
    if (notice)
    {
        notice (takeSavedTitle, text);
        return;
    }

    const auto font = juce::LookAndFeel::getDefaultLookAndFeel().getAlertWindowMessageFont();
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, takeSavedTitle, AlertText::fit (text, font));
}

#include "app/DesktopRecordingPresenter.h"

#include "app/AlertText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

void DesktopRecordingPresenter::showRecordingError (const juce::String& message)
{
    // Messages name folders and objects, which may be far wider than the box.
    const auto font = juce::LookAndFeel::getDefaultLookAndFeel().getAlertWindowMessageFont();
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, errorTitle, AlertText::fit (message, font));
}

juce::StringArray DesktopRecordingPresenter::revealCommandFor (const juce::File& folder)
{
    if (folder == juce::File() || !folder.isDirectory())
        return {};

    return { "xdg-open", folder.getFullPathName() };
}

void DesktopRecordingPresenter::revealFolder (const juce::File& folder)
{
    const auto command = revealCommandFor (folder);
    if (command.isEmpty())
        return;

    // Spawned rather than forked by hand: with the audio threads running, a
    // forked child must not allocate before it runs the browser, and the
    // argument list is built here, in the parent.
    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    const bool started = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);

    // The opener ends on its own once the browser is up; it is collected so
    // it leaves nothing behind.
    if (started)
        std::thread ([pid] { waitpid (pid, nullptr, 0); }).detach();
}

/*
 * Starts the editor once per user session behind a per-user lock. If another process holds the
 * lock, it quits at once; otherwise it installs a quit-signal handler and opens the main window.
 * System quit requests take the main window's close path, and shutdown drops the handler before
 * the window.
 */
#include "app/DravikApplication.h"

#include "app/DravikWindow.h"
#include "foundation/Diagnostics.h"

DravikApplication::DravikApplication() = default;

DravikApplication::~DravikApplication() = default;

const juce::String DravikApplication::getApplicationName()
{
    return L"Dravik MIDI T";
}

const juce::String DravikApplication::getApplicationVersion()
{
    return L"2.0";
}

bool DravikApplication::moreThanOneInstanceAllowed()
{
    // The framework is told that more than one instance is allowed, because the lock taken in
    // initialise keeps the single-instance rule instead.
    return true;
}

// A second start of the same home or user session ends here, without a window.
// Without a lock (no private folder for it) the editor still starts.
void DravikApplication::initialise(juce::String const& commandLine)
{
    instanceLock = std::make_unique<Tr::UserInstanceLock>("Dravik MIDI T.lock");
    Tr::InstanceLock::Result lock = instanceLock->acquire();
    if (lock == Tr::InstanceLock::HeldElsewhere) {
        quit();
        return;
    }
    if (lock == Tr::InstanceLock::Unavailable)
        Tr::EH_out(Tr::EH_WARNING, "The single-instance lock cannot be taken; starting anyway.");
    quitSignals = std::make_unique<QuitSignals>([this] { systemRequestedQuit(); });
    window = std::make_unique<DravikWindow>(L"Dravik MIDI T");
    window->init(commandLine, false, false);
}

void DravikApplication::shutdown()
{
    // The handler goes first, so no quit request can reach a window that is being destroyed.
    quitSignals.reset();
    window.reset();
}

void DravikApplication::anotherInstanceStarted(juce::String const&)
{
}

void DravikApplication::systemRequestedQuit()
{
    if (BWindow* mainWindow = BWindow::getInstance())
        mainWindow->closeButtonPressed();
    else
        quit();
}

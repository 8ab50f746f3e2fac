/*
 * Gives the default host: every box answers No or is not shown, the instrument list is empty,
 * panels count as closed and the settings calls do nothing, while the waits really wait on the
 * given event, thread or clock.
 */
#include "link/PristrojHost.h"

#include <chrono>
#include <thread>

bool IPristrojHost::AskYesNo(QObject*, const QString&, const QString&)
{
    // Answering No makes ApplyChanges return 0 before it changes anything, whenever the edit
    // differs from the current settings.
    return false;
}

void IPristrojHost::ShowError(QObject*, const QString&, const QString&) {}

bool IPristrojHost::PostBox(QObject*, const QString&, const QString&, bool, std::function<void()>)
{
    // False tells the caller the box was not shown, so `closed` is never run.
    return false;
}

std::vector<CPristroj*> IPristrojHost::Instruments()
{
    return {};
}

bool IPristrojHost::IsPanelOpen(CPristroj&)
{
    return false;
}

void IPristrojHost::ClosePanel(CPristroj&) {}
void IPristrojHost::CloseLiveDocument(CPristroj&) {}

bool IPristrojHost::IsModemPort(const QString&)
{
    return false;
}

void IPristrojHost::SaveDeviceSettings(CPristroj&) {}
void IPristrojHost::RenameDevice(CPristroj&, const QString&, const QString&) {}
void IPristrojHost::TellSettingsNotSaved() {}
void IPristrojHost::SaveBexorInterval(CPristroj&, int) {}
void IPristrojHost::SetGraphFeed(CPristroj&, bool) {}

bool IPristrojHost::WaitEvent(platform::Event& event, int timeoutMs)
{
    return event.Wait(timeoutMs);
}

bool IPristrojHost::JoinThread(CPristrojThread& thread, int timeoutMs)
{
    return thread.Join(timeoutMs);
}

void IPristrojHost::Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

/*
 * Forwards the link's notifications, posts and message boxes to the main window or the application
 * thread through the platform layer. Each call returns false without sending when its target
 * handle is unset.
 */
#include "link/Mereni.h"

#include "link/Pristroj.h"
#include "platform/WindowMessage.h"

#include <QObject>

bool CMereniWindowHost::SendToMainWindow(platform::MessageId id, std::uintptr_t wParam, std::intptr_t lParam)
{
    return m_mainWindow && platform::SendNotifyMessageTo(m_mainWindow, id, wParam, lParam);
}

bool CMereniWindowHost::PostToApplication(platform::MessageId id, std::uintptr_t wParam, std::intptr_t lParam)
{
    return m_application && platform::PostThreadMessage(m_application, id, wParam, lParam);
}

bool CMereniWindowHost::PostMessageBox(const QString& caption, const QString& text, bool information,
                                       std::function<void()> closed)
{
    // PostBox takes the text before the caption, the reverse of this method's order.
    return m_mainWindow && m_boxHost.PostBox(m_mainWindow, text, caption, information, std::move(closed));
}

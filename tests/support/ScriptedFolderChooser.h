#pragma once

#include "platform/ui/FolderDialog.h"

#include <deque>
#include <utility>
#include <vector>

namespace ui {

// Answers the program's folder browsers from a queue and records what each
// was opened with while it lives; with the queue empty it cancels.
class ScriptedFolderChooser {
public:
    struct Request {
        QString title;
        QString current;
    };

    ScriptedFolderChooser()
    {
        m_previous = SetFolderChooser([this](QWidget*, const QString& title, const QString& current) {
            m_requests.push_back({title, current});
            if (m_answers.empty())
                return QString();
            const QString answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    ~ScriptedFolderChooser() { SetFolderChooser(std::move(m_previous)); }
    ScriptedFolderChooser(const ScriptedFolderChooser&) = delete;
    ScriptedFolderChooser& operator=(const ScriptedFolderChooser&) = delete;

    // The folder the next browser chooses; an empty one cancels it.
    void Answer(const QString& folder) { m_answers.push_back(folder); }
    const std::vector<Request>& Requests() const { return m_requests; }

private:
    std::deque<QString> m_answers;
    std::vector<Request> m_requests;
    FolderChooser m_previous;
};

} // namespace ui

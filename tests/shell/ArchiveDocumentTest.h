#pragma once

// Archive files opened as the program opens them: every family's document
// templates in one document manager, and the document closed again before
// the settings store goes.
#include "ShellTestSupport.h"

#include "app/Families.h"
#include "archive_docs/ArchivDocBase.h"
#include "platform/ui/DocTemplate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace shelltest {

class ArchiveDocumentTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        for (const CFamilyDescriptor& family : families.All())
            if (family.addTemplates)
                family.addTemplates(program);
    }
    void TearDown() override
    {
        if (document)
            document->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StoreTest::TearDown();
    }

    // Opens `file` of the test's folder and shows its window at a size that
    // holds every pane; null when no document or no window came.
    QWidget* OpenWindow(const QString& file)
    {
        document = qobject_cast<CArchivDocBase*>(program.OpenDocumentFile(dir.filePath(file), true));
        if (!document || !document->FirstView())
            return nullptr;
        QWidget* view = document->FirstView();
        view->resize(1100, 700);
        view->show();
        QApplication::processEvents();
        return view;
    }

    const CFamilyList families{ProgramFamilies()};
    ui::CDocManager program;
    CArchivDocBase* document = nullptr;
};

} // namespace shelltest

/*
 * Passes a project change on to each registered consumer as its view hint; with no consumers
 * registered, only the trace scope is opened.
 */
#include "gallery/GalleryProject.h"

#include "core/FormattedString.h"
#include "core/TraceLog.h"

void CGalleryProjectConsumer::UpdateProject(int code, std::intptr_t /*argument*/, CGalleryProject* project)
{
    CTraceScope scope(L"CGalleryProjectConsumer::UpdateProject");
    for (CGalleryProjectConsumer* consumer : m_consumers)
    {
        Trace(CFormattedString(L"\"UpdateView with hint\"%d", code));
        consumer->UpdateView(code, project);
    }
}

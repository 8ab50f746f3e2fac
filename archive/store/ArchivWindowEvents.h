#pragma once

#include "archive/store/ArchivEvents.h"

class CArchivData;
struct CArchivWindow;

namespace archive {

// The alarms and events whose time lies in a loaded window, oldest first,
// then the end marker: what an archive view's event list shows in every
// mode.
void CollectWindowEvents(CArchivData& data, const CArchivWindow& window, CArchivEventList& out);

} // namespace archive

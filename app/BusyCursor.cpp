/*
 * Turns busy-indicator calls into wx's program-wide busy cursor calls.
 */
#include "app/BusyCursor.h"

// wx
#include <wx/utils.h>

void CBusyCursor::ShowBusy(bool busy)
{
    if (busy)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
}

/*
 * Connects the appointment store to the viewer, scope and editor dialogs: DialogScreens passes
 * each request on to the dialog's run function, and installAppointmentScreens registers the one
 * object.
 */
#include "platform/appointment_screens/appointment_screens.h"

#include "platform/appointment_screens/editor_dialog.h"
#include "platform/appointment_screens/scope_dialog.h"
#include "platform/appointment_screens/viewer_dialog.h"

namespace {

class DialogScreens : public pim::AppointmentScreens {
public:
    // The interface carries the owner window as void*, so callers must pass an HWND, which is cast
    // back here.
    pim::ViewerAnswer view(void* owner, const pim::AppointmentForm& form) override
    {
        return runViewerDialog(static_cast<HWND>(owner), form);
    }
    pim::ScopeAnswer askScope(void* owner) override { return runScopeDialog(static_cast<HWND>(owner)); }
    pim::EditorAnswer edit(void* owner, pim::AppointmentForm& form, bool newAppointment) override
    {
        return runEditorDialog(static_cast<HWND>(owner), form, newAppointment);
    }
};

// The one set of screens, registered for the whole run.
DialogScreens dialogScreens;

}  // namespace

void installAppointmentScreens()
{
    // The store receives a pointer, so the object is a file-level one and not a local.
    pim::setAppointmentScreens(&dialogScreens);
}

#pragma once
// The vocabulary of the circuit between the preview views and the main frame:
// a view notifies the frame (control id + code + argument), the frame routes
// the notification back into that view's UpdateProject, which changes the
// project and tells the observing views through UpdateView(code as hint).

// Standard headers
#include <cstdint>
#include <memory>
#include <set>
#include <variant>

// Ours
#include "core/String.h"


// Control ids the frame gives its three views.
inline constexpr int IDC_FOLDER_VIEW = 200;
inline constexpr int IDC_GALLERIES_VIEW = 201;
inline constexpr int IDC_PAGES_VIEW = 202;

// Which views a hint addresses.
inline constexpr int HINT_VIEW_PAGES = 0x4000;
inline constexpr int HINT_VIEW_FOLDER = 0x2000;
inline constexpr int HINT_VIEW_GALLERIES = 0x1000;

inline constexpr int HINT_FOLDER_CHANGED = 0x2401;
inline constexpr int HINT_PICTURE_ADDED = 0x6408;
inline constexpr int HINT_ALL_PICTURES_ADDED = 0x7412;
inline constexpr int HINT_FOLDER_LOADED = 0x240F;
inline constexpr int HINT_CURRENT_GALLERY_CHANGED = 0x7418;
inline constexpr int HINT_GALLERY_REMOVED = 0x7419;
inline constexpr int HINT_PARENT_GALLERY_ADDED = 0x741A;
inline constexpr int HINT_CHILD_GALLERY_ADDED = 0x741B;
inline constexpr int HINT_STYLE_SELECTED = 0x4406;
inline constexpr int HINT_LAYOUT_SELECTED = 0x4407;
inline constexpr int HINT_PICTURE_MOVED_UP = 0x4409;
inline constexpr int HINT_PICTURE_MOVED_DOWN = 0x440A;
inline constexpr int HINT_PICTURE_ROTATED_LEFT = 0x440C;
inline constexpr int HINT_PICTURE_ROTATED_RIGHT = 0x4414;
inline constexpr int HINT_PICTURE_DELETED = 0x640B;
inline constexpr int HINT_LINK_FOLLOWED = 0x440D;
inline constexpr int HINT_TEXT_EDITED = 0x440E;
inline constexpr int HINT_CHANGE_VISIBILITY = 0x4415;
inline constexpr int HINT_PROJECT_LOADED = 0x7000;
// A cover or a picture of the pages view (argument: its file) was made on
// the picture workers; only the galleries view and the pages view hear of it.
inline constexpr int HINT_COVER_MADE = 0x1430;
// A picture a view shows could not be read (argument: the failure's text);
// the frame tells the user once and no view refreshes for it.
inline constexpr int HINT_PICTURE_NOT_READ = 0x0431;
// A view can show no preview page: the filter that keeps its pages off the
// network could not be made (argument: the failure's text). Every view of
// the process fails alike; the frame tells the user once, in a box of its
// own, and no view refreshes for it.
inline constexpr int HINT_PREVIEWS_NOT_SHOWN = 0x0432;
inline constexpr int HINT_PROJECT_SAVED_AS = 0x4411;
inline constexpr int CMD_OPEN_RECENT_PROJECT = 1043;
inline constexpr int HINT_DEPLOY = 1040;

// The argument of a notification. Owned values replace the heap objects that
// travelled as raw pointers, so a notification that is dropped (its window is
// gone) frees what it carries.
using CNotificationArgument = std::variant<std::monostate, std::int32_t, std::set<std::int32_t>, CString>;

struct CViewNotification
{
    int controlId = 0;
    int code = 0;
    CNotificationArgument argument;
};

// Implemented by the frame's side (app/): the UI thread's calls are handled
// before Notify returns; a worker thread's calls are queued for the UI thread.
class CViewNotifier
{
public:
    virtual ~CViewNotifier() = default;
    virtual void Notify(CViewNotification notification) = 0;
};

// Reads the argument as the number it must be; 0 when it holds something else.
inline std::int32_t NotificationNumber(const CNotificationArgument& argument)
{
    const auto* number = std::get_if<std::int32_t>(&argument);
    return number ? *number : 0;
}


#pragma once
// The commands behind each preview page's window.external object. The views
// implement them; the bridge dispatchers call them after checking names,
// argument counts and types. Each implementation ends in the notification
// named beside it.

// Standard headers
#include <cstdint>

// Ours
#include "core/String.h"

class CViewFolderExternalDispatchCommands
{
public:
    virtual ~CViewFolderExternalDispatchCommands() = default;
    virtual void AddImage(const CString& elementId) = 0; // HINT_PICTURE_ADDED
    virtual void AddAllImages() = 0;                     // HINT_ALL_PICTURES_ADDED
};

class CViewGalleriesExternalDispatchCommands
{
public:
    virtual ~CViewGalleriesExternalDispatchCommands() = default;
    virtual void AddChildGallery(std::int32_t galleryIndex) = 0;   // HINT_CHILD_GALLERY_ADDED
    virtual void AddParentGallery(std::int32_t galleryIndex) = 0;  // HINT_PARENT_GALLERY_ADDED
    virtual void RemoveGallery(std::int32_t galleryIndex) = 0;     // HINT_GALLERY_REMOVED
    virtual void SetCurrentGallery(std::int32_t galleryIndex) = 0; // HINT_CURRENT_GALLERY_CHANGED
};

class CViewPagesExternalDispatchCommands
{
public:
    virtual ~CViewPagesExternalDispatchCommands() = default;
    virtual void ChangeVisibility(const CString& ignored) = 0;     // HINT_CHANGE_VISIBILITY
    virtual void RotateImageRight(const CString& elementId) = 0;   // HINT_PICTURE_ROTATED_RIGHT
    virtual void RotateImageLeft(const CString& elementId) = 0;    // HINT_PICTURE_ROTATED_LEFT
    virtual void MoveImageUp(const CString& elementId) = 0;        // HINT_PICTURE_MOVED_UP
    virtual void MoveImageDown(const CString& elementId) = 0;      // HINT_PICTURE_MOVED_DOWN
    virtual void DeleteImage(const CString& elementId) = 0;        // HINT_PICTURE_DELETED
    // Ends with HINT_TEXT_EDITED after the dialog's OK.
    virtual void EditText(const CString& variable, const CString& title, const CString& elementHtml,
                          std::int32_t screenX, std::int32_t screenY, bool multiLine) = 0;
    virtual void EditReference(const CString& title, const CString& urlVariable,
                               const CString& textVariable) = 0;
};

#pragma once
// Picture items: the entries of a picture list. A file on disk is a
// CFilePictureInfo; a sub-gallery shown as a picture inside its parent is
// another implementation made by the gallery. Items are made on the heap and
// owned by the CPicturesCollection that holds them.

#include "core/String.h"
#include "core/VariableBag.h"
#include "core/Variant.h"

class CPictureInfo
{
public:
    virtual ~CPictureInfo() = default;

    // The item's picture file, full path. The path is the item's key in a
    // pictures collection, exactly as it stands (the file system tells
    // letter cases apart).
    virtual CString GetPath() const = 0;
    // The item's small preview file; empty unless the folder view made one.
    virtual CString GetThumbnailPath() const { return CString(); }
    // The date used for ordering and date clusters; 0 = unknown.
    virtual DATE GetCreationDate() const = 0;
    // A variable of the item as a template reads it; false when the item
    // does not know the name. Names ignore case.
    virtual bool GetVariable(const CString& name, CVariant& out) const = 0;
    virtual void SetVariable(const CString& name, const CVariant& value) = 0;
    // Quarter turns clockwise, 0 to 3, applied when the picture is processed.
    virtual int GetRotation() const = 0;
    virtual void SetRotation(int quarterTurns) = 0;
    // The item's own variables: the project reader fills them, the writer
    // saves them.
    virtual CVariableBag& GetVariables() = 0;
    virtual const CVariableBag& GetConstVariables() const = 0;

protected:
    CPictureInfo() = default;
    CPictureInfo(const CPictureInfo&) = default;
    CPictureInfo& operator=(const CPictureInfo&) = default;
};

// A picture file. Made by CPicturesCollection::CreatePictureInfo, which
// sets the path, the rotation, the addition date and the file time.
class CFilePictureInfo : public CPictureInfo
{
public:
    explicit CFilePictureInfo(const CString& path, int rotation = 0) : m_path(path), m_rotation(rotation) {}

    CString GetPath() const override { return m_path; }
    CString GetThumbnailPath() const override { return m_thumbnailPath; }
    DATE GetCreationDate() const override { return m_fileTime; }
    // "file_creation_time" (the file's last write, local time), then the
    // file-name variables of the path, then the item's own variables.
    bool GetVariable(const CString& name, CVariant& out) const override;
    void SetVariable(const CString& name, const CVariant& value) override;
    int GetRotation() const override { return m_rotation; }
    void SetRotation(int quarterTurns) override { m_rotation = quarterTurns; }
    CVariableBag& GetVariables() override { return m_variables; }
    const CVariableBag& GetConstVariables() const override { return m_variables; }

    void SetThumbnailPath(const CString& path) { m_thumbnailPath = path; }
    void SetFileTime(DATE fileTime) { m_fileTime = fileTime; }
    // Stored as the variable "addition_date", typed as a date.
    void SetAdditionDate(DATE date);

private:
    CString m_path;
    CString m_thumbnailPath;
    CVariableBag m_variables;
    DATE m_fileTime = 0;
    int m_rotation = 0;
};

// Where the file name starts in a path: just after the last "/", or at the
// start when there is none.
int FindFileNameStart(const CString& path);

// The variables every item answers from its picture file's path:
// "file_name", "file_name_base" (the file name up to its last ".") and
// "file_name_extension" (the text after the last "." of the whole path).
// False, with out unchanged, for any other name.
bool GetFileNameVariable(const CString& path, const CString& name, CVariant& out);

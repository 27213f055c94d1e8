/*
 * Drives CPicturesCollection through scripted operations and checks its display order, which items
 * it deletes, its range of creation dates and its variables. CScript owns a scratch folder and a
 * collection, reads one operation per line, applies it, and reports the order as name:date pairs
 * and the deleted items as sorted names. Each CTestPicture appends its path to a vector it shares
 * with the script when it is destroyed, so a test can tell an item the collection deleted from one
 * it handed back. The last two tests cover collection-level variables and show out-of-range
 * indices throwing CUnexpectedException without changing the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "gallery/PicturesCollection.h"
#include "gallery/DatedFile.h"
#include "support/ScratchFolder.h"

namespace {

// An item whose date the test chooses; it records its deletion.
class CTestPicture : public CPictureInfo
{
public:
    // The vector is held by reference and written to in the destructor, so it must outlive the
    // item; CScript arranges this through its member order.
    CTestPicture(const CString& path, DATE date, std::vector<std::string>& deleted)
        : m_path(path), m_date(date), m_deleted(deleted)
    {
    }
    // The path is read at destruction, so an item renamed with SetPath is reported under its new
    // name, as the case where A is renamed to B and then removed shows.
    ~CTestPicture() override { m_deleted.push_back(m_path.ToUtf8()); }

    CString GetPath() const override { return m_path; }
    DATE GetCreationDate() const override { return m_date; }
    bool GetVariable(const CString& name, CVariant& out) const override { return m_bag.GetVariable(name, out); }
    void SetVariable(const CString& name, const CVariant& value) override { m_bag.SetVariable(name, value); }
    int GetRotation() const override { return 0; }
    void SetRotation(int) override {}
    CVariableBag& GetVariables() override { return m_bag; }
    const CVariableBag& GetConstVariables() const override { return m_bag; }

    // Changes only the item's own path; the collection learns of it only when UpdateKey is called,
    // which the rekey operation does and rename does not.
    void SetPath(const CString& path) { m_path = path; }

private:
    CString m_path;
    DATE m_date;
    CVariableBag m_bag;
    std::vector<std::string>& m_deleted;
};

// A picture file in the scratch folder whose last write is the local date.
std::string MakeDatedFile(const CScratchFolder& folder, const std::string& name, DATE date)
{
    const std::string path = folder.Write(name, "x");
    SetLocalWriteDate(path, date);
    return path;
}

// Keeps the text after the last '/', so results name files without the scratch folder's path.
std::string NameOf(const CString& path) { return path.Mid(path.ReverseFind(L'/') + 1).ToUtf8(); }

// Runs one script of operations, one per line:
//   add P D / front P D   a test item P dated D, at the back / at the front
//   file P D              a picture file P last written on local date D
//   remove I / take I     remove the item at I, deleting it / keeping it aside
//   swap I J / forward I J / moveto P I
//   rekey P Q             item P now has path Q; then UpdateKey(P)
//   rename P Q            item P now has path Q, not re-filed
//   clear
//   index P I             expects IndexOf(P) == I
// and describes the result as "name:date ..." of the display order.
class CScript
{
public:
    CScript(bool sortByDate) : m_pictures(sortByDate) {}

    // Runs each line in turn; "remove" discards what RemoveAt returns, which deletes the item,
    // while "take" keeps it in m_aside so it survives the script and can still be named by moveto.
    // An unknown operation is recorded as a failure and the remaining lines still run.
    void Run(const std::string& script)
    {
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream words(line);
            std::string op, a, b;
            // Missing words stay empty, and blank lines are skipped; std::stod or std::stoi throw
            // if a needed number is missing or not numeric.
            words >> op >> a >> b;
            if (op.empty()) continue;
            SCOPED_TRACE(line);
            if (op == "add" || op == "front")
                m_pictures.Add(std::make_unique<CTestPicture>(Path(a), std::stod(b), m_deleted), op == "front");
            else if (op == "file")
            {
                // The collection reads the file's date; a test item carries
                // it so that its deletion is seen.
                const auto made = m_pictures.CreatePictureInfo(CString(MakeDatedFile(m_folder, a, std::stod(b))), 0);
                // Only the path and the date that the created item read from the file are copied
                // into the test item that is added.
                m_pictures.Add(std::make_unique<CTestPicture>(made->GetPath(), made->GetCreationDate(), m_deleted),
                               false);
            }
            else if (op == "remove")
                m_pictures.RemoveAt(std::stoi(a));
            else if (op == "take")
                m_aside.push_back(m_pictures.RemoveAt(std::stoi(a)));
            else if (op == "swap")
                m_pictures.Swap(std::stoi(a), std::stoi(b));
            else if (op == "forward")
                m_pictures.MoveForward(std::stoi(a), std::stoi(b));
            else if (op == "moveto")
                m_pictures.MoveTo(Item(a), std::stoi(b));
            else if (op == "rekey")
            {
                // The cast holds because Run adds only CTestPicture items; UpdateKey is then given
                // the old path, under which the collection still files the item.
                static_cast<CTestPicture*>(m_pictures.Find(Path(a)))->SetPath(Path(b));
                m_pictures.UpdateKey(Path(a));
            }
            else if (op == "rename")
                static_cast<CTestPicture*>(m_pictures.Find(Path(a)))->SetPath(Path(b));
            else if (op == "clear")
                m_pictures.Clear();
            else if (op == "index")
                EXPECT_EQ(m_pictures.IndexOf(Path(a)), std::stoi(b));
            else
                ADD_FAILURE() << "unknown operation " << op;
        }
    }

    std::string Order() const
    {
        std::string order;
        // Walks the display order through GetAt, printing each date with default stream
        // formatting, so 39448 prints as 39448 and 0 as 0.
        for (int i = 0; i < m_pictures.GetCount(); ++i)
        {
            const CPictureInfo* item = m_pictures.GetAt(i);
            std::ostringstream one;
            one << NameOf(item->GetPath()) << ":" << item->GetCreationDate();
            order += (order.empty() ? "" : " ") + one.str();
        }
        return order;
    }

    // The names of the deleted items, sorted.
    std::string Deleted() const
    {
        std::vector<std::string> sorted;
        // Sorting makes the result independent of the order in which the collection destroys
        // items, so clearing A and f1 reads A f1 whichever goes first.
        for (const std::string& path : m_deleted) sorted.push_back(NameOf(CString(path)));
        std::sort(sorted.begin(), sorted.end());
        std::string names;
        for (const std::string& name : sorted) names += (names.empty() ? "" : " ") + name;
        return names;
    }

    const CPicturesCollection& Pictures() const { return m_pictures; }

private:
    // Test items and dated files both live under the scratch folder, so a name in the script maps
    // to the same path for every operation.
    CString Path(const std::string& name) const { return CString(m_folder / name); }

    // Looks in the collection first and then among the taken items, so moveto can be given an item
    // the collection no longer holds; nullptr when the name is in neither.
    const CPictureInfo* Item(const std::string& name) const
    {
        if (const CPictureInfo* held = m_pictures.Find(Path(name))) return held;
        for (const auto& item : m_aside)
            if (item->GetPath() == Path(name)) return item.get();
        return nullptr;
    }

    CScratchFolder m_folder;
    // Members are destroyed in reverse order, so the taken items and the collection, declared
    // below, are destroyed and record their deletions while this vector still exists.
    std::vector<std::string> m_deleted; // outlives the items below
    std::vector<std::unique_ptr<CPictureInfo>> m_aside;
    CPicturesCollection m_pictures;
};

// Six items named A to F, each dated by its position counted from 1, so the printed dates show
// where every item came from after a move.
const char* const kSix = "add A 1\nadd B 2\nadd C 3\nadd D 4\nadd E 5\nadd F 6\n";

} // namespace

TEST(PicturesCollectionTest, Operations)
{
    struct Case
    {
        const char* name;
        bool sortByDate;
        std::string script;
        const char* order;
        const char* deleted;
        DATE minDate;
        DATE maxDate;
    };
    // Cases worth tracing: re-adding B with date 9 replaces the old B at index 1 and deletes it;
    // moveto F 2 puts F at index 2 and shifts C to E back by one; forward 1 3 moves B from index 1
    // to index 3; after rekey A B is refused, A keeps index 0 while its own path already reads B.
    // The dates are expected to follow only items made from files, so the undated U and the test
    // item A dated 10 leave them alone, and removing an extreme narrows the range.
    const Case cases[] = {
        {"appends in order of arrival", false, "add A 0\nadd B 0\nadd C 0", "A:0 B:0 C:0", "", 0, 0},
        {"front goes first", false, "add A 0\nfront B 0\nadd C 0", "B:0 A:0 C:0", "", 0, 0},
        {"same path replaces the old item in place", false, "add A 1\nadd B 2\nadd C 3\nfront B 9\nindex B 1",
         "A:1 B:9 C:3", "B", 0, 0},
        {"paths differing only in case are two pictures", false, "add img.jpg 0\nadd IMG.JPG 0\nindex img.jpg 0",
         "img.jpg:0 IMG.JPG:0", "", 0, 0},
        {"date order sorts an arrival", true, "add X 3\nadd Y 1\nadd Z 2", "Y:1 Z:2 X:3", "", 0, 0},
        {"date order keeps equal dates in arrival order", true, "add X 2\nadd Y 1\nadd Z 2", "Y:1 X:2 Z:2", "", 0, 0},
        {"date order ignores the front flag", true, "front X 1\nfront Y 2", "X:1 Y:2", "", 0, 0},
        {"files widen the dates, other items do not", false, "file f1 39448\nadd A 10\nfile f2 39450",
         "f1:39448 A:10 f2:39450", "", 39448, 39450},
        {"removing the earliest file", false, "file f1 39448\nfile f2 39450\nfile f3 39449\nremove 0",
         "f2:39450 f3:39449", "f1", 39449, 39450},
        {"removing the latest file", false, "file f1 39448\nfile f2 39450\nfile f3 39449\nremove 1",
         "f1:39448 f3:39449", "f2", 39448, 39449},
        {"removing the only item clears both dates", false, "file f1 39448\nremove 0", "", "f1", 0, 0},
        {"an undated item does not hide the earliest date", false,
         "file f1 39448\nfile f2 39450\nadd U 0\nfile f3 39452\nremove 0", "f2:39450 U:0 f3:39452", "f1", 39450,
         39452},
        {"taking an item out does not delete it", false, "add A 0\nadd B 0\ntake 0\nindex A -1", "B:0", "", 0, 0},
        {"move to the front", false, std::string(kSix) + "moveto F 2", "A:1 B:2 F:6 C:3 D:4 E:5", "", 0, 0},
        {"move to the back", false, std::string(kSix) + "moveto A 2", "B:2 C:3 A:1 D:4 E:5 F:6", "", 0, 0},
        {"move to where it is", false, std::string(kSix) + "moveto C 2", "A:1 B:2 C:3 D:4 E:5 F:6", "", 0, 0},
        {"move an item that is not held", false, std::string(kSix) + "take 0\nmoveto A 2",
         "B:2 C:3 D:4 E:5 F:6", "", 0, 0},
        {"move forward", false, std::string(kSix) + "forward 1 3", "A:1 C:3 D:4 B:2 E:5 F:6", "", 0, 0},
        {"move forward backwards does nothing", false, std::string(kSix) + "forward 3 1",
         "A:1 B:2 C:3 D:4 E:5 F:6", "", 0, 0},
        {"swap", false, std::string(kSix) + "swap 0 5", "F:6 B:2 C:3 D:4 E:5 A:1", "", 0, 0},
        {"index of a path not stored", false, "add A 0\nindex Z -1", "A:0", "", 0, 0},
        {"re-key under the new path", false, "add A 0\nadd B 0\nrekey A A2\nindex A2 0\nindex A -1",
         "A2:0 B:0", "", 0, 0},
        {"re-key onto another item's path is refused", false, "add A 0\nadd B 0\nrekey A B\nindex A 0\nindex B 1",
         "B:0 B:0", "", 0, 0},
        {"removing an item whose path changed unseen", false, "add A 0\nadd B 0\nrename A B\nremove 0\nindex B 0",
         "B:0", "B", 0, 0},
        {"clear deletes everything and forgets the dates", false, "file f1 39448\nadd A 1\nclear", "", "A f1", 0,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string deleted;
        {
            // Each case gets a new scratch folder and collection inside this block, and leaving it
            // destroys whatever items are left.
            CScript script(c.sortByDate);
            script.Run(c.script);
            EXPECT_EQ(script.Order(), c.order);
            EXPECT_EQ(script.Deleted(), c.deleted);
            EXPECT_EQ(script.Pictures().GetMinCreationDate(), c.minDate);
            EXPECT_EQ(script.Pictures().GetMaxCreationDate(), c.maxDate);
        }
    }
}

TEST(PicturesCollectionTest, ContentVariables)
{
    CPicturesCollection pictures;
    CVariant out;
    // An empty collection reports a count of 0 as a 32-bit integer and both dates as the date 0;
    // the spelling MIN_creation_date shows the lookup ignores case.
    ASSERT_TRUE(pictures.GetVariable(L"images_count", out));
    EXPECT_EQ(out, CVariant(std::int32_t{0}));
    ASSERT_TRUE(pictures.GetVariable(L"MIN_creation_date", out));
    EXPECT_EQ(out, CVariant::FromDate(0));
    ASSERT_TRUE(pictures.GetVariable(L"max_creation_date", out));
    EXPECT_EQ(out, CVariant::FromDate(0));

    // An unknown name is still a success and leaves the value alone.
    out = CVariant(L"before");
    EXPECT_TRUE(pictures.GetVariable(L"title", out));
    EXPECT_EQ(out, CVariant(L"before"));

    // A value set under one spelling is found under another, as Title and TITLE here.
    pictures.SetVariable(L"Title", CVariant(L"Summer"));
    EXPECT_TRUE(pictures.GetVariable(L"TITLE", out));
    EXPECT_EQ(out, CVariant(L"Summer"));

    // The paths do not exist, yet each AddFile call still adds an item, bringing the count to 2.
    pictures.AddFile(L"/nowhere/a.jpg", 0, false);
    pictures.AddFile(L"/nowhere/b.jpg", 0, false);
    ASSERT_TRUE(pictures.GetVariable(L"images_count", out));
    EXPECT_EQ(out, CVariant(std::int32_t{2}));
    // Files that cannot be read have no date and leave the dates alone.
    EXPECT_EQ(pictures.GetMinCreationDate(), 0);
}

TEST(PicturesCollectionTest, IndicesOutsideTheListAreInternalFailures)
{
    CPicturesCollection pictures;
    pictures.AddFile(L"/nowhere/a.jpg", 0, false);
    // With one item only index 0 is valid, so 1 and -1 both throw; Swap and MoveForward throw when
    // their second index is out of range, and the final count of 1 shows no failed call removed
    // anything.
    EXPECT_THROW(pictures.GetAt(1), CUnexpectedException);
    EXPECT_THROW(pictures.GetAt(-1), CUnexpectedException);
    EXPECT_THROW(pictures.RemoveAt(1), CUnexpectedException);
    EXPECT_THROW(pictures.Swap(0, 1), CUnexpectedException);
    EXPECT_THROW(pictures.MoveForward(0, 1), CUnexpectedException);
    EXPECT_EQ(pictures.GetCount(), 1);
}

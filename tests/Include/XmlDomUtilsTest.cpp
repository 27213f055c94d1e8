/*
 * Tests the XML helpers by writing documents with them or as raw bytes into a scratch folder,
 * loading them back and checking what is read. The cases cover several things: attribute text and
 * strict numbers, child and whole-tree lookups, parse results and the exceptions made from them,
 * encodings, and the start-of-text guess at the first element. They also cover refused tree edits
 * and how Save replaces a file. Each test builds its own folder and documents, so no state is
 * shared.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "Include/xmldomutils.h"
#include "core/ComError.h"
#include "support/ScratchFolder.h"

namespace {

// Reads one attribute from each node, keeping the nodes' order. A node without the attribute adds
// an empty text, as GetAttributeString returns for an absent attribute.
std::vector<CString> NamesOf(const std::vector<CXmlNode>& nodes, const wchar_t* attribute)
{
    std::vector<CString> names;
    for (const CXmlNode& n : nodes) names.push_back(GetAttributeString(n, attribute));
    return names;
}

} // namespace

TEST(XmlDomUtilsTest, WrittenDocumentReadsBackInOrder)
{
    CScratchFolder folder;
    const CString path = CString(folder / "project.gallery");
    {
        // The inner scope ends the writing document before the reload, so the checks below see
        // only what reached the file.
        CXmlDocument doc = CreateDOMDocument();
        CXmlNode root = doc.CreateElement(L"project");
        // The ampersand, angle brackets and quote must be escaped on saving and restored on
        // loading, or the reloaded title would differ.
        root.SetAttribute(L"title", CString(L"R\x00E9sum\x00E9 & <\"friends\">"));
        root.SetAttribute(L"count", -12);
        // Children complete before they are appended, and appended before completed: both must work.
        CXmlNode gallery = doc.CreateElement(L"gallery");
        gallery.SetAttribute(L"index", 0);
        CXmlNode list = doc.CreateElement(L"picture_list");
        gallery.AppendChild(list);
        // The names are not in sorted order, and the last one lies outside the Basic Multilingual
        // Plane, so both document order and non-BMP text are checked.
        for (const wchar_t* name : {L"b.jpg", L"a.jpg", L"\U0001F600.jpg"})
        {
            CXmlNode picture = doc.CreateElement(L"picture");
            picture.SetAttribute(L"path", CString(name));
            list.AppendChild(picture);
        }
        root.AppendChild(gallery);
        CXmlNode second = doc.CreateElement(L"gallery");
        root.AppendChild(second);
        second.SetAttribute(L"index", 1);
        doc.SetDocumentElement(root);
        doc.Save(path);
    }

    const CXmlDocument doc = LoadDOMDocument(path);
    EXPECT_EQ(doc.GetPath(), path);
    const CXmlNode root = doc.SelectSingleNode(L"project");
    ASSERT_FALSE(root.IsNull());
    EXPECT_EQ(root.GetDocumentPath(), path);
    EXPECT_EQ(GetAttributeString(root, L"title"), CString(L"R\x00E9sum\x00E9 & <\"friends\">"));
    EXPECT_EQ(GetAttributeInt(root, L"count"), -12);
    EXPECT_EQ(NamesOf(root.SelectNodes(L"gallery"), L"index"), (std::vector<CString>{L"0", L"1"}));
    EXPECT_EQ(NamesOf(doc.GetElementsByTagName(L"picture"), L"path"),
              (std::vector<CString>{L"b.jpg", L"a.jpg", L"\U0001F600.jpg"}));
    EXPECT_TRUE(root.SelectNodes(L"picture").empty()) << "select nodes looks at children only";
    EXPECT_TRUE(doc.SelectSingleNode(L"Project").IsNull()) << "names are case-sensitive";
    EXPECT_TRUE(root.SelectSingleNode(L"Gallery").IsNull());
    EXPECT_EQ(root.SelectSingleNode(L"gallery").SelectSingleNode(L"picture_list").GetLine(), 4);
}

TEST(XmlDomUtilsTest, ElementsByTagNameFindEveryDepthInDocumentOrder)
{
    CScratchFolder folder;
    // Page 3 is nested inside page 2 inside a group, so document order gives 1, 2, 3, 4 only if
    // the search descends depth-first at every level.
    const std::string path = folder.Write("t.xml", "<template name='t'>\n"
                                                   "  <page file='1'/>\n"
                                                   "  <group><page file='2'><page file='3'/></page></group>\n"
                                                   "  <page file='4'/>\n"
                                                   "</template>\n");
    const CXmlDocument doc = LoadDOMDocument(CString(path));
    EXPECT_EQ(NamesOf(doc.GetElementsByTagName(L"page"), L"file"),
              (std::vector<CString>{L"1", L"2", L"3", L"4"}));
    EXPECT_TRUE(doc.GetElementsByTagName(L"style").empty());
    // An absent name gives a null node, not an exception, until that node is used.
    EXPECT_TRUE(doc.SelectSingleNode(L"style").IsNull());
}

TEST(XmlDomUtilsTest, ParseErrorsCarryTheReasonAndTheLine)
{
    struct Case
    {
        const char* content;
        int line;
        const wchar_t* rootName; // as far as the reading got
    };
    const Case cases[] = {
        {"<a>\n<b>\n</a>\n", 3, L"a"},
        {"<a>\n  <b c=1/>\n</a>", 2, L"a"},
        {"<a", 1, L"a"},
        {"", 1, L""},
        {"no markup\nat all", 2, L""},
        {"<!-- only a comment -->\n", 2, L""},
        {"<?xml version=\"1.0\"?>\n\n<a>\n<b></c>\n</a>", 4, L"a"},
        {"<a>\r\n\r\n<b></c>\r\n</a>", 3, L"a"},
        {"<project x=1>\n</project>", 1, L"project"},
    };
    CScratchFolder folder;
    for (const Case& c : cases)
    {
        const CString path(folder.Write("bad.xml", c.content));
        CXmlDocument doc;
        // Load reports failure in its result, while LoadDOMDocument below turns the same result
        // into an exception.
        const CXmlParseResult result = doc.Load(path);
        EXPECT_FALSE(result.ok) << c.content;
        EXPECT_EQ(result.line, c.line) << c.content;
        EXPECT_EQ(result.rootName, CString(c.rootName)) << c.content;
        try
        {
            LoadDOMDocument(path);
            ADD_FAILURE() << "no exception for " << c.content;
        }
        catch (const CUnexpectedException& e)
        {
            // The message must carry the same reason and line that Load returned, so both paths
            // describe one failure.
            const CString expected = CFormattedString(
                L"Error occured during xml file parsing.\n File name: %s\n Error reason: %s. Line: %d", path,
                result.reason, c.line);
            EXPECT_EQ(CString(e.GetWhy()), expected);
            EXPECT_FALSE(result.reason.IsEmpty());
            EXPECT_EQ(CString(e.GetTodo()), CString(L"Please send detailed information to customer support service."));
        }
    }
}

// The first element is read from the start of the text, parsed or not (a
// reader tells a damaged document of its kind from a file of another kind
// by it): only what may stand before a document's root is passed over.
TEST(XmlDomUtilsTest, TheFirstElementIsToldFromTheStartOfTheText)
{
    // The text in UTF-16 or UTF-32 code units of either order, each unit as
    // wide as width bytes.
    const auto encode = [](std::u32string_view text, size_t width, bool bigEndian) {
        // Each code point gives width bytes, low byte first unless bigEndian. For example, '<'
        // (0x3C) with width 2 big-endian gives 0x00 then 0x3C.
        std::string bytes;
        for (const char32_t c : text)
            for (size_t k = 0; k < width; ++k)
                bytes += static_cast<char>(c >> (8 * (bigEndian ? width - 1 - k : k)) & 0xff);
        return bytes;
    };
    const struct
    {
        const char* label;
        std::string bytes;
        const wchar_t* rootName;
    } cases[] = {
        {"well-formed", "<a><b/></a>", L"a"},
        {"after a declaration, comments, an instruction and a document type",
         "<?xml version=\"1.0\"?>\n<!-- <b> -->\n<?style href=\"<b>\"?>\n"
         "<!DOCTYPE a [\n<!ELEMENT b ANY>\n<!ATTLIST b c CDATA \"]>\">\n<!-- ]> -->\n]>\n<a><b>",
         L"a"},
        {"a prefixed name", "<p:a xmlns:p=\"urn:x\"/>", L"p:a"},
        {"a name cut short by the end", "<abc", L"abc"},
        {"a byte-order mark", "\xef\xbb\xbf<a/>", L"a"},
        {"UTF-16 with its mark", encode(U"\xfeff<\xe9t\xe9/>", 2, false), L"\xe9t\xe9"},
        {"UTF-16 big-endian without a mark", encode(U"<a><b>", 2, true), L"a"},
        {"UTF-32 with its mark", encode(U"\xfeff<a/>", 4, false), L"a"},
        {"text before the element", "notes <a/>", L""},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), L""},
        {"cut short in a comment", "<!-- <a>", L""},
        {"cut short in the document type", "<!DOCTYPE a [ <!ELEMENT a ANY> <a>", L""},
        {"nothing", "", L""},
    };
    CScratchFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        CXmlDocument doc;
        EXPECT_EQ(doc.Load(CString(folder.Write("first.xml", c.bytes))).rootName, CString(c.rootName));
    }
}

TEST(XmlDomUtilsTest, MissingFileNamesTheSystemReason)
{
    CScratchFolder folder;
    CXmlDocument doc;
    const CXmlParseResult result = doc.Load(CString(folder / "none.xml"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, CString(L"No such file or directory"));
    EXPECT_EQ(result.line, 0);
}

TEST(XmlDomUtilsTest, Utf16FileWithByteOrderMarkLoads)
{
    CScratchFolder folder;
    const std::u16string text = u"\xFEFF<a t=\"\x00E9\"/>";
    // The bytes are in the host's order, and the mark at the front tells the reader which order
    // that is.
    const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    const CXmlDocument doc = LoadDOMDocument(CString(folder.Write("u16.xml", bytes)));
    EXPECT_EQ(GetAttributeString(doc.GetDocumentElement(), L"t"), CString(L"\x00E9"));
}

TEST(XmlDomUtilsTest, AttributesReadAsTextAndStrictNumbers)
{
    struct Case
    {
        const char* value; // nullptr: the attribute is absent
        HRESULT hr;
        std::int32_t number;
    };
    const Case cases[] = {
        {nullptr, S_OK, 0},
        {"12", S_OK, 12},
        {"-3", S_OK, -3},
        {" 7 ", S_OK, 7},
        {"2147483647", S_OK, 2147483647},
        {"", DISP_E_TYPEMISMATCH, 0},
        {"12abc", DISP_E_TYPEMISMATCH, 0},
        {"1.5", DISP_E_TYPEMISMATCH, 0},
        {"2147483648", DISP_E_OVERFLOW, 0},
        {"-99999999999", DISP_E_OVERFLOW, 0},
    };
    CScratchFolder folder;
    for (const Case& c : cases)
    {
        const std::string element = c.value ? std::string("<style default=\"") + c.value + "\"/>" : "<style/>";
        const CString path(folder.Write("s.xml", "<root>\n" + element + "\n</root>"));
        const CXmlDocument doc = LoadDOMDocument(path);
        const CXmlNode style = doc.GetDocumentElement().SelectSingleNode(L"style");
        EXPECT_EQ(GetAttributeString(style, L"default"), CString(c.value ? c.value : "")) << element;
        try
        {
            EXPECT_EQ(GetAttributeInt(style, L"default"), c.number) << element;
            // This is reached only when no exception was thrown, so the case must expect S_OK.
            EXPECT_EQ(c.hr, S_OK) << element;
        }
        catch (const CComError& e)
        {
            EXPECT_EQ(e.Error(), c.hr) << element;
            EXPECT_EQ(CString(e.GetWhat()), CFormattedString(L"The XML file %s is damaged.", path));
            const CString why(e.GetWhy());
            // The message names the element, its line and the raw value, so the bad spot can be
            // found in the file.
            EXPECT_NE(why.Find(CFormattedString(L"<style> at line 2 holds \"%hs\"", c.value)), -1) << why;
        }
    }
}

TEST(XmlDomUtilsTest, UsingAMissingElementNamesIt)
{
    CScratchFolder folder;
    const CString path(folder.Write("p.gallery", "<project>\n  <gallery index='0'/>\n</project>"));
    const CXmlDocument doc = LoadDOMDocument(path);
    // Looking up an absent child gives a null node that still remembers its parent and the name
    // that was asked for.
    const CXmlNode list = doc.GetDocumentElement().SelectSingleNode(L"gallery").SelectSingleNode(L"picture_list");
    EXPECT_TRUE(list.IsNull());
    try
    {
        list.SelectNodes(L"picture");
        FAIL() << "no exception";
    }
    catch (const CComError& e)
    {
        EXPECT_EQ(e.Error(), E_POINTER);
        // The null node's first use throws E_POINTER and names the parent element, its line and
        // the missing child.
        EXPECT_EQ(CString(e.GetWhy()), CString(L"The element <gallery> at line 2 has no child element <picture_list>."));
    }
    // A default-constructed node has no document at all and is refused in the same way.
    EXPECT_THROW(GetAttributeString(CXmlNode(), L"x"), CComError);
}

TEST(XmlDomUtilsTest, TreeEditsThatCannotWorkAreRefused)
{
    CXmlDocument doc;
    CXmlNode outer = doc.CreateElement(L"outer");
    CXmlNode inner = doc.CreateElement(L"inner");
    outer.AppendChild(inner);
    try
    {
        // Appending outer under its own child would make a cycle, so it is refused with
        // E_INVALIDARG.
        inner.AppendChild(outer);
        FAIL() << "an element appended into its own child";
    }
    catch (const CComError& e)
    {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    CXmlDocument other;
    EXPECT_THROW(other.SetDocumentElement(inner), CComError) << "an element of another document";
    // A node of one document cannot be attached into another, either as root or as a child.
    EXPECT_THROW(other.CreateElement(L"x").AppendChild(inner), CComError);
}

TEST(XmlDomUtilsTest, SaveReplacesTheFileWholeOrNotAtAll)
{
    CScratchFolder folder;
    const std::string path = folder.Write("p.gallery", "old content that is longer than the new document");
    // A mode other than the default shows below whether Save keeps the existing file's
    // permissions.
    chmod(path.c_str(), 0640);
    CXmlDocument doc;
    CXmlNode first = doc.CreateElement(L"first");
    doc.SetDocumentElement(first);
    CXmlNode second = doc.CreateElement(L"second");
    doc.SetDocumentElement(second);
    doc.Save(CString(path));
    // The old text was longer, so any leftover bytes after the new document would show a partial
    // overwrite. Only the second root is written, after the declaration line.
    EXPECT_EQ(ReadBytes(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<second />\n")
        << "one root, the detached former root not written";
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(GetAttributeString(first, L"x"), CString()) << "a detached root stays usable";

    try
    {
        // The folder does not exist, so Save fails with E_FAIL and the system's reason.
        doc.Save(CString(folder / "missing/p.gallery"));
        FAIL() << "no exception";
    }
    catch (const CComError& e)
    {
        EXPECT_EQ(e.Error(), E_FAIL);
        EXPECT_STREQ(e.GetWhy(), L"No such file or directory");
    }
}

/*
 * Checks two parts of script generation. The first is the escaping of text placed in a quoted
 * script literal inside an HTML attribute. The second is the calls that the preview and
 * folder-view command generators append for each command. The escaper is checked against exact
 * text and by decoding its result as a browser would, first the attribute entities and then the
 * literal, which must give back the input. The call cases run each generator over its commands and
 * ids and compare the appended text.
 */
#include <gtest/gtest.h>

#include <string>

#include "generation/CommandGenerators.h"
#include "generation/HtmlText.h"

namespace {

// What a browser makes of an attribute value: the entities the escaper
// writes, decoded.
std::string DecodeAttribute(const std::string& text)
{
    // Decoding is a single pass from the left, so "&amp;amp;" becomes "&amp;" and is not decoded a
    // second time.
    static const std::pair<std::string, char> kEntities[] = {
        {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#39;", '\''}};
    std::string decoded;
    for (size_t i = 0; i < text.size();)
    {
        bool found = false;
        for (const auto& [entity, character] : kEntities)
            if (text.compare(i, entity.size(), entity) == 0)
            {
                decoded += character;
                i += entity.size();
                found = true;
                break;
            }
        if (!found) decoded += text[i++];
    }
    return decoded;
}

// What a script engine makes of the body of a quoted string literal; fails
// the test on a quote or a line end that would end the literal.
std::string DecodeScriptString(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // A raw quote or line end in the escaped text would close the literal, so each one found
        // fails the test.
        EXPECT_TRUE(c != '\'' && c != '"' && c != '\n' && c != '\r') << "literal ends early in " << text;
        if (c != '\\')
        {
            decoded += c;
            continue;
        }
        // at() throws if the text ends in a lone backslash, so a cut-short escape shows up as an
        // error instead of reading past the end.
        const char e = text.at(++i);
        switch (e)
        {
        case 'n': decoded += '\n'; break;
        case 'r': decoded += '\r'; break;
        // \x takes two hex digits and gives one byte, so \x3C gives "<" and \x09 gives a tab.
        case 'x': decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)); i += 2; break;
        case 'u':
        {
            const int code = std::stoi(text.substr(i + 1, 4), nullptr, 16);
            decoded += static_cast<char>(0xE0 | (code >> 12));
            decoded += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            decoded += static_cast<char>(0x80 | (code & 0x3F));
            i += 4;
            break;
        }
        // Any other escaped character stands for itself, as with \\, \' and \".
        default: decoded += e; break;
        }
    }
    return decoded;
}

struct EscapeCase
{
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptAttributeEscapeTest : public testing::TestWithParam<EscapeCase>
{
};

// The exact text, and the text the browser hands the script engine after
// decoding the attribute and the literal: the original again.
TEST_P(ScriptAttributeEscapeTest, EscapesAndDecodesBack)
{
    std::string text = GetParam().input;
    // Script escaping comes before the entities. For example, "it's" becomes it\'s and then
    // it\&#39;s, which the browser turns back into it\'s for the script engine.
    EscapeScriptAttributeString(text);
    EXPECT_EQ(text, GetParam().expected);
    EXPECT_EQ(text.find('"'), std::string::npos) << "would end the attribute";
    EXPECT_EQ(DecodeScriptString(DecodeAttribute(text)), GetParam().input);
}

// Backslashes are doubled. "<" becomes \x3C, so no closing script tag survives even after the
// attribute is decoded, while ">" becomes &gt;. Line breaks and tabs become escapes and other
// non-ASCII passes unchanged, except the line separator U+2028, which script engines treat as a
// line end.
const EscapeCase kEscapeCases[] = {
    {"Plain", "Title", "Title"},
    {"SingleQuote", "it's", "it\\&#39;s"},
    {"DoubleQuote", "say \"hi\"", "say \\&quot;hi\\&quot;"},
    {"Backslash", "C:\\dir\\", "C:\\\\dir\\\\"},
    {"Ampersand", "R&B &amp;", "R&amp;B &amp;amp;"},
    {"LessAndGreater", "<b>", "\\x3Cb&gt;"},
    {"ClosingScript", "</script><script>alert(1)</script>", "\\x3C/script&gt;\\x3Cscript&gt;alert(1)\\x3C/script&gt;"},
    {"LineBreaks", "one\ntwo\r\nthree", "one\\ntwo\\r\\nthree"},
    {"Tab", "a\tb", "a\\x09b"},
    {"NonAscii", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
    {"LineSeparator", "a\xe2\x80\xa8" "b", "a\\u2028b"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, ScriptAttributeEscapeTest, testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CommandCase
{
    const char* name;
    const CPictureMenuCommandGenerator* generator;
    int command;
    const char* id;
    std::string expected;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

// The arguments are the field's name, the property it edits, the reference's name and whether the
// text spans several lines. The cases show that missing texts are written as empty strings.
const CPreviewCommandGenerator kPictureGenerator(nullptr, nullptr, nullptr, false);
const CPreviewCommandGenerator kTitleGenerator("Title", "page.title", nullptr, false);
const CPreviewCommandGenerator kMultilineGenerator("Text", "page.text", nullptr, true);
const CPreviewCommandGenerator kNastyTextGenerator("Say \"it's\" \\ </script>\nnow", "gallery.a.b", nullptr, false);
const CPreviewCommandGenerator kLinkGenerator("Home", "gallery.home", "gallery.homename", false);
const CFolderViewCommandGenerator kFolderGenerator;

class CommandGeneratorTest : public testing::TestWithParam<CommandCase>
{
};

TEST_P(CommandGeneratorTest, WritesTheCall)
{
    // The buffer starts with a prefix, so the test also proves that WriteCommand appends rather
    // than replacing.
    std::string out = "window.external.";
    GetParam().generator->WriteCommand(GetParam().command, GetParam().id, out);
    EXPECT_EQ(out, "window.external." + GetParam().expected);
}

// EditText passes the property, the escaped name, the span's current HTML found by the id as
// given, the event's screen position and the multi-line flag. AddImage also hides the row whose id
// is the image id plus "_row". A command that a generator does not handle appends nothing.
const CommandCase kCommandCases[] = {
    {"MoveImageUp", &kPictureGenerator, kCommandMoveImageUp, "p1", "MoveImageUp('p1')"},
    {"MoveImageDown", &kPictureGenerator, kCommandMoveImageDown, "p1", "MoveImageDown('p1')"},
    {"DeleteImage", &kPictureGenerator, kCommandDeleteImage, "p1", "DeleteImage('p1')"},
    {"RotateImageRight", &kPictureGenerator, kCommandRotateImageRight, "p1", "RotateImageRight('p1')"},
    {"RotateImageLeft", &kPictureGenerator, kCommandRotateImageLeft, "p1", "RotateImageLeft('p1')"},
    {"IdWithDashDotAndDigit", &kPictureGenerator, kCommandDeleteImage, "1st-pic.a", "DeleteImage('1st-pic.a')"},
    {"IdWithQuote", &kPictureGenerator, kCommandDeleteImage, "p'1", "DeleteImage('p\\&#39;1')"},
    {"EditText", &kTitleGenerator, kCommandEditText, "page_title",
     "EditText('page.title','Title',document.getElementById('page_title').innerHTML,event.screenX,event.screenY,"
     "false)"},
    {"EditTextMultiline", &kMultilineGenerator, kCommandEditText, "page_text",
     "EditText('page.text','Text',document.getElementById('page_text').innerHTML,event.screenX,event.screenY,"
     "true)"},
    {"EditTextDottedSpanIdQuoted", &kNastyTextGenerator, kCommandEditText, "gallery_a.b",
     "EditText('gallery.a.b','Say \\&quot;it\\&#39;s\\&quot; \\\\ \\x3C/script&gt;\\nnow',"
     "document.getElementById('gallery_a.b').innerHTML,event.screenX,event.screenY,false)"},
    {"EditReference", &kLinkGenerator, kCommandEditReference, "home",
     "EditReference('Home','gallery.home','gallery.homename')"},
    {"EditReferenceTextsMissing", &kPictureGenerator, kCommandEditReference, "logo", "EditReference('','','')"},
    {"ChangeVisibility", &kTitleGenerator, kCommandChangeVisibility, "x", "ChangeVisibility('Title')"},
    {"PreviewUnknownCommandWritesNothing", &kPictureGenerator, kCommandAddImage, "p1", ""},
    {"AddImageHidesItsRow", &kFolderGenerator, kCommandAddImage, "i3", "AddImage('i3');hideObject('i3_row')"},
    {"AddImageIdQuoted", &kFolderGenerator, kCommandAddImage, "3-a.b", "AddImage('3-a.b');hideObject('3-a.b_row')"},
    {"AddAllImages", &kFolderGenerator, kCommandAddAllImages, "i3", "AddAllImages()"},
    {"FolderUnknownCommandWritesNothing", &kFolderGenerator, kCommandDeleteImage, "i3", ""},
};

INSTANTIATE_TEST_SUITE_P(Calls, CommandGeneratorTest, testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

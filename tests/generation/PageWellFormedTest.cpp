/*
 * Renders a template that uses many of the page tags into a real folder and checks the written
 * page with xmllint in HTML mode. Picture names, folder names and page values carry characters
 * that markup treats specially. Any message or a non-zero exit fails the test, and the page is
 * printed with the failure so the offending markup can be found.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "WriterTestSupport.h"
#include "generation/ContentGeneratorFolder.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace {

// What xmllint says about the page (its messages), and its exit status.
std::pair<std::string, int> CheckWithXmllint(const std::string& path)
{
    // Standard error is merged into the pipe so xmllint's complaints land in the returned
    // messages; --noout keeps the parsed document itself out of them.
    const std::string command = "xmllint --html --noout '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"cannot run xmllint", -1};
    std::string messages;
    char buffer[512];
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe)) messages.append(buffer, n);
    // pclose gives the command's wait status, which is 0 only when xmllint exited with status 0.
    return {messages, pclose(pipe)};
}

const char kPage[] = R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html><head><title><%=page.title%></title><%pageheader%></head>
<body>
<h1><%textspan property='page.title' default='Untitled' name='Title' max_chars='40'%></h1>
<p><%textspan property='page.blank' default='' name='Blank'%></p>
<%navigationtable max_pages_count='3' page_image_selected='sel.gif' previous_image='prev.gif' next_image='next.gif'
 page_image='page.gif' first_image='first.gif' last_image='last.gif' previous_page_alt='Previous'
 next_page_alt='Next' page_alt='Page %number%: %title%' first_page_alt='First' last_page_alt='Last'%>
<%picture id='p1' height='90' width='120' href='<%relative_page position='2'%>' alt='Photo'%>
<%picture id='p2' height='90' width='120' href='<%relative_page position='1'%>'%>
<%imgref name='Logo' href_property='gallery.link' src='logo.png' alt_property='gallery.alt'
 default_href='index.html' default_alt='Logo' id='logo'%>
<%textref name='Home' href_property='gallery.home' default_href='../index.html' id='home' text='gallery.homename'
 default_text='Home'%>
<%banner width='468' height='60'%>
<%advertisement name='top'%>
<ul><%blog <li><%=page.blog_number%></li>%></ul>
<script type="text/javascript">var folder = '<%javastring value='a\b'%>';</script>
</body></html>
)";

TEST(PageWellFormedTest, DeployedPagePassesXmllint)
{
    CScratchFolder folder;
    CScopedKeyStore keys;
    // The blank and parentheses in the folder name, and '&' and double quotes in the file names,
    // must be escaped wherever the page refers to these pictures.
    std::filesystem::create_directories(folder / "My Photos (2024)");
    CFakeImageIterator vars;
    for (const char* name : {"Beach & Sea.jpg", "\"quoted\".png"})
    {
        const std::string path = folder / (std::string("My Photos (2024)/") + name);
        MakePicture(path, 64, 48);
        vars.AddPicture(CString::FromUtf8(path));
    }
    vars.pageCount = 4;
    // Page 0's title holds markup and an entity, and its blank value is two spaces; the page must
    // still parse cleanly.
    vars.SetPageVariableValue(0, L"title", CVariant(L"Summer <b>2024</b> &amp; friends"));
    vars.SetPageVariableValue(0, L"blank", CVariant(L"  "));
    vars.SetPageVariableValue(2, L"title", CVariant(L"Autumn"));
    vars.SetVariableValue(L"advertisement", L"top", CVariant(L"<p>Advertisement</p>"));

    CContentGeneratorFolder writer(CString::FromUtf8(folder / "site"));
    const std::string page = RenderTemplate(kPage, vars, writer);
    // Called after rendering and before the page is written, so the pictures folder holds the
    // processed files counted below.
    writer.FinishPictures();
    const std::string path = folder.Write("site/index.html", page);
    const auto [messages, status] = CheckWithXmllint(path);
    EXPECT_EQ(messages, "") << page;
    EXPECT_EQ(status, 0);
    // Both pictures were written and processed.
    EXPECT_NE(page.find("src=\"pictures/"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "site/pictures"),
                            std::filesystem::directory_iterator()),
              2);
}

} // namespace

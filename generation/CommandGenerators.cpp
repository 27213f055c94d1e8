/*
 * Builds the script calls behind the preview menus' buttons. QuotedScriptArgument escapes a text
 * and puts it in single quotes, and ScriptElementById wraps an id in a getElementById lookup. Each
 * generator's WriteCommand appends the call for one command number. The preview generator keeps
 * its three menu texts as optional strings, so a null text stays apart from an empty one until it
 * is written out as ''.
 */
#include "generation/CommandGenerators.h"

#include "generation/HtmlText.h"

namespace {

// A null text becomes nullopt rather than an empty string. A given text is copied into the
// generator, so it does not depend on the caller's buffer.
std::optional<std::string> Given(const char* text)
{
    if (!text) return std::nullopt;
    return std::string(text);
}

const char* TextOf(const std::optional<std::string>& text)
{
    return text ? text->c_str() : "";
}

} // namespace

std::string QuotedScriptArgument(const char* text)
{
    // A null text is quoted as ''.
    std::string escaped = text ? text : "";
    EscapeScriptAttributeString(escaped);
    return "'" + escaped + "'";
}

std::string ScriptElementById(const char* id)
{
    return "document.getElementById(" + QuotedScriptArgument(id) + ")";
}

CPreviewCommandGenerator::CPreviewCommandGenerator(const char* first, const char* second, const char* third,
                                                   bool multiline)
    : m_first(Given(first)), m_second(Given(second)), m_third(Given(third)), m_multiline(multiline)
{
}

void CPreviewCommandGenerator::WriteCommand(int command, const char* elementId, std::string& out) const
{
    switch (command)
    {
    case kCommandEditText:
        // The element's markup as the page shows it now, and the pointer's
        // place on the screen, where the editing dialog opens.
        out += "EditText(" + QuotedScriptArgument(TextOf(m_second)) + "," + QuotedScriptArgument(TextOf(m_first)) +
               "," + ScriptElementById(elementId) + ".innerHTML,event.screenX,event.screenY," +
               (m_multiline ? "true" : "false") + ")";
        // Returns here so the shared ('id') suffix below is not appended.
        return;
    case kCommandChangeVisibility:
        out += "ChangeVisibility(" + QuotedScriptArgument(TextOf(m_first)) + ")";
        return;
    case kCommandEditReference:
        out += "EditReference(" + QuotedScriptArgument(TextOf(m_first)) + "," + QuotedScriptArgument(TextOf(m_second)) +
               "," + QuotedScriptArgument(TextOf(m_third)) + ")";
        return;
    // These commands share one form: the name here, then ('id') after the switch, e.g.
    // RotateImageLeft('p3').
    case kCommandRotateImageRight: out += "RotateImageRight"; break;
    case kCommandRotateImageLeft: out += "RotateImageLeft"; break;
    case kCommandMoveImageUp: out += "MoveImageUp"; break;
    case kCommandMoveImageDown: out += "MoveImageDown"; break;
    case kCommandDeleteImage: out += "DeleteImage"; break;
    // An unknown command appends nothing at all.
    default: return;
    }
    out += "(" + QuotedScriptArgument(elementId) + ")";
}

void CFolderViewCommandGenerator::WriteCommand(int command, const char* elementId, std::string& out) const
{
    if (command == kCommandAddImage)
    {
        // A null id gives the row id "_row".
        const std::string row = std::string(elementId ? elementId : "") + "_row";
        out += "AddImage(" + QuotedScriptArgument(elementId) + ");hideObject(" + QuotedScriptArgument(row.c_str()) +
               ")";
    }
    else if (command == kCommandAddAllImages)
    {
        out += "AddAllImages()";
    }
}

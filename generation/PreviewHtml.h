#pragma once
// Page text as the previews show it. Titles, captions, page texts and link
// texts are HTML on purpose, and a project may come from anyone: in a
// preview, where a page can call the program, such text must hold nothing
// that acts. Each text is read as a browser reads it (platform/HtmlFragment)
// and written again from what an allowlist keeps:
//   - formatting, lists, tables, pictures and links stay, with their plain
//     presentational attributes (title, alt, lang, dir, align, sizes...);
//   - scripts, styles, frames, objects, forms' controls (buttons, inputs,
//     selects, text areas), SVG and MathML go with their content; labels,
//     forms and any other element go, their content stays;
//   - event attributes, style, class, id, name, for, target and every other
//     attribute go;
//   - a link keeps an address of http, https or mailto, a relative one or
//     an anchor (PreviewLinkAddress); a picture keeps a local source only
//     (relative, file: or data:image/), so that a preview sends no request
//     to the network.
// Text is escaped with EscapeHtmlAttribute and attribute values are written
// unquoted with EscapeUnquotedAttribute, so that the result contains no
// quote: placed inside a quoted attribute by a layout, it stays inside it.
// What the project stores and what a deploy publishes are never passed
// through here.

// Standard headers
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// The text (UTF-8 HTML) as a preview shows it. A text with more than
// kMaxPreviewTags "<" is shown as plain text, all of it escaped.
inline constexpr long kMaxPreviewTags = 4096;
std::string PreviewPageText(std::string_view html);

// The address a link of a preview may have, given the href as it is
// written between double quotes (character references undone as a browser
// undoes them; tabs and line breaks inside it and blanks around it left
// out): nothing for a script address or any scheme but http, https and
// mailto, or for an address of another host without a scheme ("//host").
std::optional<std::string> PreviewLinkAddress(std::string_view quotedHref);

// Whether a link (href) or a picture (src) of a preview may have this
// address, already decoded.
bool IsPreviewLinkAddress(std::string_view address);
bool IsPreviewPictureSource(std::string_view address);

// The Content-Security-Policy meta element of every preview page, a wall
// behind the texts' cleaning: pages load scripts, styles, pictures, fonts
// and frames from local files (and data: and blob: addresses) only, run
// their own inline scripts and event attributes, submit no form and set no
// base address. Written into the head, it binds only what follows it; what a
// layout puts before it is kept off the network by the preview's web view
// itself, which refuses every request that is not local.
void WritePreviewSecurityPolicy(std::ostream& out);

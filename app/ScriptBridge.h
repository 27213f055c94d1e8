#pragma once
// The two halves of the bridge between a preview page and its view that
// involve no window: the user script injected into every page, and the
// reading of the messages it posts.
//
// The script runs at document start in the top frame only (frames return at
// once). It defines window.external as an object whose every method posts a
// call, and a capture-phase click listener that posts a link for a link
// click the page did not cancel (and keeps the click from navigating); when
// the document has loaded, it posts that; and once the page has dealt with
// a release of the pointer's button (its click, and any call or link that
// click made, posted first), it posts that it has. A second or third press
// of a double or triple click on a link selects nothing: the user clicks
// the link again. Every message is JSON text posted
// to the script message handler named kBridgeHandlerName:
//   {"key": "<page key>", "serial": n, "user": true|false, "message": M}
// with M one of
//   {"kind": "call", "name": "<method>", "args": [...]}
//   {"kind": "link", "href": "<the href attribute as written>"}
//   {"kind": "loaded"}
//   {"kind": "settled"}
// n is the serial of the page the script was injected into, so the host can
// drop what a page it no longer shows sends. The key is a secret of that
// page's script, never in the page's DOM or globals: the page's own scripts
// can post to the handler too, but only the bridge knows the key. "user" is
// true when the call was made, or the link clicked, while a click was being
// dispatched that the user's own gesture made on the clicked element: the
// left button pressed and let go on it, or Enter or Space on it while it
// held the focus the user gave it. Clicks that a script brings about (also
// the trusted ones a browser makes for a label, a button's keys or a form)
// and calls outside such a click are not the user's.

// Standard headers
#include <cstdint>
#include <optional>
#include <string>

// Ours
#include "core/String.h"
#include "views/ExternalDispatch.h"

// Not "external": wx defines window.<handler name> itself, which would
// shadow the object the script defines.
inline constexpr const char* kBridgeHandlerName = "orvelstrandBridge";

// A new page key: 128 random bits as hexadecimal text.
std::string NewBridgeKey();

// The user script for the page with this serial and key.
std::string BridgeUserScript(std::uint64_t pageSerial, const std::string& pageKey);

struct CBridgeMessage
{
    enum class Kind
    {
        Call,
        Link,
        Loaded,
        Settled
    };
    Kind kind = Kind::Call;
    std::string key;
    std::uint64_t serial = 0;
    bool byUser = false;
    CString name;               // Call: the method name
    CScriptArguments arguments; // Call: in the script's order
    CString href;               // Link: the attribute as written
};

// Reads one posted message. A message that is not of the form above (not
// JSON, a missing or mistyped field, an argument of a kind the script never
// sends) gives nothing and says why in error.
std::optional<CBridgeMessage> ParseBridgeMessage(const std::string& json, CString& error);

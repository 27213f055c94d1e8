#pragma once
// The two halves of the bridge between a preview page and its view that
// involve no window: the user script injected into every page, and the
// reading of the messages it posts.
//
// The script runs at document start in the top frame only (frames return at
// once). It defines window.external as an object whose every method posts
//   {"serial": n, "kind": "call", "name": "<method>", "args": [...]}
// and a capture-phase click listener that posts
//   {"serial": n, "kind": "link", "href": "<the href attribute as written>"}
// for a link click the page did not cancel, and keeps the click from
// navigating; and, when the document has loaded, {"serial": n, "kind":
// "loaded"}. Messages are JSON text posted to the script message handler
// named kBridgeHandlerName. n is the serial of the page the script was
// injected into, so the host can drop calls from a page it no longer shows.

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

// The user script for the page with this serial.
std::string BridgeUserScript(std::uint64_t pageSerial);

struct CBridgeMessage
{
    enum class Kind
    {
        Call,
        Link,
        Loaded
    };
    Kind kind = Kind::Call;
    std::uint64_t serial = 0;
    CString name;               // Call: the method name
    CScriptArguments arguments; // Call: in the script's order
    CString href;               // Link: the attribute as written
};

// Reads one posted message. A message that is not of the form above (not
// JSON, a missing or mistyped field, an argument of a kind the script never
// sends) gives nothing and says why in error.
std::optional<CBridgeMessage> ParseBridgeMessage(const std::string& json, CString& error);

/*
 * Makes the script a WebKit page runs to talk to the host, a random key for each page, and the
 * parser for the JSON that script posts to the message handler. In the top frame the script turns
 * any call on window.external into a call message with encoded arguments, reports link clicks
 * while cancelling their navigation, and posts loaded and settled. Other frames only lose new
 * windows, form submissions and link clicks. Each post is an envelope carrying the page's key and
 * serial plus a flag saying whether the user's own click made it; ParseBridgeMessage checks that
 * envelope and rebuilds a CBridgeMessage.
 */
#include "app/ScriptBridge.h"

// Standard headers
#include <limits>

// Third-party
#include <nlohmann/json.hpp>
#include <sodium.h>

// Ours
#include "generation/HtmlText.h"

namespace
{
// Arguments are encoded so that the host can rebuild the value the page
// passed: JSON has no undefined, and an object argument arrives as its text
// (what the page would show of it), so the only object in "args" is the
// undefined marker.
constexpr const char* kScript = R"JS((function () {
  'use strict';
  // In every frame: no page opens a window (this WebKit aborts the whole
  // program when a script's new window is refused) or submits a form.
  Object.defineProperty(window, 'open', { value: function () { return null; }, writable: false, configurable: false });
  window.addEventListener('submit', function (event) { event.preventDefault(); }, true);
  if (window.top !== window) {
    window.addEventListener('click', function (event) {
      for (var node = event.target; node; node = node.parentNode)
        if (node.nodeType === 1 && (node.localName === 'a' || node.localName === 'area')) { event.preventDefault(); return; }
    }, true);
    return;
  }
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  if (!handler) return;
  // Everything the bridge uses later is taken now, before any script of the
  // page runs, so that a page cannot replace it and see a message (and the
  // key in it) on its way out. The key lives only in this closure: strict
  // mode keeps its functions from being reached through a caller chain.
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify;
  var apply = Reflect.apply;
  var map = Array.prototype.map;
  var toText = String;
  var finite = isFinite;
  var later = setTimeout;
  var createRecord = Object.create;
  var addListener = EventTarget.prototype.addEventListener;
  var phaseOf = Object.getOwnPropertyDescriptor(Event.prototype, 'eventPhase').get;
  var head = '{"key":"@KEY@","serial":@SERIAL@,"user":';
  function send(message, byUser) {
    post(head + (byUser ? 'true' : 'false') + ',"message":' + stringify(message) + '}');
  }
  function record(kind) {
    var message = createRecord(null);
    message.kind = kind;
    return message;
  }
  function encode(value) {
    if (value === undefined) { var marker = createRecord(null); marker.undefined = true; return marker; }
    if (value === null || typeof value === 'boolean' || typeof value === 'string') return value;
    if (typeof value === 'number' && finite(value)) return value;
    return toText(value);
  }
  function listen(type, listener, capture) {
    apply(addListener, window, [type, listener, capture]);
  }

  var getterOf = function (prototype, name) { return Object.getOwnPropertyDescriptor(prototype, name).get; };
  var targetOf = getterOf(Event.prototype, 'target');
  var typeOf = getterOf(Event.prototype, 'type');
  var buttonOf = getterOf(MouseEvent.prototype, 'button');
  var detailOf = getterOf(UIEvent.prototype, 'detail');
  var preventDefault = Event.prototype.preventDefault;
  var keyOf = getterOf(KeyboardEvent.prototype, 'key');
  var contains = Node.prototype.contains;
  function read(getter, event) { return apply(getter, event, []); }
  function dispatching(event) { return read(phaseOf, event) !== 0; }

  // The bridge acts for the user only: a call counts as the user's while a
  // click is dispatched that the user's own gesture made on that very
  // element. The gesture begins with a press the browser delivered
  // (isTrusted): the left button going down on the element, which then has
  // to be let go before the click comes (in the same turn of the event
  // loop), or Enter or Space on the element while it holds the focus that
  // the user gave it (by Tab, or by pressing on it or inside it). The clicks a browser
  // makes for an activation (a label's control, a button's keys, a form's
  // implicit submission) are marked trusted too, even when a script asked
  // for them, but they come to another element than the one pressed, or
  // with no press at all; and a script that moves the focus to an element
  // and waits for the user's next key gets nothing, as that focus is not
  // the user's. The window's capture listeners run before any other
  // listener of the event, and these were added before the page's own; the
  // properties they read were taken above, before the page could redefine
  // them. A page may dispatch a kept event of the user's again; the browser
  // then marks it untrusted (a property the page cannot redefine), so it is
  // looked at again at every call.
  // What is kept of an event is read when it arrives: a page may dispatch
  // the same event object again later, which changes its target.
  function noted(event) {
    var note = createRecord(null);
    note.event = event;
    note.type = read(typeOf, event);
    note.target = read(targetOf, event);
    note.key = note.type === 'mousedown' || note.type === 'mouseup' ? '' : read(keyOf, event);
    return note;
  }
  var gesture = null;
  var release = null;
  var focusCause = null;
  var userFocused = null;
  var userClick = null;
  function forThisTurn(note, forget) { later(function () { forget(note); }, 0); }
  function isGestureKey(key) { return key === 'Enter' || key === ' '; }
  listen('mousedown', function (event) {
    if (!event.isTrusted) return;
    var note = noted(event);
    // The second press of a double click on a link is the user clicking
    // it again (on the page the first click brought, often): it starts no
    // selection of the link's word.
    if (read(detailOf, event) > 1 && linkOf(note.target)) apply(preventDefault, event, []);
    gesture = read(buttonOf, event) === 0 ? note : null;
    // What the user presses on is theirs to give keys to next, also where
    // the focus follows only once the view itself gains it.
    if (gesture !== null) userFocused = note.target;
    focusCause = note;
    forThisTurn(note, function (n) { if (focusCause === n) focusCause = null; });
  }, true);
  listen('keydown', function (event) {
    if (!event.isTrusted) return;
    var note = noted(event);
    gesture = isGestureKey(note.key) ? note : null;
    if (note.key === 'Tab') {
      focusCause = note;
      forThisTurn(note, function (n) { if (focusCause === n) focusCause = null; });
    }
  }, true);
  var releases = ['mouseup', 'keydown', 'keypress', 'keyup'];
  for (var r = 0; r < releases.length; ++r)
    listen(releases[r], function (event) {
      if (!event.isTrusted) return;
      var note = noted(event);
      release = note;
      forThisTurn(note, function (n) { if (release === n) release = null; });
    }, true);
  // Focus that the browser moves for the user's press or Tab, once that
  // event's own listeners are done; a listener that moves it meanwhile
  // moves it for itself.
  listen('focusin', function (event) {
    if (event.isTrusted && focusCause !== null && !dispatching(focusCause.event))
      userFocused = read(targetOf, event);
  }, true);
  function madeByTheUser(event) {
    if (!event.isTrusted || gesture === null || release === null) return false;
    var target = read(targetOf, event);
    if (gesture.target !== target) return false;
    if (gesture.type === 'mousedown')
      return release.type === 'mouseup' && !dispatching(release.event);
    return release.type !== 'mouseup' && release.target === target && userFocused !== null &&
           apply(contains, target, [userFocused]) && isGestureKey(release.key);
  }
  listen('click', function (event) {
    userClick = madeByTheUser(event) ? event : null;
    // One gesture, one click: what a listener of that click makes the
    // browser click next is not the user's.
    if (userClick !== null) {
      gesture = null;
      release = null;
    }
  }, true);
  function userActs() {
    return userClick !== null && userClick.isTrusted === true && dispatching(userClick);
  }

  var external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      return function () {
        var message = record('call');
        message.name = name;
        message.args = apply(map, arguments, [encode]);
        send(message, userActs());
      };
    }
  });
  Object.defineProperty(window, 'external', { value: external, writable: false, configurable: false });

  function linkOf(node) {
    for (; node; node = node.parentNode) {
      if (node.nodeType === 1 && (node.localName === 'a' || node.localName === 'area') && node.hasAttribute('href'))
        return node;
    }
    return null;
  }
  var pending = null;
  // Capture phase, before any listener of the page: note the link. Whether
  // the page cancels the click is known only when the dispatch has ended.
  listen('click', function (event) {
    pending = null;
    var link = linkOf(event.target);
    if (!link) return;
    var href = link.getAttribute('href');
    // A script address runs in the page; it is no link to follow.
    if (/^\s*javascript:/i.test(href)) return;
    var state = { event: event, cancelledByUs: false, byUser: userActs() };
    pending = state;
    later(function () {
      if (!event.defaultPrevented || state.cancelledByUs) {
        var message = record('link');
        message.href = href;
        send(message, state.byUser);
      }
    }, 0);
  }, true);
  // Bubble phase: a click the page left alone must not navigate.
  listen('click', function (event) {
    if (pending && pending.event === event && !event.defaultPrevented) {
      pending.cancelledByUs = true;
      event.preventDefault();
    }
    pending = null;
  }, false);
  // The host holds the pointer's next presses from a release until the
  // page has dealt with it: a click that brings another page must not let
  // the next one reach this page, which is going. Posted after the click's
  // own link, whose post waits for the end of the click's dispatch.
  listen('mouseup', function (event) {
    if (!event.isTrusted) return;
    later(function () { later(function () { send(record('settled'), false); }, 0); }, 0);
  }, true);
  // Only the browser's own load: a page dispatching one would report
  // itself shown before its pictures are.
  listen('load', function (event) { if (event.isTrusted) send(record('loaded'), false); }, false);
  // A middle click would open the link in a new window.
  listen('auxclick', function (event) {
    if (linkOf(event.target)) event.preventDefault();
  }, true);
})();
)JS";

// Undoes the script's encode. Null, booleans, strings and numbers come back as variants, and the
// one-member undefined marker comes back as the default CVariant. Any other object, or an array,
// yields nullopt, which rejects the whole message.
std::optional<CVariant> ArgumentFromJson(const nlohmann::json& value)
{
    switch (value.type())
    {
    // A JSON null becomes a VT_NULL variant, kept apart from undefined, which becomes the default
    // CVariant below.
    case nlohmann::json::value_t::null: return CVariant::OfType(VT_NULL);
    case nlohmann::json::value_t::boolean: return CVariant(value.get<bool>());
    case nlohmann::json::value_t::string: return CVariant(CString::FromUtf8(value.get<std::string>()));
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: {
        // A whole number the script engine would have passed as a 32-bit
        // integer; larger ones are doubles, as there.
        const double number = value.get<double>();
        // For example, 42 and -7 become 32-bit integers, while 3000000000 lies above 2147483647
        // and stays a double. nlohmann reads non-negative whole numbers as number_unsigned and
        // negative ones as number_integer, so both arrive here.
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
            return CVariant(static_cast<std::int32_t>(number));
        return CVariant(number);
    }
    case nlohmann::json::value_t::number_float: return CVariant(value.get<double>());
    case nlohmann::json::value_t::object:
        // Only an object with exactly one member named undefined counts as the marker; that
        // member's value is not looked at.
        if (value.size() == 1 && value.contains("undefined"))
            return CVariant();
        return std::nullopt;
    // Arrays and the other JSON kinds that encode never produces have no variant.
    default: return std::nullopt;
    }
}
} // namespace

// Takes 16 bytes from libsodium's random generator and writes them as 32 lowercase hex digits. The
// hex buffer has one extra char because sodium_bin2hex writes a terminating zero.
std::string NewBridgeKey()
{
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

// Fills the script's three placeholders, each of which appears once in kScript: the message
// handler's name, the page serial and the page key.
std::string BridgeUserScript(std::uint64_t pageSerial, const std::string& pageKey)
{
    // Each call works on a fresh copy of kScript, so every page gets its own key and serial in its
    // own text.
    std::string script = kScript;
    ReplaceAll(script, "@HANDLER@", kBridgeHandlerName);
    // The serial goes in as decimal text inside the script's head string, not as a JavaScript
    // number, so even a value above 2^53 reaches the host exact and parses back as an unsigned
    // JSON number.
    ReplaceAll(script, "@SERIAL@", std::to_string(pageSerial));
    // The key lands inside a quoted JSON string of the head, so it must hold no quote or
    // backslash; NewBridgeKey's hex digits meet that.
    ReplaceAll(script, "@KEY@", pageKey);
    return script;
}

// On failure this returns nullopt and sets error to a short reason; on success error is left as it
// was. The key and serial are only read here, not compared with anything.
std::optional<CBridgeMessage> ParseBridgeMessage(const std::string& json, CString& error)
{
    // With no callback and exceptions turned off, malformed text gives a discarded value instead
    // of throwing, so every failure leaves through error and nullopt.
    const nlohmann::json envelope = nlohmann::json::parse(json, nullptr, false);
    if (envelope.is_discarded() || !envelope.is_object())
    {
        error = L"the message is not a JSON object";
        return std::nullopt;
    }
    // The result is filled step by step and returned only after the kind's own members have been
    // checked.
    CBridgeMessage result;
    const auto key = envelope.find("key");
    const auto serial = envelope.find("serial");
    const auto user = envelope.find("user");
    const auto body = envelope.find("message");
    // All four envelope members must be present with these types. A serial of -1, of 7.5 or sent
    // as a string fails is_number_unsigned, and a message that is an array or text fails
    // is_object.
    if (key == envelope.end() || !key->is_string() || serial == envelope.end() || !serial->is_number_unsigned() ||
        user == envelope.end() || !user->is_boolean() || body == envelope.end() || !body->is_object())
    {
        error = L"the message has no page key, page serial, user flag or content";
        return std::nullopt;
    }
    result.key = key->get<std::string>();
    result.serial = serial->get<std::uint64_t>();
    // This is the script's verdict: userActs() at the time of the call or link click, which holds
    // only while a trusted click is dispatched after the browser delivered its press and release
    // on that element. Loaded and settled are always sent with false.
    result.byUser = user->get<bool>();
    const nlohmann::json& message = *body;
    const auto kind = message.find("kind");
    if (kind == message.end() || !kind->is_string())
    {
        error = L"the message has no kind";
        return std::nullopt;
    }
    // The href is the attribute's text as the page wrote it, so it may be relative; the script
    // sends none whose address starts with javascript:.
    if (*kind == "link")
    {
        const auto href = message.find("href");
        if (href == message.end() || !href->is_string())
        {
            error = L"the link message has no href";
            return std::nullopt;
        }
        result.kind = CBridgeMessage::Kind::Link;
        // Converted from the UTF-8 that the JSON text carries, like every string of the message.
        result.href = CString::FromUtf8(href->get<std::string>());
        return result;
    }
    // These two kinds carry nothing beyond the envelope.
    if (*kind == "loaded" || *kind == "settled")
    {
        result.kind = *kind == "loaded" ? CBridgeMessage::Kind::Loaded : CBridgeMessage::Kind::Settled;
        return result;
    }
    // Any other kind string is refused with an error rather than ignored.
    if (*kind != "call")
    {
        error = L"the message is of an unknown kind";
        return std::nullopt;
    }
    const auto name = message.find("name");
    const auto args = message.find("args");
    // The script's map over the arguments always gives an array, an empty one for a call with no
    // arguments.
    if (name == message.end() || !name->is_string() || args == message.end() || !args->is_array())
    {
        error = L"the call message has no name or no arguments";
        return std::nullopt;
    }
    result.name = CString::FromUtf8(name->get<std::string>());
    // Arguments keep their order, and one that ArgumentFromJson cannot map fails the whole call
    // with no partial list returned.
    for (const nlohmann::json& arg : *args)
    {
        std::optional<CVariant> value = ArgumentFromJson(arg);
        if (!value)
        {
            error = L"the call message has an argument of an unknown kind";
            return std::nullopt;
        }
        result.arguments.push_back(std::move(*value));
    }
    return result;
}

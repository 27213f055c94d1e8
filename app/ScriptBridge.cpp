#include "app/ScriptBridge.h"

// Standard headers
#include <limits>

// Third-party
#include <nlohmann/json.hpp>

namespace
{
// Arguments are encoded so that the host can rebuild the value the page
// passed: JSON has no undefined, and an object argument arrives as its text
// (what the page would show of it), so the only object in "args" is the
// undefined marker.
constexpr const char* kScript = R"JS((function () {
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
  var post = handler.postMessage.bind(handler);
  var serial = @SERIAL@;
  function send(message) {
    message.serial = serial;
    post(JSON.stringify(message));
  }
  function encode(value) {
    if (value === undefined) return { undefined: true };
    if (value === null || typeof value === 'boolean' || typeof value === 'string') return value;
    if (typeof value === 'number' && isFinite(value)) return value;
    return String(value);
  }
  var external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      return function () {
        send({ kind: 'call', name: name, args: Array.prototype.map.call(arguments, encode) });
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
  window.addEventListener('click', function (event) {
    pending = null;
    var link = linkOf(event.target);
    if (!link) return;
    var href = link.getAttribute('href');
    // A script address runs in the page; it is no link to follow.
    if (/^\s*javascript:/i.test(href)) return;
    var record = { event: event, cancelledByUs: false };
    pending = record;
    setTimeout(function () {
      if (!event.defaultPrevented || record.cancelledByUs) send({ kind: 'link', href: href });
    }, 0);
  }, true);
  // Bubble phase: a click the page left alone must not navigate.
  window.addEventListener('click', function (event) {
    if (pending && pending.event === event && !event.defaultPrevented) {
      pending.cancelledByUs = true;
      event.preventDefault();
    }
    pending = null;
  }, false);
  window.addEventListener('load', function () { send({ kind: 'loaded' }); });
  // A middle click would open the link in a new window.
  window.addEventListener('auxclick', function (event) {
    if (linkOf(event.target)) event.preventDefault();
  }, true);
})();
)JS";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::optional<CVariant> ArgumentFromJson(const nlohmann::json& value)
{
    switch (value.type())
    {
    case nlohmann::json::value_t::null: return CVariant::OfType(VT_NULL);
    case nlohmann::json::value_t::boolean: return CVariant(value.get<bool>());
    case nlohmann::json::value_t::string: return CVariant(CString::FromUtf8(value.get<std::string>()));
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: {
        // A whole number the script engine would have passed as a 32-bit
        // integer; larger ones are doubles, as there.
        const double number = value.get<double>();
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
            return CVariant(static_cast<std::int32_t>(number));
        return CVariant(number);
    }
    case nlohmann::json::value_t::number_float: return CVariant(value.get<double>());
    case nlohmann::json::value_t::object:
        if (value.size() == 1 && value.contains("undefined"))
            return CVariant();
        return std::nullopt;
    default: return std::nullopt;
    }
}
} // namespace

std::string BridgeUserScript(std::uint64_t pageSerial)
{
    std::string script = kScript;
    ReplaceAll(script, "@HANDLER@", kBridgeHandlerName);
    ReplaceAll(script, "@SERIAL@", std::to_string(pageSerial));
    return script;
}

std::optional<CBridgeMessage> ParseBridgeMessage(const std::string& json, CString& error)
{
    const nlohmann::json message = nlohmann::json::parse(json, nullptr, false);
    if (message.is_discarded() || !message.is_object())
    {
        error = L"the message is not a JSON object";
        return std::nullopt;
    }
    CBridgeMessage result;
    const auto serial = message.find("serial");
    if (serial == message.end() || !serial->is_number_unsigned())
    {
        error = L"the message has no page serial";
        return std::nullopt;
    }
    result.serial = serial->get<std::uint64_t>();
    const auto kind = message.find("kind");
    if (kind == message.end() || !kind->is_string())
    {
        error = L"the message has no kind";
        return std::nullopt;
    }
    if (*kind == "link")
    {
        const auto href = message.find("href");
        if (href == message.end() || !href->is_string())
        {
            error = L"the link message has no href";
            return std::nullopt;
        }
        result.kind = CBridgeMessage::Kind::Link;
        result.href = CString::FromUtf8(href->get<std::string>());
        return result;
    }
    if (*kind == "loaded")
    {
        result.kind = CBridgeMessage::Kind::Loaded;
        return result;
    }
    if (*kind != "call")
    {
        error = L"the message is of an unknown kind";
        return std::nullopt;
    }
    const auto name = message.find("name");
    const auto args = message.find("args");
    if (name == message.end() || !name->is_string() || args == message.end() || !args->is_array())
    {
        error = L"the call message has no name or no arguments";
        return std::nullopt;
    }
    result.name = CString::FromUtf8(name->get<std::string>());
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

// Pop-up menus of the preview pages.
//
// An element with a menu names it in its data-orv-menu attribute. The menu
// is a span of class "orv-menu" written just before the element; it holds
// absolutely placed, hidden images: first the plain strip of buttons, then
// one strip per button with that button highlighted, whose onclick calls
// the button's command. One set of document listeners drives every menu:
// while the pointer is on the element its plain strip shows, on the strip
// the button under the pointer is highlighted, anywhere else the menu
// hides. Nothing here talks to the host: the commands call window.external
// themselves.

// An element given as itself or by its id.
function orvElement(target) {
	return typeof target === "string" ? document.getElementById(target) : target;
}

// Shows an element hidden by hideObject with its own kind of box (a table
// row stays a row), or inline when a style sheet hides it.
function showObject(target) {
	var element = orvElement(target);
	if (!element) return;
	element.style.display = "";
	if (getComputedStyle(element).display === "none") element.style.display = "inline";
}

function hideObject(target) {
	var element = orvElement(target);
	if (element) element.style.display = "none";
}

function isObjectVisible(target) {
	var element = orvElement(target);
	return !!element && getComputedStyle(element).display !== "none";
}

// A coordinate kept within 0 .. limit - 1.
function orvClamp(value, limit) {
	if (value >= limit) value = limit - 1;
	return value < 0 ? 0 : value;
}

// The menu that shows now, if any.
var orvOpenMenu = null;

function orvMenuImages(menu) {
	var images = [];
	for (var child = menu.firstElementChild; child; child = child.nextElementSibling)
		if (child.tagName === "IMG") images.push(child);
	return images;
}

// The element a menu belongs to: the first after it that names it.
function orvOwnerOf(menu) {
	for (var node = menu.nextElementSibling; node; node = node.nextElementSibling) {
		if (node.getAttribute("data-orv-menu") === menu.id) return node;
		var inner = node.querySelector("[data-orv-menu]");
		if (inner) return inner.getAttribute("data-orv-menu") === menu.id ? inner : null;
	}
	return null;
}

// A strip shows where its span stands, at the start of its element. Over a
// picture that is where it belongs; over a text it would hide the first
// letters the user is about to edit, so there it goes beside the text:
// before its first letter, or after its last where the page has no room
// on the left, or above the text where neither side has room. All strips
// of a menu share one place. image is a shown strip of the menu.
function orvPlaceMenu(menu, image) {
	var owner = orvOwnerOf(menu);
	var images = orvMenuImages(menu);
	var i;
	if (!owner || owner.tagName === "IMG" || !owner.textContent.trim()) return;
	for (i = 0; i < images.length; i++) images[i].style.margin = "0";
	var lines = owner.getClientRects();
	if (!lines.length) return;
	var strip = image.getBoundingClientRect();
	var first = lines[0];
	var last = lines[lines.length - 1];
	var width = document.documentElement.clientWidth;
	var middle = function (line) { return line.top + (line.height - strip.height) / 2; };
	var left, top;
	if (Math.floor(first.left) - strip.width >= 0) {
		left = Math.floor(first.left) - strip.width;
		top = middle(first);
	} else if (Math.ceil(last.right) + strip.width <= width) {
		left = Math.ceil(last.right);
		top = middle(last);
	} else {
		left = Math.max(0, first.left);
		top = Math.floor(first.top) - strip.height;
	}
	// Not rounded: the strip's own place may lie between two pixels.
	var margin = (top - strip.top) + "px 0 0 " + (left - strip.left) + "px";
	for (i = 0; i < images.length; i++) images[i].style.margin = margin;
}

// Shows image index of the menu (0 the plain strip, i the strip with
// button i highlighted; -1 none) and closes any other open menu.
function orvShowMenuImage(menu, index) {
	if (orvOpenMenu && orvOpenMenu !== menu) {
		var previous = orvOpenMenu;
		orvOpenMenu = null;
		orvShowMenuImage(previous, -1);
	}
	var images = orvMenuImages(menu);
	var opening = index >= 0 && orvOpenMenu !== menu;
	for (var i = 0; i < images.length; i++) {
		var display = i === index ? "inline" : "none";
		if (images[i].style.display !== display) images[i].style.display = display;
	}
	if (opening) orvPlaceMenu(menu, images[index]);
	orvOpenMenu = index >= 0 ? menu : null;
}

// The button (from 1) under the client x coordinate: the strips share one
// place and size, and their buttons are equally wide.
function orvButtonAt(images, clientX) {
	var shown = images[0];
	for (var i = 0; i < images.length; i++)
		if (images[i].style.display !== "none") shown = images[i];
	var box = shown.getBoundingClientRect();
	var buttons = images.length - 1;
	if (box.width <= 0) return 1;
	var x = orvClamp(Math.floor(clientX - box.left), Math.ceil(box.width));
	return Math.floor(x * buttons / box.width) + 1;
}

// Shows the plain strip unless the menu shows already.
function showMenu(menu) {
	menu = orvElement(menu);
	if (!menu) return;
	var images = orvMenuImages(menu);
	for (var i = 0; i < images.length; i++)
		if (isObjectVisible(images[i])) return;
	orvShowMenuImage(menu, 0);
}

function hideMenu(menu) {
	menu = orvElement(menu);
	if (menu) orvShowMenuImage(menu, -1);
}

// Highlights a button: given by its number (from 1) or as the one under a
// mouse event's pointer.
function activateMenu(menu, button) {
	menu = orvElement(menu);
	if (!menu) return;
	var images = orvMenuImages(menu);
	if (images.length < 2) return;
	var index = typeof button === "number" ? button : orvButtonAt(images, button.clientX);
	if (index < 1) index = 1;
	if (index > images.length - 1) index = images.length - 1;
	orvShowMenuImage(menu, index);
}

// The menu of an element that names one. It is written just before the
// element, or before a link or block around it; looking there first gives
// each element its own menu even where a page uses an id twice.
function orvMenuOf(trigger) {
	var id = trigger.getAttribute("data-orv-menu");
	for (var node = trigger; node && node !== document.body; node = node.parentElement) {
		var before = node.previousElementSibling;
		if (before && before.id === id && before.classList.contains("orv-menu")) return before;
	}
	return document.getElementById(id);
}

function orvTrackPointer(event) {
	var target = event.target;
	if (target && target.nodeType !== 1) target = target.parentElement;
	if (!target || !target.closest) return;
	var holder = target.parentElement;
	if (target.tagName === "IMG" && holder && holder.classList.contains("orv-menu")) {
		activateMenu(holder, event);
		return;
	}
	var trigger = target.closest("[data-orv-menu]");
	var menu = trigger ? orvMenuOf(trigger) : null;
	if (menu) {
		orvShowMenuImage(menu, 0);
		return;
	}
	if (orvOpenMenu) orvShowMenuImage(orvOpenMenu, -1);
}

// Whether the pointer has moved over this page yet.
var orvPointerSeen = false;

document.addEventListener("mouseover", function (event) {
	orvPointerSeen = true;
	orvTrackPointer(event);
});
document.addEventListener("mousemove", function (event) {
	orvPointerSeen = true;
	orvTrackPointer(event);
});
document.addEventListener("mouseout", function (event) {
	orvPointerSeen = true;
	// Leaving the page closes the menu.
	if (!event.relatedTarget && orvOpenMenu) orvShowMenuImage(orvOpenMenu, -1);
});

// A page shown after a command (the picture turned, moved, a text edited)
// comes under a pointer that rests where the user clicked, and the browser
// tells the new page nothing of it until the pointer moves: the menu the
// user was using stayed hidden, and the next click there hit the picture
// instead. The view gives each page the pointer's place when it was given
// (window.orvPointerAtLoad, client coordinates), and what lies there shows
// as if the pointer had just come: a strip may reach beyond its element,
// so every plain strip is out for the look.
function orvShowUnderRestingPointer() {
	var at = window.orvPointerAtLoad;
	if (orvPointerSeen || !at || !document.body) return;
	var menus = document.querySelectorAll(".orv-menu");
	var shown = [];
	for (var i = 0; i < menus.length; i++) {
		var images = orvMenuImages(menus[i]);
		if (!images.length || images[0].style.display !== "none") continue;
		images[0].style.display = "inline";
		orvPlaceMenu(menus[i], images[0]);
		shown.push(images[0]);
	}
	var hit = document.elementFromPoint(at.x, at.y);
	for (var k = 0; k < shown.length; k++) shown[k].style.display = "none";
	if (hit) orvTrackPointer({ target: hit, clientX: at.x, clientY: at.y });
}
document.addEventListener("DOMContentLoaded", orvShowUnderRestingPointer);
// Pictures that arrive move what lies under the pointer.
window.addEventListener("load", orvShowUnderRestingPointer);

// Where a double-click is one act (adding a picture in the folder view), its
// second click would land on what the first one put under the pointer (the
// next row once a picture is added): such a part of a page carries the
// attribute data-orv-single-click, and there only the first click counts.
// Everywhere else each click is one act: two quick clicks on Rotate turn a
// picture twice.
window.addEventListener("click", function (event) {
	if (event.detail <= 1) return;
	var target = event.target;
	if (target && target.nodeType !== 1) target = target.parentElement;
	if (target && target.closest && target.closest("[data-orv-single-click]")) {
		event.stopImmediatePropagation();
		event.preventDefault();
	}
}, true);

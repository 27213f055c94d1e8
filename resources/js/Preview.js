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

// Shows image index of the menu (0 the plain strip, i the strip with
// button i highlighted; -1 none) and closes any other open menu.
function orvShowMenuImage(menu, index) {
	if (orvOpenMenu && orvOpenMenu !== menu) {
		var previous = orvOpenMenu;
		orvOpenMenu = null;
		orvShowMenuImage(previous, -1);
	}
	var images = orvMenuImages(menu);
	for (var i = 0; i < images.length; i++) {
		var display = i === index ? "inline" : "none";
		if (images[i].style.display !== display) images[i].style.display = display;
	}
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

document.addEventListener("mouseover", orvTrackPointer);
document.addEventListener("mousemove", orvTrackPointer);
document.addEventListener("mouseout", function (event) {
	// Leaving the page closes the menu.
	if (!event.relatedTarget && orvOpenMenu) orvShowMenuImage(orvOpenMenu, -1);
});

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

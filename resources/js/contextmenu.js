function orvMouseDown(e) {
	var right;
	try { right = event.button == 2; } catch (x) { right = e && e.which == 3; }
	return !right;
}
document.oncontextmenu = function () { return false; };
document.ondragstart = function () { return false; };
document.onmousedown = orvMouseDown;

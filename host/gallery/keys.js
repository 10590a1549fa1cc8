// The arrow keys follow a page's prev and next links, Esc its up link; never with a modifier
// held or while typing in a field. Every page works the same without it.
document.addEventListener("keydown", function (event) {
  if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) {
    return;
  }
  var field = event.target;
  if (field && (field.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(field.tagName))) {
    return;
  }
  var rel = { ArrowLeft: "prev", ArrowRight: "next", Escape: "up" }[event.key];
  var link = rel && document.querySelector('a[rel="' + rel + '"]');
  if (link) {
    event.preventDefault();
    window.location.href = link.href;
  }
});

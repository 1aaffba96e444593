// Tells the local server that the page has finished loading: the start-up benchmark timestamps this request.
// Under a plain file server it is an ordinary request for a small file.
window.addEventListener("load", function () {
  fetch("loaded.txt?t=" + Date.now(), { cache: "no-store" }).catch(function () {});
});
